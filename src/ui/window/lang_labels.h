// Language menu labels start with the code padded to a common width: the menu font is
// proportional, and without the padding the names after the codes would not line up.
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
