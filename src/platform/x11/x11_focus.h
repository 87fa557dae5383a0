// Keyboard focus for the overlay's reply entry on X11. The window manager never focuses an
// override-redirect window, and Tk skips XSetInputFocus for one, so the focus is set on Tk's
// wrapper window directly, and the window that had it is kept to hand it back.
//
// Runs on the GUI thread through Tk's own display; X errors (a kept window that is gone) are
// caught, never fatal.
#pragma once

namespace qm {

class X11Focus {
 public:
  // window: `winfo id` of the toplevel; the focus goes to its wrapper (the parent Tk puts around
  // it). A focus that is already the toplevel's keeps the window kept before.
  bool take(unsigned long window);
  // Back to the kept window, when it still exists and the focus is still the toplevel's (a click
  // on another window has chosen already). The kept window is forgotten either way.
  bool give_back(unsigned long window);

 private:
  unsigned long kept_ = 0;  // 0: none
  bool have_kept_ = false;
};

}  // namespace qm
