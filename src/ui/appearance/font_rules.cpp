/*
 * Turns the font settings into family names, sizes and a style table, without calling Tk.
 * resolve_font_family settles the family, window_fonts derives every description from that family
 * and a size, and tag_font and named_font tell how a chat style refers to its font. Nothing is
 * remembered between calls, so a change of family or size means computing the set again and
 * handing it out anew.
 */
#include "ui/appearance/font_rules.h"

#include <algorithm>
#include <map>

#include "base/pytext.h"
#include "settings/tables.h"

namespace qm {

bool is_font_file_name(std::string_view file_name) {
  const std::string lower = py_lower(file_name);
  return ends_with(lower, ".ttf") || ends_with(lower, ".otf");
}

FontChoice resolve_font_family(const Settings& s, const std::vector<std::string>& families,
                               std::string_view current) {
  FontChoice c;
  c.wanted = setting_str(s, "font_family", "");
  if (c.wanted.empty()) c.wanted = kDefaultFontFamily;
  // Keyed by the lower-case name with Tk's spelling as the value, so a setting of "roboto
  // condensed" finds "Roboto Condensed" and returns the latter.
  std::map<std::string, std::string, std::less<>> known;
  for (const auto& f : families) known[py_lower(f)] = f;  // the later spelling wins
  const auto it = known.find(py_lower(c.wanted));
  c.found = it != known.end();
  // The fallback is not looked up in families, so an empty list still gives a family to draw with,
  // and found tells the caller about the miss.
  c.family = c.found ? it->second : std::string(WIN ? kWindowsFallbackFamily : current);
  return c;
}

std::string font_fallback_message(std::string_view wanted, int fonts_loaded, const std::filesystem::path& fonts_dir) {
  // The error_code overload keeps a failed path lookup from throwing; the message then shows the
  // folder as it was passed in.
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(fonts_dir, ec);
  if (ec) full = fonts_dir;
  // Reads: font «wanted» not found (loaded from the fonts folder: count, folder: path).
  return "шрифт «" + std::string(wanted) + "» не найден (загружено из папки fonts: " + std::to_string(fonts_loaded) +
         ", папка: " + full.string() + ")\n";
}

std::vector<std::string> font_words(const FontDesc& f) {
  std::vector<std::string> w{f.family, std::to_string(f.size)};
  if (f.bold) w.emplace_back("bold");
  return w;
}

WindowFonts window_fonts(std::string_view family, int size) {
  const std::string fam(family);
  // The floor keeps small text readable: size 12 gives 10, while size 9 gives 8 instead of 7. The
  // badge has its own floor, so size 9 gives it 7 instead of 6.
  const int small = std::max(8, size - 2);
  return {
      .main = {fam, size},
      .small = {fam, small},
      .meta = {fam, small, true},
      .title = {fam, 10, true},
      .copy = {fam, 10, true},
      .status = {fam, 9},
      .mode = {fam, 9},
      .gap = {fam, 4},
      .badge = {fam, std::max(7, size - 3), true},
  };
}

// The pointer leads into the caller's fonts, so that object must outlive its use.
const FontDesc* tag_font(const WindowFonts& fonts, TagFont which) {
  switch (which) {
    case TagFont::main: return &fonts.main;
    case TagFont::small: return &fonts.small;
    case TagFont::meta: return &fonts.meta;
    case TagFont::gap: return &fonts.gap;
    case TagFont::badge: return &fonts.badge;
    case TagFont::none: break;
  }
  return nullptr;
}

// An empty result tells the caller to write the description out in full, or to set no font for
// none.
std::string_view named_font(TagFont which) {
  switch (which) {
    case TagFont::main: return "f_main";
    case TagFont::small: return "f_small";
    case TagFont::meta: return "f_meta";
    default: return {};
  }
}

const std::array<ChatTagStyle, 9>& chat_tag_styles() {
  static const std::array<ChatTagStyle, 9> styles{{
      {"time", TagFont::small, DIM},
      {"main", TagFont::main, TEXT},
      {"orig", TagFont::small, MUTED},
      {"note", TagFont::small, "#6f7682"},
      {"err", TagFont::small, BAD},
      {"own", TagFont::none, ""},
      {"paused", TagFont::small, GOLD_DIM},
      {"gap", TagFont::gap, ""},
      {"badge", TagFont::badge, GOLD_DIM},
  }};
  return styles;
}

}  // namespace qm
