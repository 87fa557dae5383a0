#include "translation/lang_guess.h"

#include "base/utf8.h"
#include "translation/char_class.h"

namespace qm {
namespace {

struct ScriptCounts {
  std::size_t letters = 0, hangul = 0, kana = 0, han = 0, cyrillic = 0;
};

ScriptCounts count_scripts(std::string_view text) {
  const std::bitset<0x10000>& letters = bmp_letter_table();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  ScriptCounts n;
  std::size_t pos = 0;
  while (pos < size) {
    const unsigned b0 = p[pos];
    if (b0 < 0x80) {  // most chat text: no decoding at all
      ++pos;
      if ((b0 | 0x20) >= 'a' && (b0 | 0x20) <= 'z') ++n.letters;
      continue;
    }
    char32_t cp = 0;
    bool decoded = false;
    // Well-formed two- and three-byte sequences inline; everything else through the decoder,
    // which also turns bad bytes into U+FFFD.
    if (b0 >= 0xC2 && b0 <= 0xDF && pos + 1 < size && (p[pos + 1] & 0xC0) == 0x80) {
      cp = ((b0 & 0x1F) << 6) | (p[pos + 1] & 0x3F);
      pos += 2;
      decoded = true;
    } else if (b0 >= 0xE0 && b0 <= 0xEF && pos + 2 < size && (p[pos + 1] & 0xC0) == 0x80 &&
               (p[pos + 2] & 0xC0) == 0x80) {
      cp = ((b0 & 0x0F) << 12) | ((p[pos + 1] & 0x3F) << 6) | (p[pos + 2] & 0x3F);
      if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
        pos += 3;
        decoded = true;
      }
    }
    if (!decoded) utf8_next(text, pos, cp);
    if (!(cp < 0x10000 ? letters[cp] : letter_fast(cp))) continue;
    ++n.letters;
    if (cp >= 0xAC00 && cp <= 0xD7AF) ++n.hangul;
    else if (cp >= 0x3040 && cp <= 0x30FF) ++n.kana;
    else if (cp >= 0x4E00 && cp <= 0x9FFF) ++n.han;
    else if (cp >= 0x0400 && cp <= 0x04FF) ++n.cyrillic;
  }
  return n;
}

// Division as a real number, so the threshold tests agree exactly with 3/10 > 0.3 being false.
inline double share(std::size_t part, std::size_t whole) {
  return whole ? static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

}  // namespace

double letters_share(std::string_view text, char32_t lo, char32_t hi) {
  std::size_t letters = 0, inside = 0, pos = 0;
  char32_t cp;
  while (utf8_next(text, pos, cp)) {
    if (!letter_fast(cp)) continue;
    ++letters;
    if (cp >= lo && cp <= hi) ++inside;
  }
  return share(inside, letters);
}

bool has_letters(std::string_view text) {
  std::size_t pos = 0;
  char32_t cp;
  while (utf8_next(text, pos, cp))
    if (letter_fast(cp)) return true;
  return false;
}

std::optional<std::string> guess_lang(std::string_view text) {
  const ScriptCounts n = count_scripts(text);
  if (!n.letters) return std::nullopt;
  if (share(n.hangul, n.letters) > 0.3) return "ko";
  if (share(n.kana, n.letters) > 0.1) return "ja";
  if (share(n.han, n.letters) > 0.3) return "zh";
  if (share(n.cyrillic, n.letters) >= 0.5) return "ru";
  return std::nullopt;
}

bool surely_mine(std::string_view text, std::string_view my) {
  if (my != "ru" && my != "ko" && my != "ja" && my != "zh") return false;
  const auto guess = guess_lang(text);
  return guess && *guess == my;
}

}  // namespace qm
