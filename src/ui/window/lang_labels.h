// Labels of the language menus: the upper-case code padded to one column, then the language's
// name, so that the names line up although the menu font is proportional.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qm {

// Width in pixels of a text in the menu's font.
using MeasureText = std::function<int(const std::string&)>;

// (code, label) in the order of codes. The column is the widest upper-case code plus three
// spaces; each code is followed by ordinary spaces, then hair spaces (U+200A), while the prefix
// stays within the column. A space that measures no width ends its loop. Empty codes: empty result.
std::vector<std::pair<std::string, std::string>> lang_label_texts(const std::vector<std::string>& codes,
                                                                  const std::string& ui,
                                                                  const MeasureText& measure);

}  // namespace qm
