#include "translation/char_class.h"

#include "base/pytext.h"

namespace qm {

// 8 KiB for the whole basic plane, built on first use in well under a millisecond.
const std::bitset<0x10000>& bmp_letter_table() {
  static const std::bitset<0x10000> bits = [] {
    std::bitset<0x10000> b;
    for (char32_t cp = 0; cp < 0x10000; ++cp)
      if (is_letter(cp)) b.set(cp);
    return b;
  }();
  return bits;
}

bool letter_fast(char32_t cp) {
  if (cp < 0x80) return (cp | 0x20) >= 'a' && (cp | 0x20) <= 'z';
  if (cp < 0x10000) return bmp_letter_table()[cp];
  return is_letter(cp);
}

}  // namespace qm
