// test-labels: gui
// Keyboard focus for the overlay's reply entry under a real window manager: an override-redirect
// Tk window takes the focus from the "game" (an ordinary managed window of another client) for
// typing and hands it back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/x11/x11_platform.h"
#include "tk/tk.h"
// Last: they bring Xlib's macros.
#include "support/game_window.h"

namespace qm {
namespace {

using test::GameWindow;
using Clock = std::chrono::steady_clock;

bool wait_until(Tk& tk, const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    tk.update();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

void xdotool(const std::string& args) { ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args; }

class X11Focus : public ::testing::Test {
 protected:
  void SetUp() override {
    d_ = XOpenDisplay(nullptr);
    ASSERT_NE(d_, nullptr);
    wm_.emplace(d_);
    ASSERT_TRUE(wm_->running()) << "no window manager";
    platform_ = make_x11_platform();
    tk_.emplace();
    tk_->call({"wm", "overrideredirect", ".", "1"});
    tk_->call({"wm", "geometry", ".", "300x40+900+600"});
    tk_->call({"entry", ".e"});
    tk_->call({"pack", ".e", "-fill", "x"});
    // As the program does: the click into the entry takes the focus, then Tk's focus moves to it.
    tk_->bind(".e", "<Button-1>", [this] {
      took_ = platform_->take_input_focus(toplevel());
      tk_->call({"focus", ".e"});
    }, {}, true);
    tk_->update();
    ASSERT_TRUE(wait_until(*tk_, [this] { return tk_->call({"winfo", "ismapped", "."}) == "1"; }));
  }
  void TearDown() override {
    tk_.reset();
    if (d_) XCloseDisplay(d_);
  }

  unsigned long toplevel() { return std::stoul(tk_->call({"winfo", "id", "."}), nullptr, 0); }
  Window wrapper() {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    XQueryTree(d_, toplevel(), &root, &parent, &children, &n);
    if (children) XFree(children);
    return parent;
  }
  Window focus() { return test::input_focus(d_); }
  // As a click on the game's window would.
  void activate(const GameWindow& game) {
    ASSERT_TRUE(test::activate(d_, game.id(), [this] { tk_->update(); })) << "the game never got the focus";
  }
  void click_entry() {
    took_ = false;
    const int x = std::stoi(tk_->call({"winfo", "rootx", ".e"})) + 20;
    const int y = std::stoi(tk_->call({"winfo", "rooty", ".e"})) + 8;
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    ASSERT_TRUE(wait_until(*tk_, [this] { return took_; })) << "the entry's click took no focus";
  }

  Display* d_ = nullptr;
  std::optional<test::WindowManager> wm_;
  std::shared_ptr<Platform> platform_;
  std::optional<Tk> tk_;
  bool took_ = false;
};

TEST_F(X11Focus, TheEntryTakesTheGamesFocusForTypingAndHandsItBack) {
  GameWindow game(d_, "quillmot focus game");
  activate(game);
  game.key_presses();

  click_entry();
  EXPECT_EQ(focus(), wrapper());
  xdotool("type --delay 30 abc");
  EXPECT_TRUE(wait_until(*tk_, [this] { return tk_->call({".e", "get"}) == "abc"; }))
      << "the entry holds '" << tk_->call({".e", "get"}) << "'";
  EXPECT_EQ(game.key_presses(), 0);

  EXPECT_TRUE(platform_->return_input_focus(toplevel()));
  tk_->update();
  EXPECT_EQ(focus(), game.id());
  xdotool("type --delay 30 z");
  EXPECT_TRUE(wait_until(*tk_, [&] { return game.key_presses() > 0; })) << "the game gets no keys";
  EXPECT_EQ(tk_->call({".e", "get"}), "abc");

  // Nothing is kept any more.
  EXPECT_FALSE(platform_->return_input_focus(toplevel()));
  EXPECT_EQ(focus(), game.id());
}

TEST_F(X11Focus, ASecondClickKeepsTheGameAsTheWindowToReturnTo) {
  GameWindow game(d_, "quillmot focus game");
  activate(game);
  click_entry();
  click_entry();  // the focus is the overlay's now; the game stays the one to hand back to
  EXPECT_EQ(focus(), wrapper());
  EXPECT_TRUE(platform_->return_input_focus(toplevel()));
  EXPECT_EQ(focus(), game.id());
}

TEST_F(X11Focus, NoHandBackOnceTheUserChoseAnotherWindow) {
  GameWindow game(d_, "quillmot focus game");
  GameWindow other(d_, "quillmot focus other");
  activate(game);
  click_entry();
  activate(other);
  EXPECT_FALSE(platform_->return_input_focus(toplevel()));
  EXPECT_EQ(focus(), other.id());
}

TEST_F(X11Focus, AGameWindowThatIsGoneIsNoFault) {
  GameWindow game(d_, "quillmot focus game");
  activate(game);
  click_entry();
  game.destroy();
  EXPECT_FALSE(platform_->return_input_focus(toplevel()));
  tk_->update();
  // The program goes on: the focus can be taken again.
  GameWindow next(d_, "quillmot focus next");
  activate(next);
  click_entry();
  EXPECT_EQ(focus(), wrapper());
}

TEST_F(X11Focus, NotATkWindowIsRefused) {
  EXPECT_FALSE(platform_->take_input_focus(0));
  EXPECT_FALSE(platform_->take_input_focus(0x7ffffff));  // no such window
  EXPECT_FALSE(platform_->return_input_focus(toplevel()));
}

}  // namespace
}  // namespace qm
