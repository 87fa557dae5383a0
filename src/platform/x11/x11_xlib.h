// Xlib helpers of the platform layer's X11 files, on Tk's display. Include this after every other
// header: Xlib's macros (None, True, Status) would break them.
#pragma once
#include "tk/tk.h"

#include <X11/Xlib.h>
#include <tk.h>

namespace qm::x11 {

// Tk's own connection to the X server.
inline Display* display_of(Tk& tk) { return static_cast<Display*>(tk.x_display()); }

// Catches every X error of the requests made while it lives: Tk's own handler would pass an
// unknown one to Xlib's default handler, which ends the process.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* d) : d_(d), handler_(Tk_CreateErrorHandler(d, -1, -1, -1, &ErrorTrap::note, this)) {}
  ~ErrorTrap() { Tk_DeleteErrorHandler(handler_); }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits for the server to answer every request so far; true when none of them failed.
  bool ok() {
    XSync(d_, False);
    return !failed_;
  }
  bool failed() { return !ok(); }

 private:
  static int note(ClientData self, XErrorEvent*) {
    static_cast<ErrorTrap*>(self)->failed_ = true;
    return 0;
  }
  Display* d_;
  Tk_ErrorHandler handler_;
  bool failed_ = false;
};

// w's parent; 0 when w does not exist or is the root.
inline Window parent_of(Display* d, Window w) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  if (children) XFree(children);
  return parent;
}

// The child of the root that holds w: w itself, or the window manager's frame around it; 0 when
// w is gone.
inline Window top_of(Display* d, Window w) {
  const Window root = DefaultRootWindow(d);
  for (int depth = 0; depth < 64; ++depth) {
    const Window p = parent_of(d, w);
    if (p == 0) return 0;
    if (p == root) return w;
    w = p;
  }
  return 0;
}

}  // namespace qm::x11
