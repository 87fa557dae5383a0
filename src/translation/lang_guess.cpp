#include "translation/lang_guess.h"

#include "base/pytext.h"
#include "base/utf8.h"

namespace qm {
namespace {

inline bool letter(char32_t cp) {
  if (cp < 0x80) return (cp | 0x20) >= 'a' && (cp | 0x20) <= 'z';
  return is_letter(cp);
}

struct ScriptCounts {
  std::size_t letters = 0, hangul = 0, kana = 0, han = 0, cyrillic = 0;
};

ScriptCounts count_scripts(std::string_view text) {
  ScriptCounts n;
  std::size_t pos = 0;
  char32_t cp;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {  // the common case in chat: no decoding needed
      ++pos;
      if ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z') ++n.letters;
      continue;
    }
    utf8_next(text, pos, cp);
    if (!is_letter(cp)) continue;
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
    if (!letter(cp)) continue;
    ++letters;
    if (cp >= lo && cp <= hi) ++inside;
  }
  return share(inside, letters);
}

bool has_letters(std::string_view text) {
  std::size_t pos = 0;
  char32_t cp;
  while (utf8_next(text, pos, cp))
    if (letter(cp)) return true;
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
