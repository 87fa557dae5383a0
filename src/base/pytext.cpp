#include "base/pytext.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include <locale.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "base/utf8.h"

namespace qm {

// ---- character classes ----------------------------------------------------------------------

bool py_isspace(char32_t cp) {
  // The characters of bidirectional class WS, B or S or category Zs, as CPython's table has them.
  if (cp <= 0x20) return cp == 0x20 || (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x1F);
  switch (cp) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

bool is_letter(char32_t cp) {
  if (cp > 0x10FFFF) return false;
  switch (u_charType(static_cast<UChar32>(cp))) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
      return true;
    default:
      return false;
  }
}

namespace {

int numeric_type(char32_t cp) {
  if (cp > 0x10FFFF) return U_NT_NONE;
  return u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_NUMERIC_TYPE);
}

// The value of a decimal digit (general category Nd), as int() and float() read it; -1 otherwise.
int decimal_value(char32_t cp) {
  if (cp >= '0' && cp <= '9') return static_cast<int>(cp - '0');
  if (cp < 0x80 || cp > 0x10FFFF) return -1;
  if (u_charType(static_cast<UChar32>(cp)) != U_DECIMAL_DIGIT_NUMBER) return -1;
  return u_charDigitValue(static_cast<UChar32>(cp));
}

}  // namespace

bool py_isdigit(char32_t cp) {
  const int t = numeric_type(cp);
  return t == U_NT_DECIMAL || t == U_NT_DIGIT;
}

bool py_isalnum(char32_t cp) { return is_letter(cp) || numeric_type(cp) != U_NT_NONE; }

// ---- strip, split, join -----------------------------------------------------------------------

namespace {

template <typename Pred>
std::string_view strip_view(std::string_view s, bool left, bool right, Pred drop) {
  std::size_t begin = 0, end = s.size();
  if (left) {
    std::size_t pos = 0;
    char32_t cp;
    while (pos < s.size()) {
      std::size_t next = pos;
      utf8_next(s, next, cp);
      if (!drop(cp)) break;
      pos = next;
    }
    begin = pos;
  }
  if (right) {
    // Walk forward and remember where the last kept character ends.
    std::size_t pos = begin, last_kept_end = begin;
    char32_t cp;
    while (utf8_next(s, pos, cp))
      if (!drop(cp)) last_kept_end = pos;
    end = last_kept_end;
  }
  return s.substr(begin, end - begin);
}

}  // namespace

std::string py_strip(std::string_view s) { return std::string(strip_view(s, true, true, py_isspace)); }
std::string py_lstrip(std::string_view s) { return std::string(strip_view(s, true, false, py_isspace)); }
std::string py_rstrip(std::string_view s) { return std::string(strip_view(s, false, true, py_isspace)); }

namespace {
std::string strip_chars(std::string_view s, std::string_view chars, bool left, bool right) {
  const std::u32string set = utf8_decode(chars);
  return std::string(strip_view(s, left, right, [&](char32_t cp) {
    return set.find(cp) != std::u32string::npos;
  }));
}
}  // namespace

std::string py_strip_chars(std::string_view s, std::string_view chars) {
  return strip_chars(s, chars, true, true);
}
std::string py_rstrip_chars(std::string_view s, std::string_view chars) {
  return strip_chars(s, chars, false, true);
}

std::vector<std::string> py_split(std::string_view s) {
  std::vector<std::string> out;
  std::size_t pos = 0, word_start = 0;
  bool in_word = false;
  char32_t cp;
  while (pos < s.size()) {
    const std::size_t here = pos;
    utf8_next(s, pos, cp);
    if (py_isspace(cp)) {
      if (in_word) out.emplace_back(s.substr(word_start, here - word_start));
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      word_start = here;
    }
  }
  if (in_word) out.emplace_back(s.substr(word_start));
  return out;
}

std::vector<std::string> py_split(std::string_view s, std::string_view sep, int maxsplit) {
  if (sep.empty()) throw std::invalid_argument("empty separator");
  std::vector<std::string> out;
  std::size_t start = 0;
  while (maxsplit < 0 || static_cast<int>(out.size()) < maxsplit) {
    const std::size_t hit = s.find(sep, start);
    if (hit == std::string_view::npos) break;
    out.emplace_back(s.substr(start, hit - start));
    start = hit + sep.size();
  }
  out.emplace_back(s.substr(start));
  return out;
}

std::string py_join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out.append(sep);
    out.append(parts[i]);
  }
  return out;
}

// ---- case mapping -------------------------------------------------------------------------------

namespace {

using CaseFn = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

std::string map_case(std::string_view s, CaseFn fn) {
  if (s.empty()) return {};
  const std::string clean = utf8_sanitize(s);
  UErrorCode err = U_ZERO_ERROR;
  std::u16string src(clean.size(), u'\0');
  int32_t src_len = 0;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(src.data()), static_cast<int32_t>(src.size()), &src_len,
                       clean.data(), static_cast<int32_t>(clean.size()), 0xFFFD, nullptr, &err);
  if (U_FAILURE(err)) return clean;
  // Full case mapping can grow a text up to three times (e.g. U+0390 upper).
  std::u16string dst(static_cast<std::size_t>(src_len) * 3 + 4, u'\0');
  err = U_ZERO_ERROR;
  int32_t dst_len = fn(reinterpret_cast<UChar*>(dst.data()), static_cast<int32_t>(dst.size()),
                       reinterpret_cast<const UChar*>(src.data()), src_len, "", &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    dst.assign(static_cast<std::size_t>(dst_len) + 1, u'\0');
    err = U_ZERO_ERROR;
    dst_len = fn(reinterpret_cast<UChar*>(dst.data()), static_cast<int32_t>(dst.size()),
                 reinterpret_cast<const UChar*>(src.data()), src_len, "", &err);
  }
  if (U_FAILURE(err)) return clean;
  std::string out(static_cast<std::size_t>(dst_len) * 3 + 1, '\0');
  int32_t out_len = 0;
  err = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &out_len,
                     reinterpret_cast<const UChar*>(dst.data()), dst_len, 0xFFFD, nullptr, &err);
  if (U_FAILURE(err)) return clean;
  out.resize(static_cast<std::size_t>(out_len));
  return out;
}

}  // namespace

std::string py_lower(std::string_view s) { return map_case(s, u_strToLower); }
std::string py_upper(std::string_view s) { return map_case(s, u_strToUpper); }

// ---- small string helpers -----------------------------------------------------------------------

bool starts_with(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }
bool ends_with(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  if (from.empty()) {
    // Python inserts the replacement before every character and at the end.
    std::size_t pos = 0, prev = 0;
    char32_t cp;
    out.append(to);
    while (utf8_next(s, pos, cp)) {
      out.append(s.substr(prev, pos - prev));
      out.append(to);
      prev = pos;
    }
    return out;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t hit = s.find(from, start);
    if (hit == std::string_view::npos) break;
    out.append(s.substr(start, hit - start));
    out.append(to);
    start = hit + from.size();
  }
  out.append(s.substr(start));
  return out;
}

// ---- int() and float() ------------------------------------------------------------------------

namespace {

// Python first maps Unicode decimal digits to ASCII digits and white space to blanks, then
// reads the ASCII text; any other non-ASCII character makes the text invalid.
std::optional<std::string> to_ascii_number_text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  char32_t cp;
  while (utf8_next(s, pos, cp)) {
    if (py_isspace(cp)) {
      out.push_back(' ');
    } else if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else {
      const int d = decimal_value(cp);
      if (d < 0) return std::nullopt;
      out.push_back(static_cast<char>('0' + d));
    }
  }
  const std::size_t b = out.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  const std::size_t e = out.find_last_not_of(' ');
  return out.substr(b, e - b + 1);
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Reads digits with single underscores between them from t at i; appends the digits to out.
bool read_digits(const std::string& t, std::size_t& i, std::string& out) {
  if (i >= t.size() || !is_ascii_digit(t[i])) return false;
  while (i < t.size()) {
    if (is_ascii_digit(t[i])) {
      out.push_back(t[i++]);
    } else if (t[i] == '_' && i + 1 < t.size() && is_ascii_digit(t[i + 1])) {
      ++i;
    } else {
      break;
    }
  }
  return true;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

locale_t c_locale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

}  // namespace

std::optional<long long> py_int(std::string_view s) {
  const auto text = to_ascii_number_text(s);
  if (!text || text->empty()) return std::nullopt;
  const std::string& t = *text;
  std::size_t i = 0;
  bool negative = false;
  if (t[i] == '+' || t[i] == '-') negative = t[i++] == '-';
  std::string digits;
  if (!read_digits(t, i, digits) || i != t.size()) return std::nullopt;
  unsigned long long value = 0;
  const unsigned long long limit =
      negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : static_cast<unsigned long long>(LLONG_MAX);
  for (char c : digits) {
    const auto d = static_cast<unsigned long long>(c - '0');
    if (value > (limit - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  if (negative) return value == 0 ? 0LL : static_cast<long long>(0ULL - value);
  return static_cast<long long>(value);
}

std::optional<double> py_float(std::string_view s) {
  const auto text = to_ascii_number_text(s);
  if (!text || text->empty()) return std::nullopt;
  const std::string& t = *text;
  std::size_t i = 0;
  bool negative = false;
  if (t[i] == '+' || t[i] == '-') negative = t[i++] == '-';
  const std::string_view rest = std::string_view(t).substr(i);
  if (iequals(rest, "inf") || iequals(rest, "infinity"))
    return negative ? -HUGE_VAL : HUGE_VAL;
  if (iequals(rest, "nan")) return negative ? -std::nan("") : std::nan("");

  std::string clean = negative ? "-" : "";
  bool int_part = read_digits(t, i, clean);
  bool frac_part = false;
  if (i < t.size() && t[i] == '.') {
    clean.push_back('.');
    ++i;
    frac_part = read_digits(t, i, clean);
  }
  if (!int_part && !frac_part) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    clean.push_back('e');
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) clean.push_back(t[i++]);
    if (!read_digits(t, i, clean)) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  // strtod_l rounds correctly and gives inf or 0 beyond the range, as Python does.
  return strtod_l(clean.c_str(), nullptr, c_locale());
}

// ---- round() ----------------------------------------------------------------------------------

namespace {

double round_half_even(double x) {
  const double r = std::round(x);  // halves away from zero
  if (std::fabs(r - x) == 0.5) return 2.0 * std::round(x / 2.0);
  return r;
}

// Rounds x to a multiple of 10^k (k >= 1) from its exact decimal expansion, ties to even.
double round_to_tens(double x, int k) {
  if (std::fabs(x) < 1.0) return std::copysign(0.0, x);
  if (k > 330) return std::copysign(0.0, x);
  // Doubles of magnitude >= 1 have at most 52 fractional bits, so 60 places are exact.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.60f", std::fabs(x));
  std::string text(buf);
  const std::size_t dot = text.find('.');
  std::string int_digits = text.substr(0, dot);
  const bool frac_nonzero = text.find_first_not_of('0', dot + 1) != std::string::npos;
  if (static_cast<int>(int_digits.size()) < k) {
    int_digits.insert(0, static_cast<std::size_t>(k) - int_digits.size() + 1, '0');
  }
  const std::size_t keep = int_digits.size() - static_cast<std::size_t>(k);
  std::string head = int_digits.substr(0, keep);
  const std::string tail = int_digits.substr(keep);
  bool up;
  if (tail[0] > '5') {
    up = true;
  } else if (tail[0] < '5') {
    up = false;
  } else {
    const bool rest_nonzero = tail.find_first_not_of('0', 1) != std::string::npos || frac_nonzero;
    up = rest_nonzero || (!head.empty() && (head.back() - '0') % 2 == 1);
  }
  if (up) {
    int j = static_cast<int>(head.size()) - 1;
    while (j >= 0 && head[static_cast<std::size_t>(j)] == '9') head[static_cast<std::size_t>(j--)] = '0';
    if (j < 0)
      head.insert(0, "1");
    else
      ++head[static_cast<std::size_t>(j)];
  }
  std::string result = head + std::string(static_cast<std::size_t>(k), '0');
  const double v = strtod_l(result.c_str(), nullptr, c_locale());
  return std::copysign(v, x);
}

}  // namespace

double py_round(double x, int ndigits) {
  if (!std::isfinite(x) || x == 0.0) return x;
  if (ndigits == 0) return round_half_even(x);
  if (ndigits < 0) return round_to_tens(x, -ndigits);
  if (ndigits > 330) return x;
  // printf rounds the exact binary value and breaks exact ties to even, like Python's dtoa.
  std::string buf(static_cast<std::size_t>(ndigits) + 340, '\0');
  const int n = std::snprintf(buf.data(), buf.size(), "%.*f", ndigits, x);
  if (n <= 0) return x;
  buf.resize(static_cast<std::size_t>(n));
  const double v = strtod_l(buf.c_str(), nullptr, c_locale());
  return v == 0.0 ? std::copysign(0.0, x) : v;
}

long long py_round_int(double x) {
  if (std::isnan(x)) return 0;
  const double r = round_half_even(x);
  if (r >= 9223372036854775807.0) return LLONG_MAX;
  if (r <= -9223372036854775808.0) return LLONG_MIN;
  return static_cast<long long>(r);
}

// ---- truthiness and str() ---------------------------------------------------------------------

bool py_truthy(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return false;
    case Json::value_t::boolean:
      return v.get<bool>();
    case Json::value_t::number_integer:
      return v.get<long long>() != 0;
    case Json::value_t::number_unsigned:
      return v.get<unsigned long long>() != 0;
    case Json::value_t::number_float:
      return v.get<double>() != 0.0;  // NaN is true, as in Python
    case Json::value_t::string:
      return !v.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
      return !v.empty();
    case Json::value_t::binary:
      return !v.get_binary().empty();
  }
  return false;
}

bool py_truthy_member(const Json& obj, std::string_view key) {
  const Json* v = json_member(obj, key);
  return v && py_truthy(*v);
}

std::string py_truthy_text(const Json& obj, std::string_view key) {
  const Json* v = json_member(obj, key);
  if (!v || !py_truthy(*v)) return "";
  return text_or_str(*v);
}

std::string py_float_repr(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  char buf[64];
  // Shortest digits that read back as x, in scientific form: d[.ddd]e±XX.
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  std::string sign;
  if (sci[0] == '-') {
    sign = "-";
    sci.erase(0, 1);
  }
  const std::size_t e = sci.find('e');
  std::string digits = sci.substr(0, e);
  const int exp = std::atoi(sci.c_str() + e + 1);
  if (digits.size() > 1) digits.erase(1, 1);  // drop the point
  const int n = static_cast<int>(digits.size());
  std::string out;
  if (exp < -4 || exp >= 16) {
    out = digits.substr(0, 1);
    if (n > 1) out += "." + digits.substr(1);
    char ebuf[16];
    std::snprintf(ebuf, sizeof ebuf, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    out += ebuf;
  } else if (exp < 0) {
    out = "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
  } else if (exp + 1 >= n) {
    out = digits + std::string(static_cast<std::size_t>(exp + 1 - n), '0') + ".0";
  } else {
    out = digits.substr(0, static_cast<std::size_t>(exp + 1)) + "." + digits.substr(static_cast<std::size_t>(exp + 1));
  }
  return sign + out;
}

namespace {

bool py_isprintable(char32_t cp) {
  if (cp == ' ') return true;
  if (cp > 0x10FFFF) return false;
  switch (u_charType(static_cast<UChar32>(cp))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

void append_repr_string(std::string& out, std::string_view s) {
  const bool has_single = s.find('\'') != std::string_view::npos;
  const bool has_double = s.find('"') != std::string_view::npos;
  const char quote = has_single && !has_double ? '"' : '\'';
  out.push_back(quote);
  std::size_t pos = 0;
  char32_t cp;
  while (utf8_next(s, pos, cp)) {
    if (cp == static_cast<char32_t>(quote) || cp == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(cp));
    } else if (cp == '\t') {
      out += "\\t";
    } else if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp < 0x20 || cp == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(cp));
      out += buf;
    } else if (cp < 0x7F || py_isprintable(cp)) {
      utf8_append(out, cp);
    } else {
      char buf[16];
      if (cp <= 0xFF)
        std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(cp));
      else if (cp <= 0xFFFF)
        std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
      else
        std::snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(cp));
      out += buf;
    }
  }
  out.push_back(quote);
}

// open, the items written by each and separated by ", ", then close, as Python prints a list.
template <class Items, class Each>
void append_joined(std::string& out, char open, char close, const Items& items, Each each) {
  out.push_back(open);
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ", ";
    first = false;
    each(item);
  }
  out.push_back(close);
}

void append_repr(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      out += "None";
      return;
    case Json::value_t::boolean:
      out += v.get<bool>() ? "True" : "False";
      return;
    case Json::value_t::number_integer:
      out += std::to_string(v.get<long long>());
      return;
    case Json::value_t::number_unsigned:
      out += std::to_string(v.get<unsigned long long>());
      return;
    case Json::value_t::number_float:
      out += py_float_repr(v.get<double>());
      return;
    case Json::value_t::string:
      append_repr_string(out, v.get_ref<const std::string&>());
      return;
    case Json::value_t::array:
      append_joined(out, '[', ']', v, [&](const Json& item) { append_repr(out, item); });
      return;
    case Json::value_t::object:
      append_joined(out, '{', '}', v.items(), [&](const auto& entry) {
        append_repr_string(out, entry.key());
        out += ": ";
        append_repr(out, entry.value());
      });
      return;
    case Json::value_t::binary:
      append_joined(out, '[', ']', v.get_binary(),
                    [&](auto b) { out += std::to_string(static_cast<unsigned>(b)); });
      return;
  }
}

}  // namespace

std::string py_repr(const Json& v) {
  std::string out;
  append_repr(out, v);
  return out;
}

std::string text_or_str(const Json& v) { return v.is_string() ? v.get<std::string>() : py_str(v); }

std::string py_str(const Json& v) {
  if (v.is_string()) return utf8_sanitize(v.get_ref<const std::string&>());
  return py_repr(v);
}

// ---- placeholder fill -------------------------------------------------------------------------

namespace {

// Walks text as str.format reads it; calls literal(piece) and field(name) in order.
template <typename Literal, typename Field>
void parse_format(std::string_view text, Literal literal, Field field) {
  std::size_t i = 0, run = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '{') {
      if (i + 1 < text.size() && text[i + 1] == '{') {
        literal(text.substr(run, i + 1 - run));
        i += 2;
        run = i;
        continue;
      }
      const std::size_t close = text.find('}', i + 1);
      if (close == std::string_view::npos) throw std::invalid_argument("single '{' in format text");
      const std::string_view name = text.substr(i + 1, close - i - 1);
      if (name.find('{') != std::string_view::npos)
        throw std::invalid_argument("unexpected '{' in placeholder name");
      literal(text.substr(run, i - run));
      field(name);
      i = close + 1;
      run = i;
    } else if (c == '}') {
      if (i + 1 < text.size() && text[i + 1] == '}') {
        literal(text.substr(run, i + 1 - run));
        i += 2;
        run = i;
        continue;
      }
      throw std::invalid_argument("single '}' in format text");
    } else {
      ++i;
    }
  }
  literal(text.substr(run));
}

}  // namespace

std::string fill(std::string_view text, const FillValues& values) {
  std::string out;
  out.reserve(text.size());
  parse_format(
      text, [&](std::string_view piece) { out.append(piece); },
      [&](std::string_view name) {
        const auto it = values.find(name);
        if (it == values.end()) throw MissingPlaceholder(std::string(name));
        out.append(it->second);
      });
  return out;
}

std::vector<std::string> placeholders(std::string_view text) {
  std::vector<std::string> names;
  try {
    parse_format(
        text, [](std::string_view) {},
        [&](std::string_view name) {
          for (const auto& n : names)
            if (n == name) return;
          names.emplace_back(name);
        });
  } catch (const std::invalid_argument&) {
    // A malformed text still reports the names found before the fault.
  }
  return names;
}

}  // namespace qm
