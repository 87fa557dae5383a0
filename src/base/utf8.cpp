#include "base/utf8.h"

namespace qm {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at pos. Returns the number of bytes taken (at least one when pos is
// inside s). An ill-formed sequence yields U+FFFD for its maximal subpart: the lead byte and
// the continuation bytes that could still have begun a well-formed sequence.
std::size_t decode_one(std::string_view s, std::size_t pos, char32_t& cp, bool& ok) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  ok = true;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  char32_t value;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    value = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    value = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    ok = false;
    cp = kReplacement;  // stray continuation byte, C0, C1 or F5..FF
    return 1;
  }
  std::size_t i = 1;
  for (; i <= need; ++i) {
    if (pos + i >= s.size()) break;
    const auto b = static_cast<unsigned char>(s[pos + i]);
    const unsigned char min = i == 1 ? lo : 0x80;
    const unsigned char max = i == 1 ? hi : 0xBF;
    if (b < min || b > max) break;
    value = (value << 6) | (b & 0x3F);
  }
  if (i <= need) {
    ok = false;
    cp = kReplacement;
    return i;
  }
  cp = value;
  return need + 1;
}

// Copies the code point at pos to out, U+FFFD in place of an ill-formed sequence; returns the
// position after it.
std::size_t copy_one(std::string_view s, std::size_t pos, std::string& out) {
  char32_t cp;
  bool ok;
  const std::size_t taken = decode_one(s, pos, cp, ok);
  if (ok)
    out.append(s.substr(pos, taken));
  else
    utf8_append(out, cp);
  return pos + taken;
}

}  // namespace

void utf8_append(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string utf8_one_line(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  char32_t cp;
  while (utf8_next(s, pos, cp)) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029) {
      if (cp == '\r' && pos < s.size() && s[pos] == '\n') ++pos;
      out.push_back(' ');
    } else {
      utf8_append(out, cp);
    }
  }
  return out;
}

bool utf8_next(std::string_view s, std::size_t& pos, char32_t& cp) {
  if (pos >= s.size()) return false;
  bool ok;
  pos += decode_one(s, pos, cp, ok);
  return true;
}

bool utf8_valid(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      ++pos;
      continue;
    }
    char32_t cp;
    bool ok;
    pos += decode_one(s, pos, cp, ok);
    if (!ok) return false;
  }
  return true;
}

std::string utf8_sanitize(std::string_view s) {
  if (utf8_valid(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  std::size_t pos = 0;
  while (pos < s.size()) pos = copy_one(s, pos, out);
  return out;
}

std::u32string utf8_decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  char32_t cp;
  while (utf8_next(s, pos, cp)) out.push_back(cp);
  return out;
}

std::string utf8_encode(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t cp : s) utf8_append(out, cp);
  return out;
}

std::size_t utf8_length(std::string_view s) {
  std::size_t n = 0, pos = 0;
  char32_t cp;
  while (utf8_next(s, pos, cp)) ++n;
  return n;
}

std::string utf8_substr(std::string_view s, std::size_t start, std::size_t n) {
  std::size_t pos = 0, index = 0;
  char32_t cp;
  while (index < start && utf8_next(s, pos, cp)) ++index;
  std::string out;
  std::size_t taken = 0;
  while (taken < n && pos < s.size()) {
    pos = copy_one(s, pos, out);
    ++taken;
  }
  return out;
}

std::string utf8_cut(std::string_view s, std::size_t n) { return utf8_substr(s, 0, n); }

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace qm
