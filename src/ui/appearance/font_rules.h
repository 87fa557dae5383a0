// Font decisions as plain data, so they can be tested without Tk. The names of the colour styles
// belong to the chat view (ui/view/layout.h).
#pragma once
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_file.h"

namespace qm {

// ---- the program's own font files ----

// Whether a file of the fonts folder is loaded as a private font: ".ttf" or ".otf" in any case.
// Collections (".ttc") are left out.
bool is_font_file_name(std::string_view file_name);

// ---- family ----

inline constexpr std::string_view kDefaultFontFamily = "Roboto Condensed";
inline constexpr std::string_view kWindowsFallbackFamily = "Segoe UI";

struct FontChoice {
  std::string family;  // what the program draws with from now on
  std::string wanted;  // the family the setting asks for, as the setting spells it
  bool found = false;  // false: wanted is not among the known families, and the miss is logged
  bool operator==(const FontChoice&) const = default;
};

// The family for the `font_family` setting among the families Tk lists (`font families`; empty
// when asking failed). The comparison ignores letter case and the result is spelled as Tk lists
// it; where two listed names differ only in case, the later one wins. A family that is missing
// leaves current in use off Windows ("Segoe UI" on Windows). A setting that is missing, empty or
// no text asks for "Roboto Condensed".
FontChoice resolve_font_family(const Settings& s, const std::vector<std::string>& families,
                               std::string_view current);

// The errors.log message of a missing family (the entry's trace): one line, ending with a line
// end. fonts_dir is written as a full path.
std::string font_fallback_message(std::string_view wanted, int fonts_loaded, const std::filesystem::path& fonts_dir);

// ---- sizes (the chat font's own comes from setting_font_size) ----

// A Tk font description: family, size in points, optionally bold.
struct FontDesc {
  std::string family;
  int size = 0;
  bool bold = false;
  bool operator==(const FontDesc&) const = default;
};
// The words of the description, for a Tcl list: {family, size} or {family, size, "bold"}.
std::vector<std::string> font_words(const FontDesc& f);

// The chat text fonts follow the size setting; the header and status fonts keep fixed sizes.
struct WindowFonts {
  FontDesc main;    // f_main: size
  FontDesc small;   // f_small: max(8, size - 2)
  FontDesc meta;    // f_meta: max(8, size - 2), bold; the colour styles
  FontDesc title;   // header title: 10 bold
  FontDesc copy;    // copy button: 10 bold
  FontDesc status;  // status line: 9
  FontDesc mode;    // mode button: 9
  FontDesc gap;     // spacing line between messages: 4
  FontDesc badge;   // language badge: max(7, size - 3), bold
  bool operator==(const WindowFonts&) const = default;
};
WindowFonts window_fonts(std::string_view family, int size);

// Which font a chat view style takes. main, small and meta are the named fonts f_main, f_small
// and f_meta, so restyling them reaches text already shown; gap and badge are descriptions.
enum class TagFont { none, main, small, meta, gap, badge };
const FontDesc* tag_font(const WindowFonts& fonts, TagFont which);  // null for none
// The named font ("f_main", "f_small", "f_meta") of main, small or meta; empty for the others.
std::string_view named_font(TagFont which);

struct ChatTagStyle {
  std::string_view tag;
  TagFont font;
  std::string_view foreground;  // empty: none of its own
};
// The chat view's styles in the order they are made: where two styles set the same option the
// later one wins, so "selected" comes right after these and the colour and link styles later.
const std::array<ChatTagStyle, 9>& chat_tag_styles();

}  // namespace qm
