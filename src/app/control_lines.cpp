#include "app/control_lines.h"

#include "base/pytext.h"
#include "base/utf8.h"

namespace qm {
namespace {

// "a=b;c=d": the parts that hold "=", split once at their first "=", nothing trimmed.
std::vector<std::pair<std::string_view, std::string_view>> list_pairs(std::string_view payload) {
  std::vector<std::pair<std::string_view, std::string_view>> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = payload.find(';', start);
    const std::string_view part = payload.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (const std::size_t eq = part.find('='); eq != std::string_view::npos)
      out.emplace_back(part.substr(0, eq), part.substr(eq + 1));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

bool all_decimal_digits(std::string_view s) {
  if (s.empty()) return false;
  std::size_t pos = 0;
  char32_t cp = 0;
  while (utf8_next(s, pos, cp))
    if (!py_isdigit(cp)) return false;
  return true;
}

}  // namespace

bool is_hex_colour(std::string_view s) {
  if (s.size() != 6) return false;
  for (char c : s) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

MetaLine parse_meta(std::string_view text) {
  MetaLine m;
  auto rest = [&](std::string_view word) { return text.substr(word.size()); };
  if (text == "overlay:hide") {
    m.kind = MetaLine::Kind::overlay_hide;
  } else if (text == "overlay:show") {
    m.kind = MetaLine::Kind::overlay_show;
  } else if (starts_with(text, "ready:")) {
    m.kind = MetaLine::Kind::ready;
    m.value = py_strip(rest("ready:"));
  } else if (starts_with(text, "line:")) {
    m.kind = MetaLine::Kind::line;
    m.value = py_strip(rest("line:"));
  } else if (starts_with(text, "afk:")) {
    m.kind = MetaLine::Kind::afk;
    m.away = py_strip(rest("afk:")) == "1";
  } else if (starts_with(text, "colors:")) {
    m.kind = MetaLine::Kind::colors;
    for (const auto& [key, colour] : list_pairs(rest("colors:")))
      if (is_hex_colour(colour)) m.colors.emplace_back(std::string(key), py_lower(colour));
  } else if (starts_with(text, "channels:")) {
    m.kind = MetaLine::Kind::channels;
    for (const auto& [index, name] : list_pairs(rest("channels:"))) {
      if (name.empty() || !all_decimal_digits(index)) continue;
      // A digit that int() does not read (a superscript) or a number beyond the integer type
      // names no channel the addon sends; the pair is skipped like any malformed one.
      const std::optional<long long> n = py_int(index);
      if (n) m.channels.emplace_back(std::string(name), *n);
    }
  }
  return m;
}

}  // namespace qm
