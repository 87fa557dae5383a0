// Catches every X error of the requests made on Tk's display while it lives: Tk's own handler
// would pass an unknown one to Xlib's default handler, which ends the process. Include it after
// every other header: Xlib's macros (None, True, Status) would break them.
#pragma once
#include <X11/Xlib.h>
#include <tk.h>

namespace qm::x11 {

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

}  // namespace qm::x11
