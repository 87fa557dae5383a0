// The arithmetic of the window frame, kept free of widgets so it can be tested without a display.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_file.h"
#include "ui/window/placement.h"

namespace qm {

// Tk's text for g, as `wm geometry` writes it: "WxH", "+X+Y" or "WxH+X+Y". The edge sign comes
// first, then the offset with its own sign: "+-8+120", "-0+20", "--15+0". An empty g gives "".
std::string format_tk_geometry(const TkGeometry& g);
std::string size_geometry(int width, int height);  // "WxH"
std::string position_geometry(int x, int y);       // "+X+Y" from the screen's top-left corner

// ---- drag and resize ----

// Kept from the press so the window follows the pointer without jumping to it.
struct DragAnchor {
  int dx = 0, dy = 0;
};
DragAnchor drag_start(int x_root, int y_root, int window_x, int window_y);
// nullopt while locked; not clamped to the screen.
std::optional<std::string> drag_move(const DragAnchor& anchor, int x_root, int y_root, bool locked);

struct ResizeAnchor {
  int x0 = 0, y0 = 0, width = 0, height = 0;
};
ResizeAnchor resize_start(int x_root, int y_root, int width, int height);
// A "WxH" that keeps the top-left corner, never below kMinWidth x kMinHeight; nullopt while
// locked.
std::optional<std::string> resize_move(const ResizeAnchor& anchor, int x_root, int y_root, bool locked);

// ---- layout mode ----

// Only "full" means full, so a stray value falls back to compact; a value that is no text at all
// reads as the default, "full".
bool is_full_mode(const Settings& s);
// What a click on the mode button stores: "compact" after "full", "full" after anything else.
std::string next_mode(const Settings& s);
// The caption shows the current layout; a click leaves it for the other.
std::string_view mode_button_key(const Settings& s);

// ---- collapse ----

inline constexpr std::string_view kCollapseGlyph = "\xE2\x80\x94";  // "—" while expanded
inline constexpr std::string_view kExpandGlyph = "\xE2\x96\xA2";    // "▢" while collapsed

// Applied minimum size first: Tk raises a geometry below the minimum to it, so collapsing must
// lower the minimum before it shrinks the window.
struct WindowSizing {
  int min_width = kMinWidth, min_height = kMinHeight;
  std::string geometry;
  bool operator==(const WindowSizing&) const = default;
};

// Collapsed to the header strip or not; never saved, so every start opens expanded.
class CollapseState {
 public:
  bool collapsed() const { return collapsed_; }
  // The collapsed strip must never be saved as the window's size.
  bool remembers_geometry() const { return !collapsed_; }
  std::string_view button_text() const { return collapsed_ ? kExpandGlyph : kCollapseGlyph; }
  // The geometry that expanding puts back; empty before the first collapse.
  const std::string& saved_geometry() const { return saved_geo_; }

  // Called once the lower regions are unpacked and laid out, so head_height is the header's real
  // height; full_geometry is kept for expanding. The window keeps its width and position and
  // shrinks to the header and its two frame lines. A second collapse keeps the geometry of the
  // first, not the strip's.
  WindowSizing collapse(std::string full_geometry, int width, int head_height);
  // Puts back the geometry from before the collapse and the usual minimum size; when not
  // collapsed the geometry is empty and only the minimum applies.
  WindowSizing expand();

 private:
  bool collapsed_ = false;
  std::string saved_geo_;
};

}  // namespace qm
