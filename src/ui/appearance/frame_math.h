// The main window's frame handling without widgets: geometry texts, drag and corner resize, the
// layout mode and collapsing to the header strip.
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

// Pointer position minus window position at the press on the drag handle.
struct DragAnchor {
  int dx = 0, dy = 0;
};
DragAnchor drag_start(int x_root, int y_root, int window_x, int window_y);
// The position to move the window to for a pointer at (x_root, y_root); nullopt while locked.
// Nothing keeps the window on screen.
std::optional<std::string> drag_move(const DragAnchor& anchor, int x_root, int y_root, bool locked);

// Pointer position and window size at the press on the resize grip.
struct ResizeAnchor {
  int x0 = 0, y0 = 0, width = 0, height = 0;
};
ResizeAnchor resize_start(int x_root, int y_root, int width, int height);
// The size "WxH" for a pointer at (x_root, y_root), never under kMinWidth x kMinHeight and with no
// upper bound; nullopt while locked. The top-left corner stays.
std::optional<std::string> resize_move(const ResizeAnchor& anchor, int x_root, int y_root, bool locked);

// ---- layout mode ----

// The `mode` setting names the full layout; any other text, compact. A value that is no text
// reads as the default ("full").
bool is_full_mode(const Settings& s);
// What a click on the mode button stores: "compact" after "full", "full" after anything else.
std::string next_mode(const Settings& s);
// UI key of the mode button's caption: the layout in use.
std::string_view mode_button_key(const Settings& s);

// ---- collapse ----

inline constexpr std::string_view kCollapseGlyph = "\xE2\x80\x94";  // "—" while expanded
inline constexpr std::string_view kExpandGlyph = "\xE2\x96\xA2";    // "▢" while collapsed

// What the window is given, in this order: the minimum size, then the geometry. Tk raises a
// geometry below the minimum size to it, so collapsing must lower the minimum first and
// expanding must put it back.
struct WindowSizing {
  int min_width = kMinWidth, min_height = kMinHeight;
  std::string geometry;
  bool operator==(const WindowSizing&) const = default;
};

// Collapsed to the header strip or not; never saved, so every start opens expanded.
class CollapseState {
 public:
  bool collapsed() const { return collapsed_; }
  // Whether releasing the drag handle or the grip, collapsing and quitting store the geometry.
  bool remembers_geometry() const { return !collapsed_; }
  std::string_view button_text() const { return collapsed_ ? kExpandGlyph : kCollapseGlyph; }
  // The geometry that expanding puts back; empty before the first collapse.
  const std::string& saved_geometry() const { return saved_geo_; }

  // Collapse, once the regions below the header are unpacked and laid out: full_geometry is the
  // window's geometry from before, width its width, head_height the header's height. The window
  // keeps its width and position and becomes the header plus the two frame lines high. While
  // already collapsed the full geometry kept from before stays.
  WindowSizing collapse(std::string full_geometry, int width, int head_height);
  // Expand: the size and position from before the collapse, with the usual minimum size. While
  // not collapsed only the minimum size (the geometry is empty: leave it).
  WindowSizing expand();

 private:
  bool collapsed_ = false;
  std::string saved_geo_;
};

}  // namespace qm
