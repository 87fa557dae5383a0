// A window of another X client standing for the game: managed (and focused on request) by the
// window manager, counting the keys that reach it. Include it last: it brings Xlib's macros.
#pragma once
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "support/program_child.h"

namespace qm::test {

inline bool has_property(Display* d, Window w, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(d, w, property, 0, 1, False, AnyPropertyType, &type, &format, &n, &after, &data);
  if (data) XFree(data);
  return type != 0;
}

class GameWindow {
 public:
  GameWindow(Display* d, const char* title, int x = 0, int y = 0) : d_(d) {
    w_ = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, 400, 300, 0, 0, 0xff0000);
    XStoreName(d, w_, title);
    XSelectInput(d, w_, KeyPressMask | StructureNotifyMask);
    XMapWindow(d, w_);
    XSync(d, False);
    // Managed once the window manager has put WM_STATE on it; before that it ignores requests.
    // Openbox owns its selection a moment before it takes new windows over, and a window mapped
    // in that moment stays unmanaged: it is mapped again until taken.
    const Atom wm_state = XInternAtom(d, "WM_STATE", False);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto remap = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!has_property(d, w_, wm_state) && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (std::chrono::steady_clock::now() > remap) {
        XUnmapWindow(d, w_);
        XMapWindow(d, w_);
        XSync(d, False);
        remap += std::chrono::milliseconds(500);
      }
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

// Gives w the focus as a click on it would (the window manager's activation); pump runs between
// the tries. False when it never held the focus within 10 s. A window manager that has only just
// started may refuse activation for a while, and one still taking over a window mapped just before
// may give that one the focus a moment later (openbox focuses new windows): so a refused try is
// repeated, and the focus must stay on w for a while.
inline bool activate(Display* d, Window w, const std::function<void()>& pump = {}) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto wait_while = [&](const std::function<bool()>& cond, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (cond() && std::chrono::steady_clock::now() < end) {
      if (pump) pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  while (std::chrono::steady_clock::now() < give_up) {
    if (input_focus(d) == w) {
      wait_while([&] { return input_focus(d) == w; }, std::chrono::milliseconds(200));
      if (input_focus(d) == w) return true;
    }
    const bool asked = std::system(("xdotool windowactivate " + std::to_string(w) + " 2>/dev/null").c_str()) == 0;
    wait_while([&] { return input_focus(d) != w; }, std::chrono::milliseconds(asked ? 500 : 50));
  }
  return false;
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
