// test-labels: gui
// Scrolling the chat view on the X server with real wheel notches from xdotool: over the chat text,
// over the rest of the main window, over another window of the program, and the arrow buttons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/app_harness.h"
#include "support/chat_view_access.h"
#include "support/local_server.h"
#include "support/main_window_access.h"
#include "support/reply_composer_access.h"
#include "support/tk_wait.h"
#include "ui/window/widgets.h"

namespace qm {
namespace {

using test::AppHarness;

class ScrollTest : public ::testing::Test, public AppHarness {
 protected:
  App& open() {
    Json settings = DEFAULTS();
    settings["cloud_url"] = "http://127.0.0.1:" + std::to_string(test::unused_port());
    write_settings(settings);
    start(false, false);
    tk().update();
    return *app;
  }
  Tk& tk() { return app->root(); }
  std::vector<std::string> packed(const std::string& w) { return tk().call_list({"pack", "slaves", w}); }
  // Tk delivers generated events only to mapped windows.
  void event(const std::string& w, const char* ev) {
    tk().update();
    tk().call({"event", "generate", w, ev});
    tk().update();
  }
  // Handles X events until pred holds (at most five seconds of real time).
  bool until(const std::function<bool()>& pred) { return test::run_events_until(tk(), pred); }
  int top_line() {
    const std::string idx = tk().call({widgets_of(app->view()).text, "index", "@0,0"});
    return std::stoi(idx.substr(0, idx.find('.')));
  }
  // A real wheel notch from the X server over widget w.
  void wheel_over(const std::string& w, int button) {
    ASSERT_TRUE(until([&] { return tk().call_int({"winfo", "viewable", w}) == 1; }));
    const long long x = tk().call_int({"winfo", "rootx", w}) + tk().call_int({"winfo", "width", w}) / 2;
    const long long y = tk().call_int({"winfo", "rooty", w}) + tk().call_int({"winfo", "height", w}) / 2;
    const std::string cmd = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click " +
                            std::to_string(button);
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
};

TEST_F(ScrollTest, WheelOverTheChatViewScrollsItOnce) {
  open();
  fill_chat(tk(), app->view(), 300);
  const int before = top_line();
  wheel_over(widgets_of(app->view()).text, 4);
  ASSERT_TRUE(until([&] { return top_line() != before; }));
  tk().update();
  EXPECT_EQ(top_line(), before - 3) << "three lines up, not six";
  wheel_over(widgets_of(app->view()).text, 5);
  ASSERT_TRUE(until([&] { return top_line() == before; }));
}

TEST_F(ScrollTest, WheelOverOtherWidgetsOfTheWindowScrollsTheChatView) {
  open();
  fill_chat(tk(), app->view(), 300);
  for (const std::string& w : {widgets_of(app->view()).status, widgets_of(app->window()).head, widgets_of(app->reply()).result_lbl}) {
    const int before = top_line();
    wheel_over(w, 5);
    ASSERT_TRUE(until([&] { return top_line() == before + 3; })) << w;
  }
}

TEST_F(ScrollTest, WheelOverAnotherWindowOfTheProgramLeavesTheChatViewAlone) {
  open();
  fill_chat(tk(), app->view(), 300);
  // A dialog over the main window with a slider in it.
  tk().call({"toplevel", ".dlg", "-bg", PANEL});
  tk().call({"wm", "overrideredirect", ".dlg", 1});
  tk().call({"wm", "geometry", ".dlg", "300x100+60+600"});
  Slider slider(tk(), ".dlg", 0, 100, 50);
  tk().call({"pack", slider.path()});
  tk().call({"raise", ".dlg"});
  const int before = top_line();
  wheel_over(slider.path(), 4);
  ASSERT_TRUE(until([&] { return slider.get() == 51; })) << "the slider takes the notch";
  tk().update();
  EXPECT_EQ(top_line(), before);
}

TEST_F(ScrollTest, ArrowButtonsScrollAndBottomFollowsAgain) {
  open();
  fill_chat(tk(), app->view(), 300);
  App& a = *app;
  const std::vector<std::string> arrows = packed(packed(widgets_of(a.window()).body)[0]);
  const int before = top_line();
  event(arrows[1], "<ButtonPress-1>");
  EXPECT_EQ(top_line(), before - 3);
  event(arrows[2], "<ButtonPress-1>");
  EXPECT_EQ(top_line(), before);
  ChatViewTestAccess::set_follow(a.view(), false);
  event(arrows[3], "<ButtonPress-1>");
  EXPECT_FALSE(ChatViewTestAccess::follow(a.view())) << "recomputed later, not at once";
  advance(0.06);
  EXPECT_TRUE(ChatViewTestAccess::follow(a.view()));
}

}  // namespace
}  // namespace qm
