// JSON written as text in tests.
#pragma once
#include <stdexcept>
#include <string>

#include "base/json.h"

namespace qm::test {

// The value of a JSON text; a text that is no JSON is a mistake in the test.
inline Json J(const char* text) {
  auto v = json_load(text);
  if (!v) throw std::runtime_error(std::string("bad JSON in test: ") + text);
  return *v;
}

}  // namespace qm::test
