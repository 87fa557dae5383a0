// What the appearance works out for the main window's own widgets, as plain values the window
// applies to them.
#pragma once

#include "ui/window/repaint.h"

namespace qm {

// The backgrounds of the window's frames in each region.
struct WindowLook {
  bool layered = false;  // some region is a hole: the content frame takes the colour key
  RegionPaint head, feed, foot;
};

}  // namespace qm
