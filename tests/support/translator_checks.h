// Helpers for back-end tests: the TranslatorError an operation raises, and a check that no
// secret reached a text the user could see.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/json.h"
#include "translation/translator.h"

namespace qm::test {

// The TranslatorError f raises; a test failure (and none) when it raises nothing or another error.
template <class F>
std::optional<TranslatorError> error_of(F&& f) {
  try {
    f();
  } catch (const TranslatorError& e) {
    return e;
  } catch (const std::exception& e) {
    ADD_FAILURE() << "not a TranslatorError: " << e.what();
    return std::nullopt;
  }
  ADD_FAILURE() << "no error raised";
  return std::nullopt;
}

// The key of the error f raises, "" when none.
template <class F>
std::string error_key(F&& f) {
  auto e = error_of(f);
  return e ? e->key : std::string();
}

inline void expect_no_secret(const TranslatorError& e, const std::string& secret) {
  EXPECT_EQ(std::string(e.what()).find(secret), std::string::npos);
  EXPECT_EQ(json_dump(e.kw).find(secret), std::string::npos) << json_dump(e.kw);
}

}  // namespace qm::test
