// Checks on the interface texts: braces may only stand in "{name}" placeholders.
#pragma once
#include <cstddef>
#include <string_view>

namespace qm::test {

// True when every brace of text belongs to a "{name}" placeholder.
inline bool only_placeholder_braces(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '}') return false;
    if (text[i] != '{') continue;
    std::size_t j = i + 1;
    while (j < text.size() && ((text[j] >= 'a' && text[j] <= 'z') || text[j] == '_')) ++j;
    if (j == i + 1 || j == text.size() || text[j] != '}') return false;
    i = j;
  }
  return true;
}

}  // namespace qm::test
