// test-labels: gui
// The built program under a window manager beside a window that stands for the game: a click
// into the reply entry takes the keyboard focus for typing, Enter copies the line and hands the
// focus back, and a click on the game gives it the keys again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/pipeline_harness.h"
#include "support/program_child.h"
// Last: they bring Xlib's macros.
#include "support/clipboard_paste.h"
#include "support/game_window.h"
#include <X11/Xutil.h>

namespace qm {
namespace {

using Clock = std::chrono::steady_clock;

bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = Clock::now() + limit;
  while (!pred()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void xdotool(const std::string& args) { ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args; }

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Where window lies on the screen.
Rect screen_rect(Display* d, Window window) {
  XWindowAttributes a{};
  XGetWindowAttributes(d, window, &a);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return {x, y, a.width, a.height};
}

// The bounding box of the pixels of exactly colour rgb inside r on the screen; nullopt when none.
std::optional<Rect> find_colour(Display* d, const Rect& r, unsigned long rgb) {
  XImage* img = XGetImage(d, DefaultRootWindow(d), r.x, r.y, r.w, r.h, AllPlanes, ZPixmap);
  if (!img) return std::nullopt;
  int x0 = r.w, y0 = r.h, x1 = -1, y1 = -1;
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x)
      if ((XGetPixel(img, x, y) & 0xffffff) == rgb) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  XDestroyImage(img);
  if (x1 < 0) return std::nullopt;
  return Rect{r.x + x0, r.y + y0, x1 - x0 + 1, y1 - y0 + 1};
}

void click_middle(const Rect& r) {
  xdotool("mousemove " + std::to_string(r.x + r.w / 2) + " " + std::to_string(r.y + r.h / 2) + " click 1");
}

class ProgramFocus : public ::testing::Test, public test::ProgramFixture {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    if (!std::filesystem::exists(test::program_path())) GTEST_SKIP() << "the program is not built";
    d_ = XOpenDisplay(nullptr);
    ASSERT_NE(d_, nullptr);
    wm_.emplace(d_);
    ASSERT_TRUE(wm_->running()) << "no window manager";
  }
  void TearDown() override {
    if (d_) XCloseDisplay(d_);
  }

  Display* d_ = nullptr;
  std::optional<test::WindowManager> wm_;
};

TEST_F(ProgramFocus, TheEntryTakesTheFocusForTypingAndTheGameGetsItBack) {
  Json s = DEFAULTS();
  s["show_entry"] = true;
  s["onboarded"] = true;
  s["geometry"] = "420x560+1450+100";
  write_settings(s);
  test::GameWindow game(d_, "quillmot focus game");  // the window manager centres it
  ASSERT_TRUE(test::activate(d_, game.id())) << "the game never got the focus";

  test::ProgramChild child({test::program_path().string()}, {"APPDATA=" + dir.path().string()});
  ASSERT_TRUE(child.started());
  const std::optional<unsigned long> window = test::wait_for_window(APP_TITLE, child);
  ASSERT_TRUE(window) << "no window appeared";
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // past the no-activate style at 400 ms
  EXPECT_EQ(test::input_focus(d_), game.id()) << "the overlay took the focus by appearing";

  // The reply entry is the one place in the window drawn in its own dark blue.
  std::optional<Rect> entry;
  ASSERT_TRUE(eventually([&] { return (entry = find_colour(d_, screen_rect(d_, *window), 0x080d18)).has_value(); }))
      << "no reply entry on the screen";
  ASSERT_GT(entry->w, 100);

  click_middle(*entry);
  ASSERT_TRUE(eventually([&] { return test::input_focus(d_) == *window; }))
      << "the focus is " << test::input_focus(d_) << ", the program's window " << *window;
  game.key_presses();
  xdotool("type --delay 30 'hello there'");
  xdotool("key Return");
  // With translation off the typed text goes to the clipboard as it is.
  std::optional<std::string> pasted;
  ASSERT_TRUE(eventually([&] { return (pasted = test::paste_from_elsewhere(dir)) == "hello there"; }))
      << "the clipboard holds '" << pasted.value_or("(nothing)") << "'";
  EXPECT_EQ(game.key_presses(), 0) << "the typing reached the game";
  EXPECT_TRUE(eventually([&] { return test::input_focus(d_) == game.id(); })) << "the copy handed the focus back";

  // Into the entry again, then a click on the game: the game has the keys.
  click_middle(*entry);
  ASSERT_TRUE(eventually([&] { return test::input_focus(d_) == *window; }));
  click_middle(screen_rect(d_, game.id()));
  ASSERT_TRUE(eventually([&] { return test::input_focus(d_) == game.id(); })) << "the click gave the game no focus";
  xdotool("type --delay 30 z");
  EXPECT_TRUE(eventually([&] { return game.key_presses() > 0; })) << "the game gets no keys";

  ASSERT_TRUE(test::send_close(*window));
  const std::optional<int> status = child.wait(std::chrono::seconds(20));
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_FALSE(std::filesystem::exists(data() / "errors.log")) << error_log();
}

}  // namespace
}  // namespace qm
