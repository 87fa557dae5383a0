#include "ui/window/lang_labels.h"

#include <algorithm>

#include "base/pytext.h"
#include "settings/languages.h"

namespace qm {
namespace {

constexpr char kHairSpace[] = "\xE2\x80\x8A";  // U+200A

// Appends pad while the prefix stays within col; stops when pad adds no width.
void pad_to(std::string& prefix, const std::string& pad, int col, const MeasureText& measure) {
  int width = measure(prefix);
  for (;;) {
    const int next = measure(prefix + pad);
    if (next > col || next <= width) return;
    prefix += pad;
    width = next;
  }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> lang_label_texts(const std::vector<std::string>& codes,
                                                                  const std::string& ui,
                                                                  const MeasureText& measure) {
  std::vector<std::pair<std::string, std::string>> out;
  if (codes.empty()) return out;
  int widest = 0;
  for (const auto& code : codes) widest = std::max(widest, measure(py_upper(code)));
  const int col = widest + measure("   ");
  for (const auto& code : codes) {
    std::string prefix = py_upper(code) + " ";
    pad_to(prefix, " ", col, measure);
    pad_to(prefix, kHairSpace, col, measure);
    out.emplace_back(code, prefix + lang_name(code, ui));
  }
  return out;
}

}  // namespace qm
