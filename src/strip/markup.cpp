// The game's chat markup (colour codes, links, inline pictures): removed for display, and read for
// the colours of link names.
#include <algorithm>
#include <string>

#include "base/regex.h"
#include "base/utf8.h"
#include "strip/quillmot_core.h"

namespace qm {

const std::array<std::pair<std::string_view, std::string_view>, 9> QUALITY = {{
    {"0", "#9d9d9d"},
    {"1", "#ffffff"},
    {"2", "#1eff00"},
    {"3", "#0070dd"},
    {"4", "#a335ee"},
    {"5", "#ff8000"},
    {"6", "#e6cc80"},
    {"7", "#00ccff"},
    {"8", "#00ccff"},
}};

namespace {

const Regex& re_color() {
  static const Regex re(R"(\|c[0-9a-fA-F]{8}|\|cn[^:|]*:|\|r)");
  return re;
}
const Regex& re_link() {
  static const Regex re(R"(\|H[^|]*\|h(.*?)\|h)");
  return re;
}
const Regex& re_tex() {
  static const Regex re(R"(\|[TA][^|]*\|[ta])");
  return re;
}
// The quality colours come before the other named colours, or |cnIQ4: would read as a plain named
// colour. A link is matched whole, so colour codes inside its name change nothing.
const Regex& re_token() {
  static const Regex re(R"(\|cnIQ(\d):|\|cn[^:|]*:|\|c[0-9a-fA-F]{2}([0-9a-fA-F]{6})|\|r|\|H[^|]*\|h(.*?)\|h)");
  return re;
}

}  // namespace

// PCRE2 in UTF mode finds nothing in invalid UTF-8. Text from the strip is valid already; text from
// anywhere else is mended first.
std::string clean(std::string_view text) {
  const std::string s = utf8_sanitize(text);
  std::string out = re_link().sub([](const RegexMatch& m) { return std::string(m.group(1)); }, s);
  out = re_tex().sub(std::string_view(), out);
  return re_color().sub(std::string_view(), out);
}

LinkColors link_colors(std::string_view text) {
  const std::string s = utf8_sanitize(text);
  LinkColors map;
  std::optional<std::string> colour;
  for (const RegexMatch& m : re_token().finditer(s)) {
    if (m.matched(1)) {
      colour.reset();
      for (const auto& [digit, c] : QUALITY)
        if (m.group(1) == digit) colour = std::string(c);
    } else if (m.matched(2)) {
      colour = "#" + ascii_lower(m.group(2));
    } else if (m.matched(3) || m.group(0).substr(0, 2) == "|H") {
      if (!colour) continue;
      const std::string name = re_tex().sub(std::string_view(), m.group(3));
      if (name.empty()) continue;
      auto it = std::find_if(map.begin(), map.end(), [&](const auto& e) { return e.first == name; });
      if (it != map.end())
        it->second = *colour;
      else
        map.emplace_back(name, *colour);
    } else {
      colour.reset();  // |r or another named colour: the links after it have none
    }
  }
  return map;
}

}  // namespace qm
