/*
 * Computes the geometry strings and minimum sizes for moving, resizing and collapsing the window,
 * and leaves applying them to the caller. A press yields an anchor that the caller keeps and
 * passes to every following move, so each result is measured from the press and rounding or
 * skipped events don't add up. CollapseState holds the only state here: the geometry that collapse
 * stores for expand.
 */
#include "ui/appearance/frame_math.h"

#include <algorithm>

#include "settings/tables.h"

namespace qm {
namespace {

// "+N", "+-N", "-N" or "--N": the edge, then the offset's own sign.
std::string offset_text(bool from_far_edge, int offset) {
  return std::string(from_far_edge ? "-" : "+") + std::to_string(offset);
}

}  // namespace

std::string format_tk_geometry(const TkGeometry& g) {
  std::string out;
  // A size needs both parts; with just one of them set, no size is written.
  if (g.width && g.height) out = size_geometry(*g.width, *g.height);
  if (g.has_position) out += offset_text(g.x_from_right, g.x) + offset_text(g.y_from_bottom, g.y);
  return out;
}

std::string size_geometry(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

std::string position_geometry(int x, int y) { return offset_text(false, x) + offset_text(false, y); }

DragAnchor drag_start(int x_root, int y_root, int window_x, int window_y) {
  return {x_root - window_x, y_root - window_y};
}

std::optional<std::string> drag_move(const DragAnchor& anchor, int x_root, int y_root, bool locked) {
  if (locked) return std::nullopt;
  // A press at 500,300 on a window at 480,290 keeps 20,10; moving the pointer to 510,305 then
  // gives +490+295.
  return position_geometry(x_root - anchor.dx, y_root - anchor.dy);
}

ResizeAnchor resize_start(int x_root, int y_root, int width, int height) { return {x_root, y_root, width, height}; }

std::optional<std::string> resize_move(const ResizeAnchor& anchor, int x_root, int y_root, bool locked) {
  if (locked) return std::nullopt;
  // A window 400 wide, pressed at x 900 and dragged to 950, becomes 450 wide, or kMinWidth if that
  // is larger.
  return size_geometry(std::max(kMinWidth, anchor.width + x_root - anchor.x0),
                       std::max(kMinHeight, anchor.height + y_root - anchor.y0));
}

bool is_full_mode(const Settings& s) { return setting_str(s, "mode") == "full"; }

std::string next_mode(const Settings& s) { return is_full_mode(s) ? "compact" : "full"; }

std::string_view mode_button_key(const Settings& s) { return is_full_mode(s) ? "mode_full" : "mode_compact"; }

WindowSizing CollapseState::collapse(std::string full_geometry, int width, int head_height) {
  if (!collapsed_) saved_geo_ = std::move(full_geometry);
  collapsed_ = true;
  // A minimum of one pixel: Tk would otherwise raise the strip to the full minimum height.
  const int height = head_height + 2;
  // A header of 30 gives a strip of 32. The string has no position, so Tk leaves the window where
  // it is.
  return {kMinWidth, 1, size_geometry(width, height)};
}

WindowSizing CollapseState::expand() {
  if (!collapsed_) return {kMinWidth, kMinHeight, ""};
  collapsed_ = false;
  return {kMinWidth, kMinHeight, saved_geo_};
}

}  // namespace qm
