#include "base/one_line.h"

#include "base/utf8.h"

namespace qm {

std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  char32_t cp;
  bool after_cr = false;
  while (utf8_next(text, pos, cp)) {
    const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
    if (!control)
      utf8_append(out, cp);
    else if (!(cp == '\n' && after_cr))
      out.push_back(' ');
    after_cr = cp == '\r';
  }
  return out;
}

}  // namespace qm
