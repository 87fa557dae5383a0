// A window of another X client standing for the game: managed (and focused on request) by the
// window manager, counting the keys that reach it. Include it last: it brings Xlib's macros.
#pragma once
#include <chrono>
#include <string>
#include <thread>

#include "support/program_child.h"

namespace qm::test {

class GameWindow {
 public:
  GameWindow(Display* d, const char* title, int x = 0, int y = 0) : d_(d) {
    w_ = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, 400, 300, 0, 0, 0xff0000);
    XStoreName(d, w_, title);
    XSelectInput(d, w_, KeyPressMask | StructureNotifyMask);
    XMapWindow(d, w_);
    XSync(d, False);
    // Managed once the window manager has put WM_STATE on it; before that it ignores requests.
    const Atom wm_state = XInternAtom(d, "WM_STATE", False);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      Atom type = 0;
      int format = 0;
      unsigned long n = 0, after = 0;
      unsigned char* data = nullptr;
      XGetWindowProperty(d, w_, wm_state, 0, 2, False, AnyPropertyType, &type, &format, &n, &after, &data);
      if (data) XFree(data);
      if (type != 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~GameWindow() { destroy(); }
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  Window id() const { return w_; }
  void destroy() {
    if (w_) XDestroyWindow(d_, w_);
    XSync(d_, False);
    w_ = 0;
  }
  // Key presses that reached the window since the last call.
  int key_presses() {
    XSync(d_, False);
    int n = 0;
    XEvent ev;
    while (w_ && XCheckTypedWindowEvent(d_, w_, KeyPress, &ev)) ++n;
    return n;
  }

 private:
  Display* d_;
  Window w_ = 0;
};

// The window that holds the keyboard focus.
inline Window input_focus(Display* d) {
  Window w = 0;
  int revert = 0;
  XGetInputFocus(d, &w, &revert);
  return w;
}

// Starts openbox unless a window manager owns the screen already; false when none does after.
class WindowManager {
 public:
  explicit WindowManager(Display* d) {
    const Atom wm_s0 = XInternAtom(d, "WM_S0", False);
    if (XGetSelectionOwner(d, wm_s0) == 0) {
      wm_.emplace(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"}, std::vector<std::string>{},
                  "/dev/null");
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (XGetSelectionOwner(d, wm_s0) == 0 && std::chrono::steady_clock::now() < end && !wm_->poll())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    running_ = XGetSelectionOwner(d, wm_s0) != 0;
  }
  bool running() const { return running_; }

 private:
  std::optional<ProgramChild> wm_;
  bool running_ = false;
};

}  // namespace qm::test
