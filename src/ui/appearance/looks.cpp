/*
 * Turns stored settings into checked looks, and those into the paint for each region. Stored
 * values are laid over the defaults field by field, and a colour text must pass as hex digits or,
 * for a name, through the caller's lookup. The resulting opacity, together with what the window
 * system supports, then decides between a solid region, a bare hole and a hole tinted by a back
 * window.
 */
#include "ui/appearance/looks.h"

#include <algorithm>
#include <cctype>

#include "base/pytext.h"
#include "settings/tables.h"

namespace qm {
namespace {

// Digits per channel of a hex colour text; 0 when it is none.
std::size_t hex_digits_per_channel(std::string_view text) {
  if (text.empty() || text[0] != '#') return 0;
  const std::string_view digits = text.substr(1);
  // Three equal groups of one to four digits pass: "#aabbcc" gives 2, while the eight digits of
  // "#aabbccdd" give 0.
  if (digits.size() % 3 != 0 || digits.size() < 3 || digits.size() > 12) return 0;
  for (char c : digits)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;
  return digits.size() / 3;
}

// The selection's default sits beside the "look" table, not inside it; a key without a default
// object gets the panel colour at full opacity.
const Json& default_look(std::string_view key) {
  static const Json panel = {{"color", PANEL}, {"op", 100}};
  const Json* looks = json_member(DEFAULTS(), key == "sel" ? "sel" : "look");
  const Json* d = key == "sel" ? looks : (looks ? json_member(*looks, key) : nullptr);
  return d && d->is_object() ? *d : panel;
}

Look read_look(const Json* stored, const Json& dflt, const ColorNameLookup& lookup) {
  Look look;
  look.color = dflt["color"].get<std::string>();
  // The default's colour must be a hex text, since the result is dereferenced without a check.
  look.rgb = *hex_color_rgb(look.color);
  look.op = static_cast<int>(dflt["op"].get<long long>());
  if (!stored || !stored->is_object()) return look;
  if (const Json* c = json_member(*stored, "color"); c && c->is_string()) {
    const std::string& text = c->get_ref<const std::string&>();
    // Text and channels change together, so a refused colour leaves both at the default.
    if (auto rgb = usable_color(text, lookup)) {
      look.color = text;
      look.rgb = *rgb;
    }
  }
  // Clamping comes before the narrowing to int: 150 becomes 100 and -5 becomes 0. A boolean keeps
  // the default.
  if (const Json* op = json_member(*stored, "op"); op && !op->is_boolean())
    if (auto n = whole_number(*op)) look.op = static_cast<int>(std::clamp<long long>(*n, 0, 100));
  return look;
}

}  // namespace

ColorForm color_form(std::string_view text) {
  if (text.empty()) return ColorForm::invalid;
  if (text[0] == '#') return hex_digits_per_channel(text) ? ColorForm::hex : ColorForm::invalid;
  return ColorForm::name;
}

std::optional<Rgb> hex_color_rgb(std::string_view text) {
  const std::size_t n = hex_digits_per_channel(text);
  if (!n) return std::nullopt;
  // Tk widens "#abc" to "#aaaabbbbcccc" and reads the longer forms by their leading digits.
  std::string rrggbb = "#";
  for (std::size_t i = 0; i < 3; ++i) {
    // With "#123456789" n is 3, and the groups 123, 456 and 789 shorten to "#124578".
    const std::string_view d = text.substr(1 + i * n, n);
    rrggbb += d[0];
    rrggbb += n == 1 ? d[0] : d[1];
  }
  return parse_color(rrggbb);
}

std::optional<Rgb> usable_color(std::string_view text, const ColorNameLookup& lookup) {
  switch (color_form(text)) {
    case ColorForm::hex: return hex_color_rgb(text);
    case ColorForm::name: return lookup ? lookup(text) : std::nullopt;
    case ColorForm::invalid: break;
  }
  return std::nullopt;
}

std::string_view look_key(Region r) { return r == Region::feed ? "feed" : "panel"; }

Look stored_look(const Settings& s, std::string_view key, const ColorNameLookup& lookup) {
  const Json* looks = json_member(s, "look");
  const Json* stored = looks && looks->is_object() ? json_member(*looks, key) : nullptr;
  return read_look(stored, default_look(key), lookup);
}

Look selection_look(const Settings& s, const ColorNameLookup& lookup) {
  return read_look(json_member(s, "sel"), default_look("sel"), lookup);
}

bool is_hole(const Look& look, LayerSupport support) {
  // At 50 % without translucency this is false; at 0 % support for holes is enough.
  return support.holes && look.op < 100 && (look.op == 0 || support.translucency);
}

std::string region_bg(const Look& look, LayerSupport support) {
  if (is_hole(look, support)) return CLEAR_KEY;
  // Painted in the key itself, an opaque region would turn into a hole once the window is layered.
  return is_clear_key(look.rgb) ? std::string(KEY_STAND_IN) : look.color;
}

bool is_layered(const Settings& s, LayerSupport support, const ColorNameLookup& lookup) {
  for (std::string_view key : LOOK_KEYS)
    if (is_hole(stored_look(s, key, lookup), support)) return true;
  return false;
}

bool needs_back_window(const Look& look, LayerSupport support) {
  // At 0 % the bare hole will do, so only 1 to 99 need the tint.
  return support.holes && support.translucency && look.op > 0 && look.op < 100;
}

std::string selected_fill(const Look& sel, const Look& feed) {
  if (sel.op <= 0) return {};
  return blend(color_hex(sel.rgb), color_hex(feed.rgb), sel.op / 100.0);
}

}  // namespace qm
