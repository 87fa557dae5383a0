// A test suite whose tests share one PrivateX (Tk keeps its display connection after a Tk object
// ends, so a test program keeps one server while it uses Tk); each test starts the managers it
// needs and they are stopped after it. Plus what such tests ask of the X server.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/private_x.h"
#include "tk/tk.h"

// Last: Xlib's macros would break the headers above.
#include "platform/x11/x11_xlib.h"

namespace qm::test {

class PrivateXSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { x_ = new PrivateX; }
  static void TearDownTestSuite() {
    delete x_;
    x_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(x_->ok()) << "Xvfb did not start"; }
  void TearDown() override {
    x_->stop_compositor();
    x_->stop_window_manager();
  }

  // Runs Tk's events until cond holds (10 s at most).
  static bool settle(Tk& tk, const std::function<bool()>& cond) {
    return wait_until([&] {
      tk.update();
      return cond();
    });
  }
  // A real click of button 1 at (x, y) on the screen.
  static void click(int x, int y) {
    ASSERT_EQ(x_->run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"}), 0);
  }

  static inline PrivateX* x_ = nullptr;
};

using x11::parent_of;

// The root's children from bottom to top.
inline std::vector<Window> stacking(Display* d) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  std::vector<Window> out;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) out.assign(children, children + n);
  if (children) XFree(children);
  return out;
}

// Where the root's child that holds w (w itself, or the window manager's frame around it) lies
// among the root's children, from the bottom.
inline std::ptrdiff_t stack_index(Display* d, Window w) {
  const auto order = stacking(d);
  const Window top = x11::top_of(d, w);
  return std::find(order.begin(), order.end(), top) - order.begin();
}

}  // namespace qm::test
