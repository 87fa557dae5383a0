// What the appearance works out for the main window's own widgets, as plain values the window
// applies to them.
#pragma once
#include <string>
#include <string_view>

#include "ui/window/repaint.h"

namespace qm {

// The backgrounds of the window's frames in each region.
struct WindowLook {
  bool layered = false;  // some region is a hole: the content frame takes the colour key
  RegionPaint head, feed, foot;
};

// How the lock button, the drag handle and the grip look.
struct LockLook {
  std::string_view lock_fg;  // resting text colour of the lock button
  std::string_view handle_text, handle_cursor;
  std::string_view grip_text, grip_cursor;
  std::string_view tip_key;  // UI key of the lock button's hover hint
  bool operator==(const LockLook&) const = default;
};

}  // namespace qm
