// The running application with the X11 platform on an X server of the test program's own, with
// openbox (and xcompmgr where a test starts it) and a red window below everything standing for
// the game: what the screen shows and where clicks go. One suite per test program: the server
// lives as long as the suite, and Tk keeps its display connection after a Tk object ends.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/x11_platform.h"
#include "platform/x11/x11_window.h"
#include "support/app_harness.h"
#include "support/main_window_access.h"
#include "support/tk_wait.h"
// Last: it brings Xlib's macros.
#include "support/private_x_suite.h"

namespace qm::test {

// The options of fixture f for the application with the X11 platform, Tk's own timers and no
// threads, on settings s (the first start's notice seen); clock: the program's clock, the
// system's when null.
inline AppOptions x11_app_options(ProgramFixture& f, Json s, std::shared_ptr<Clock> clock = nullptr) {
  s["onboarded"] = true;
  f.write_settings(s);
  // The program's icons, as the build puts them beside the program.
  if (const char* src = std::getenv("QM_SOURCE_DIR"); src && !std::filesystem::exists(f.dir / "program" / "icons"))
    std::filesystem::copy(std::filesystem::path(src) / "resources" / "icons", f.dir / "program" / "icons",
                          std::filesystem::copy_options::recursive);
  AppOptions o = f.options(false);
  o.platform = make_x11_platform();
  o.clock = std::move(clock);
  o.timers = nullptr;
  o.start_threads = false;
  return o;
}

// A red override-redirect window over the whole 1280x800 screen, mapped below everything mapped
// later: it stands for the game. It selects button presses.
inline Window open_red_game(Display* d) {
  XSetWindowAttributes attrs{};
  attrs.override_redirect = True;
  attrs.background_pixel = 0xff0000;
  attrs.event_mask = ButtonPressMask;
  const Window w = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1280, 800, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
  XMapWindow(d, w);
  XSync(d, False);
  return w;
}

class AppOnX : public PrivateXSuite, public AppHarness {
 protected:
  void SetUp() override {
    PrivateXSuite::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(x_->start_window_manager());
  }
  void TearDown() override {
    app.reset();
    if (game_) XDestroyWindow(x_->probe(), game_);
    XSync(x_->probe(), False);
    PrivateXSuite::TearDown();
  }

  void xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> cmd{"xdotool"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    ASSERT_EQ(x_->run(cmd), 0);
  }

  // Presses button 1 at (x, y), moves the pointer in steps by (dx, dy) and releases, as a hand
  // drags; or holds the button, for a release() later.
  void drag(int x, int y, int dx, int dy, bool release_it = true) {
    std::vector<std::string> args{"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"};
    for (int i = 1; i <= 4; ++i)
      args.insert(args.end(), {"mousemove", std::to_string(x + dx * i / 4), std::to_string(y + dy * i / 4)});
    if (release_it) args.insert(args.end(), {"mouseup", "1"});
    xdotool(args);
  }
  void release() { xdotool({"mouseup", "1"}); }

  // The root position and size of an X window, or an area of the screen.
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
  };
  Rect rect_of(Window w) {
    Display* d = x_->probe();
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a)) return {};
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
  }
  bool mapped(Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(x_->probe(), w, &a) && a.map_state == IsViewable;
  }
  // 0xRRGGBB as "#rrggbb".
  static std::string hex(unsigned long rgb) {
    char out[16];
    std::snprintf(out, sizeof out, "#%06lx", rgb);
    return out;
  }
  // The colour of one screen pixel, "#rrggbb", read from the root window by another client.
  std::string pixel(int x, int y) {
    const unsigned long rgb = x_->pixel(x, y);
    return rgb > 0xffffff ? "" : hex(rgb);
  }

  // A red window below everything, standing for the game; it counts the presses it gets.
  void open_game() { game_ = open_red_game(x_->probe()); }
  int game_presses() {
    Display* d = x_->probe();
    XSync(d, False);
    XEvent ev;
    while (XCheckWindowEvent(d, game_, ButtonPressMask, &ev)) ++presses_;
    return presses_;
  }
  // A click at (x, y) while the application's events run; whether the game got it.
  bool click_reaches_game(int x, int y) {
    const int before = game_presses();
    xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
    for (int i = 0; i < 20; ++i) {
      if (app) app->root().update();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return game_presses() > before;
  }

  // The application with the X11 platform, Tk's own timers and no threads.
  App& open_app(Json s, std::shared_ptr<Clock> with_clock = nullptr) {
    start(x11_app_options(*this, std::move(s), std::move(with_clock)));
    EXPECT_TRUE(pump([&] { return app->root().call_int({"winfo", "viewable", widgets_of(app->window()).head}) == 1; }));
    return *app;
  }
  // Runs the application's events until cond holds.
  bool pump(const std::function<bool()>& cond, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return run_events_until(app->root(), cond, limit);
  }
  // The main window's wrapper; 0, and a failure of the test, before Tk has made it.
  Window wrapper() {
    const auto w = x11::wrapper_window(app->root(), ".");
    if (!w) ADD_FAILURE() << "the main window has no wrapper yet";
    return w.value_or(0);
  }

  Window game_ = 0;
  int presses_ = 0;
};

}  // namespace qm::test
