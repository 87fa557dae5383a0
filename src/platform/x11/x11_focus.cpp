#include "platform/x11/x11_focus.h"

#include "tk/tk.h"

// Last: Xlib's macros would break the headers above.
#include "platform/x11/x11_xlib.h"

namespace qm {
namespace {

using x11::ErrorTrap;
using x11::parent_of;

// The wrapper Tk puts around a toplevel's window; 0 when there is none.
Window wrapper_of(Display* d, Window toplevel) {
  const Window w = parent_of(d, toplevel);
  return w == DefaultRootWindow(d) ? 0 : w;
}

// Whether w is the wrapper or lies inside it.
bool inside(Display* d, Window w, Window wrapper) {
  const Window root = DefaultRootWindow(d);
  for (int depth = 0; w != 0 && w != PointerRoot && w != root && depth < 64; ++depth) {
    if (w == wrapper) return true;
    w = parent_of(d, w);
  }
  return false;
}

// The toplevel's wrapper and the window that holds the focus now; false when the toplevel is
// gone or has no wrapper.
bool wrapper_and_focus(Display* d, Window toplevel, ErrorTrap& trap, Window& wrapper, Window& focus) {
  wrapper = wrapper_of(d, toplevel);
  if (wrapper == 0 || trap.failed()) return false;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  return !trap.failed();
}

}  // namespace

bool X11Focus::take(unsigned long window) {
  Display* d = live_x_display();
  if (!d || window == 0) return false;
  ErrorTrap trap(d);
  Window wrapper = 0, focus = 0;
  if (!wrapper_and_focus(d, window, trap, wrapper, focus)) return false;
  if (!inside(d, focus, wrapper)) {
    kept_ = focus;
    have_kept_ = focus != None;
  }
  XSetInputFocus(d, wrapper, RevertToParent, CurrentTime);
  return !trap.failed();
}

bool X11Focus::give_back(unsigned long window) {
  Display* d = live_x_display();
  if (!d || window == 0 || !have_kept_) return false;
  const Window kept = kept_;
  have_kept_ = false;
  kept_ = 0;
  ErrorTrap trap(d);
  Window wrapper = 0, focus = 0;
  if (!wrapper_and_focus(d, window, trap, wrapper, focus) || !inside(d, focus, wrapper)) return false;
  if (kept == PointerRoot) {
    XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
    return !trap.failed();
  }
  // Only a window that is still there and shown can take the focus.
  XWindowAttributes attrs{};
  if (!XGetWindowAttributes(d, kept, &attrs) || trap.failed() || attrs.map_state != IsViewable) return false;
  XSetInputFocus(d, kept, RevertToParent, CurrentTime);
  return !trap.failed();
}

}  // namespace qm
