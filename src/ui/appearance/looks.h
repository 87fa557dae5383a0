// The looks of the window regions without widgets: colour texts Tk accepts, each region's colour
// and opacity from the settings, the colour-key holes, the selected message's fill and what a
// preview changes.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_file.h"
#include "ui/window/colors.h"
#include "ui/window/regions.h"
#include "ui/window/repaint.h"

namespace qm {

// ---- colour texts ----

// hex: "#rgb", "#rrggbb", "#rrrgggbbb" or "#rrrrggggbbbb" (either case), which Tk always reads.
// name: a colour name ("red", "dark slate gray"); only Tk can tell whether it knows it.
// invalid: anything else starting with "#", and the empty text.
enum class ColorForm { hex, name, invalid };
ColorForm color_form(std::string_view text);

// The 8-bit channels Tk gives a hex colour ("#abc" is "#aabbcc", longer forms keep their leading
// two digits); nullopt for any other text.
std::optional<Rgb> hex_color_rgb(std::string_view text);

// Asks Tk for a colour name's channels (`winfo rgb`); nullopt when Tk does not know the name.
using ColorNameLookup = std::function<std::optional<Rgb>(std::string_view name)>;

// The channels of a colour Tk can paint with: hex forms directly, names through lookup (no lookup:
// unknown); nullopt when Tk would refuse it.
std::optional<Rgb> usable_color(std::string_view text, const ColorNameLookup& lookup = {});

// ---- regions and their looks ----

std::string_view look_key(Region r);     // "panel" for head and foot, "feed" for feed

// A look as the window uses it: a colour Tk paints (as the setting spells it) and its channels,
// and the opacity in per cent.
struct Look {
  std::string color;
  Rgb rgb;
  int op = 100;
  bool operator==(const Look&) const = default;
};

// The look stored under a key of the `look` setting ("panel", "feed"). A colour Tk cannot paint
// with, or one that is no text, reads as the key's default colour; an opacity that is no whole
// number reads as the default opacity, and any other is held to 0..100.
Look stored_look(const Settings& s, std::string_view key, const ColorNameLookup& lookup = {});
// The `sel` setting (the selected message's fill) read the same way.
Look selection_look(const Settings& s, const ColorNameLookup& lookup = {});
inline Look region_look(const Settings& s, Region r, const ColorNameLookup& lookup = {}) {
  return stored_look(s, look_key(r), lookup);
}

// What the window system offers for see-through regions.
struct LayerSupport {
  bool holes = false;         // colour-key holes: the game shows where a region has CLEAR_KEY
  bool translucency = false;  // window opacity shows (on X11: a compositing manager runs)
  bool operator==(const LayerSupport&) const = default;
};

// A region below 100 % is a hole where the game shows through, painted CLEAR_KEY. A region
// between 1 and 99 % needs translucency too, for its back window; without it the region is
// painted opaque in its colour, as a back window would be. An opaque region whose colour is the
// key itself is painted KEY_STAND_IN.
bool is_hole(const Look& look, LayerSupport support);
std::string region_bg(const Look& look, LayerSupport support);
// Whether any region is a hole: the window then takes the colour key.
bool is_layered(const Settings& s, LayerSupport support, const ColorNameLookup& lookup = {});
// Whether the region gets a translucent back window of its colour.
bool needs_back_window(const Look& look, LayerSupport support);
// The wanted alpha of a back window, 0.0 to 1.0.
inline double back_alpha(const Look& look) { return look.op / 100.0; }

// The background of the selected message: the selection colour laid over the feed's colour at
// the selection's opacity (100: the selection colour itself), always opaque, never CLEAR_KEY;
// empty (no fill) at opacity 0.
std::string selected_fill(const Look& sel, const Look& feed);

}  // namespace qm
