// How the colours and opacities in the settings become paint, without widgets. Colours are
// checked here, before Tk sees them, so a bad one falls back instead of failing a repaint.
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

// Only Tk knows its colour names, so the caller passes in a `winfo rgb` lookup; nullopt: unknown.
using ColorNameLookup = std::function<std::optional<Rgb>(std::string_view name)>;

// nullopt for any colour Tk would refuse; names count as refused when there is no lookup.
std::optional<Rgb> usable_color(std::string_view text, const ColorNameLookup& lookup = {});

// ---- regions and their looks ----

std::string_view look_key(Region r);     // "panel" for head and foot, "feed" for feed

// color keeps the setting's spelling, for Tk; rgb is what blending and the key test need. op: %.
struct Look {
  std::string color;
  Rgb rgb;
  int op = 100;
  bool operator==(const Look&) const = default;
};

// A hand-edited settings file may hold anything: a colour Tk cannot paint falls back to the key's
// default, a non-integer opacity to the default opacity, and other opacities are held to 0..100.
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

// A partly see-through region is only a hole when a back window can tint it; without
// translucency it stays opaque rather than turn fully clear. An opaque region whose own colour
// happens to be the key gets KEY_STAND_IN, or it would turn into a hole.
bool is_hole(const Look& look, LayerSupport support);
std::string region_bg(const Look& look, LayerSupport support);
// The colour key is set only when some region needs it, since it costs a shape on every redraw.
bool is_layered(const Settings& s, LayerSupport support, const ColorNameLookup& lookup = {});
bool needs_back_window(const Look& look, LayerSupport support);
inline double back_alpha(const Look& look) { return look.op / 100.0; }

// Blended over the feed's own colour even where the feed is a hole, so the selected message stays
// readable and never turns into a hole itself. Empty (no fill) at opacity 0.
std::string selected_fill(const Look& sel, const Look& feed);

}  // namespace qm
