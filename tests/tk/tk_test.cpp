// test-labels: gui
#include "tk/tk.h"

#include <gtest/gtest.h>

#include "support/waits.h"
// Xlib after gtest: its None macro clashes with a gtest name.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "settings/error_log.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class TkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = dir_ / "errors.log";
    TkOptions o;
    o.error_sink = [log = log_](const std::string& trace) { append_error_log(log, trace); };
    tk_ = std::make_unique<Tk>(std::move(o));
  }

  // Event generate reaches only widgets that are on screen.
  void show(const std::string& path) {
    tk_->call({"pack", path});
    tk_->update();
  }

  std::string log() const { return fs::exists(log_) ? test::read_file(log_) : std::string(); }

  // Runs the event loop until done() holds; every wait ends at an event, never at a clock. The
  // last one is a timer of the test's own, should the awaited event never come.
  template <class Pred>
  void run_until(Pred done) {
    bool late = false;
    TimerHandle deadline = tk_->after(static_cast<int>(test::kWaitLimit.count() * 1000), [&] { late = true; });
    while (!done() && !late) tk_->do_one_event(true);
    deadline.cancel();
    ASSERT_TRUE(done()) << test::ran_out_text("the event loop to bring what the test waits for");
  }

  test::TempDir dir_;
  fs::path log_;
  std::unique_ptr<Tk> tk_;
};

// Texts that would run commands, expand variables or break quoting if they were parsed as Tcl.
std::vector<std::string> hostile_texts(const fs::path& marker) {
  return {
      "[exec touch " + marker.string() + "]",
      "$env(HOME)",
      "{",
      "}",
      "\\",
      "\"",
      "a } b { c",
      "\xF0\x9F\x98\x80 emoji",                                   // U+1F600, outside the BMP
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",     // Cyrillic
      "mix [set x] $y {z} \\n \xF0\x9F\x8E\xB2 \xD0\x96",
      "line\nbreak\ttab",
      "",
  };
}

TEST_F(TkTest, TextWidgetKeepsHostileTextUnchanged) {
  const fs::path marker = dir_ / "FILE";
  tk_->call({"text", ".t"});
  tk_->call({"label", ".l"});
  for (const std::string& s : hostile_texts(marker)) {
    SCOPED_TRACE(s);
    tk_->call({".t", "delete", "1.0", "end"});
    tk_->call({".t", "insert", "end", s, tcl_list({"tag one", "{t}"})});
    EXPECT_EQ(tk_->call({".t", "get", "1.0", "end-1c"}), s);
    tk_->call({".l", "configure", "-text", s});
    EXPECT_EQ(tk_->call({".l", "cget", "-text"}), s);
    EXPECT_EQ(tk_->call({"set", "v", s}), s);
  }
  tk_->update();
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(TkTest, TextLeavingTclIsValidUtf8) {
  tk_->call({"text", ".t"});
  tk_->call({".t", "insert", "end", "\xF0\x9F\x98\x80"});
  // Tk counts a character outside the BMP as two; half of it is no character.
  EXPECT_EQ(tk_->call_int({".t", "count", "-chars", "1.0", "end-1c"}), 2);
  const std::string half = tk_->call({".t", "get", "1.0", "1.1"});
  EXPECT_TRUE(utf8_valid(half));
  EXPECT_EQ(half, "\xEF\xBF\xBD");
  // Ill-formed input arrives as U+FFFD, not as Latin-1 guesses.
  EXPECT_EQ(tk_->call({"set", "v", std::string("a\xFF" "b")}), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(tk_->call({"set", "v", std::string("a\0b", 3)}), std::string("a\0b", 3));
}

TEST_F(TkTest, TclListKeepsEveryElement) {
  const fs::path marker = dir_ / "FILE";
  std::vector<std::string> items = hostile_texts(marker);
  items.push_back("#comment");
  items.push_back(std::string("nul\0inside", 10));
  const std::string list = tcl_list(items);
  EXPECT_EQ(tk_->call_int({"llength", list}), static_cast<long long>(items.size()));
  EXPECT_EQ(tk_->split_list(list), items);
  EXPECT_EQ(tk_->call_list({"lrange", list, 0, "end"}), items);
  EXPECT_THROW(tk_->split_list("{unbalanced"), TclError);
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(TkTest, FailedCallThrowsTclErrorWithItsMessage) {
  try {
    tk_->call({"no_such_command", "x"});
    FAIL() << "no error";
  } catch (const TclError& e) {
    EXPECT_NE(std::string(e.what()).find("no_such_command"), std::string::npos);
  }
  EXPECT_THROW(tk_->call_int({"set", "v", "abc"}), TclError);
  EXPECT_EQ(tk_->call({"set", "v", "after error"}), "after error");
}

TEST_F(TkTest, ExitIsGone) {
  EXPECT_THROW(tk_->call({"exit", 0}), TclError);
  EXPECT_EQ(tk_->call({"info", "commands", "exit"}), "");
  EXPECT_TRUE(tk_->root_alive());
}

TEST_F(TkTest, BindingFieldsArriveAsText) {
  const fs::path marker = dir_ / "FILE";
  tk_->call({"frame", ".f"});
  show(".f");
  std::vector<Args> got;
  tk_->bind(".f", "<<Msg>>", [&](const Args& a) { got.push_back(a); }, {"%d", "%W"});
  for (const std::string& s : hostile_texts(marker)) tk_->call({"event", "generate", ".f", "<<Msg>>", "-data", s});
  const auto texts = hostile_texts(marker);
  ASSERT_EQ(got.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(got[i], (Args{texts[i], ".f"}));
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_THROW(tk_->bind(".f", "<<Msg>>", [] {}, {"%d; exec touch x"}), std::invalid_argument);
}

TEST_F(TkTest, ThrowingCallbackIsLoggedAndTheLoopGoesOn) {
  tk_->call({"frame", ".f"});
  show(".f");
  tk_->bind(".f", "<<Boom>>", [](const Args&) { throw std::runtime_error("boom in binding"); });
  bool later = false;
  tk_->call({"event", "generate", ".f", "<<Boom>>"});
  tk_->after(0, [&] { later = true; });
  run_until([&] { return later; });

  const std::string text = log();
  EXPECT_EQ(text.rfind("\n--- ", 0), 0u) << text;
  EXPECT_NE(text.find("binding bind .f <<Boom>>"), std::string::npos) << text;
  EXPECT_NE(text.find("std::runtime_error: boom in binding\n"), std::string::npos) << text;

  // A throwing -command and a throwing timer go the same way.
  tk_->call({"button", ".b", "-command", tk_->command([] { throw std::logic_error("boom in command"); }, ".b")});
  tk_->call({".b", "invoke"});
  bool fired = false;
  tk_->after(0, [] { throw 7; });
  tk_->after(1, [&] { fired = true; });
  run_until([&] { return fired; });
  EXPECT_NE(log().find("std::logic_error: boom in command"), std::string::npos);
  EXPECT_NE(log().find("unknown exception"), std::string::npos);
  EXPECT_TRUE(tk_->root_alive());
}

TEST_F(TkTest, BackgroundErrorReachesTheSink) {
  tk_->call({"after", 0, "error {tcl went wrong}"});
  tk_->update();
  const std::string text = log();
  EXPECT_NE(text.find("Tcl background error"), std::string::npos) << text;
  EXPECT_NE(text.find("TclError: tcl went wrong\n"), std::string::npos) << text;
  EXPECT_NE(text.find("while executing"), std::string::npos) << text;  // Tcl's own trace
}

TEST_F(TkTest, SinkThatThrowsDoesNotStopTheLoop) {
  int calls = 0;
  tk_->set_error_sink([&](const std::string&) {
    ++calls;
    throw std::runtime_error("disk full");
  });
  bool fired = false;
  tk_->after(0, [] { throw std::runtime_error("x"); });
  tk_->after(1, [&] { fired = true; });
  run_until([&] { return fired; });
  EXPECT_EQ(calls, 1);
}

// Xlib's default handler would end the process at the first of these.
TEST_F(TkTest, XProtocolErrorsOnTksDisplayAreLoggedAndTheProgramGoesOn) {
  Display* d = tk_->x_display();
  ASSERT_NE(d, nullptr);
  const Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(d, gone);
  XSync(d, False);
  ASSERT_EQ(log(), "");

  XMapWindow(d, gone);  // the error comes back with the next round trip
  XSync(d, False);
  std::string text = log();
  EXPECT_EQ(text.rfind("\n--- ", 0), 0u) << text;
  EXPECT_NE(text.find("X error on Tk's display\nXError: BadWindow"), std::string::npos) << text;
  char resource[32];
  std::snprintf(resource, sizeof resource, "resource 0x%lx", static_cast<unsigned long>(gone));
  EXPECT_NE(text.find(resource), std::string::npos) << text;

  XWindowAttributes attributes;
  EXPECT_EQ(XGetWindowAttributes(d, gone, &attributes), 0) << "a failed round trip reports failure";
  EXPECT_GT(log().size(), text.size()) << "and is logged too";

  EXPECT_EQ(tk_->call({"expr", "6 * 7"}), "42");
  tk_->call({"frame", ".after_errors"});
  show(".after_errors");
  EXPECT_TRUE(tk_->root_alive());
}

// Once each such loss left an X error in the log: Tk unmaps the toplevel it was told went away.
TEST_F(TkTest, AToplevelThatAnotherClientDestroysGoesWithoutAnError) {
  tk_->call({"toplevel", ".gone"});
  tk_->call({"wm", "geometry", ".gone", "40x30+10+10"});
  run_until([&] { return tk_->call({"winfo", "ismapped", ".gone"}) == "1"; });
  Display* other = XOpenDisplay(DisplayString(tk_->x_display()));
  ASSERT_NE(other, nullptr);
  Window root = 0, wrapper = 0, *children = nullptr;
  unsigned n = 0;
  ASSERT_TRUE(XQueryTree(other, static_cast<Window>(tk_->call_int({"winfo", "id", ".gone"})), &root, &wrapper,
                         &children, &n));
  if (children) XFree(children);
  XDestroyWindow(other, wrapper);
  XSync(other, False);
  XCloseDisplay(other);
  run_until([&] { return tk_->call({"winfo", "exists", ".gone"}) == "0"; });
  XSync(tk_->x_display(), False);  // the replies to what Tk sent meanwhile
  tk_->update();
  EXPECT_EQ(log(), "");
  EXPECT_TRUE(tk_->root_alive());
}

TEST_F(TkTest, CallbackResultsAndBreak) {
  const std::string cmd = tk_->command([](const Args& a) { return a.at(0) + "+" + a.at(1); });
  EXPECT_EQ(tk_->call({cmd, "[x]", "$y"}), "[x]+$y");

  tk_->call({"frame", ".f"});
  show(".f");
  int widget = 0, all = 0;
  tk_->bind("all", "<<Ping>>", [&] { ++all; });
  tk_->bind(".f", "<<Ping>>", [&] { ++widget; });
  tk_->call({"event", "generate", ".f", "<<Ping>>"});
  EXPECT_EQ(widget, 1);
  EXPECT_EQ(all, 1);
  // kBreak from a binding keeps the event from the later binding tags.
  tk_->bind(".f", "<<Ping>>", [&] {
    ++widget;
    return kBreak;
  });
  tk_->call({"event", "generate", ".f", "<<Ping>>"});
  EXPECT_EQ(widget, 2);
  EXPECT_EQ(all, 1);
  tk_->unbind("all", "<<Ping>>");
}

TEST_F(TkTest, CancelledTimerNeverFires) {
  int early = 0, late = 0;
  TimerHandle a = tk_->after(1, [&] { ++early; });
  TimerHandle b = tk_->after(20, [&] { ++late; });
  EXPECT_TRUE(a.pending());
  EXPECT_EQ(tk_->timer_count(), 2u);
  a.cancel();
  EXPECT_FALSE(a.pending());
  run_until([&] { return late == 1; });
  EXPECT_EQ(early, 0);
  EXPECT_FALSE(b.pending());
  b.cancel();  // after it fired
  a.cancel();  // twice
  EXPECT_EQ(tk_->timer_count(), 0u);

  // A timer that cancels itself while running, and a handle that outlives the Tk object.
  TimerHandle self;
  bool ran = false;
  self = tk_->after(0, [&] {
    self.cancel();
    ran = true;
  });
  run_until([&] { return ran; });
  TimerHandle orphan = tk_->after(100000, [] {});
  tk_.reset();
  EXPECT_FALSE(orphan.pending());
  orphan.cancel();
}

TEST_F(TkTest, IdleCallRunsAfterTheIdleWorkBeforeItAndCanBeCancelled) {
  std::vector<std::string> order;
  tk_->call({"after", "idle", tk_->command([&] { order.push_back("tcl idle"); })});
  TimerHandle kept = tk_->after_idle([&] { order.push_back("idle"); });
  TimerHandle dropped = tk_->after_idle([&] { order.push_back("cancelled"); });
  tk_->after(0, [&] { order.push_back("timer"); });
  EXPECT_TRUE(kept.pending());
  dropped.cancel();
  EXPECT_FALSE(dropped.pending());
  run_until([&] { return order.size() >= 3; });
  tk_->update();
  // Timers come before idle work; idle work runs in the order it was asked for.
  EXPECT_EQ(order, (std::vector<std::string>{"timer", "tcl idle", "idle"}));
  EXPECT_FALSE(kept.pending());
  EXPECT_EQ(tk_->timer_count(), 0u);
  // One left waiting when the Tk object ends never runs.
  bool ran = false;
  TimerHandle orphan = tk_->after_idle([&] { ran = true; });
  tk_.reset();
  EXPECT_FALSE(ran);
  EXPECT_FALSE(orphan.pending());
}

TEST_F(TkTest, DestroyedWidgetFreesItsCallbacks) {
  tk_->call({"text", ".keep"});
  tk_->bind(".keep", "<<Keep>>", [] {});
  const std::size_t base = tk_->callback_count();

  bool destroy_seen = false;
  tk_->call({"frame", ".f"});
  tk_->call({"button", ".f.b", "-command", tk_->command([] {}, ".f.b")});
  tk_->call({"text", ".f.t"});
  tk_->bind(".f", "<Destroy>", [&](const Args& a) {
    if (a.at(0) == ".f") destroy_seen = true;
  }, {"%W"});
  tk_->tag_bind(".f.t", "m1", "<Button-1>", [] {});
  tk_->tag_bind(".f.t", "m2", "<Button-1>", [] {});
  tk_->call({"canvas", ".f.c"});
  tk_->item_bind(".f.c", "all", "<Enter>", [] {});
  EXPECT_EQ(tk_->callback_count(), base + 5);

  // Binding the same slot again replaces the old callback instead of adding one.
  for (int i = 0; i < 3; ++i) tk_->tag_bind(".f.t", "m1", "<Button-1>", [] {});
  tk_->bind(".f", "<Destroy>", [&](const Args& a) {
    if (a.at(0) == ".f") destroy_seen = true;
  }, {"%W"});
  EXPECT_EQ(tk_->callback_count(), base + 5);
  tk_->tag_delete(".f.t", {"m2"});
  EXPECT_EQ(tk_->callback_count(), base + 4);

  tk_->call({"destroy", ".f"});
  tk_->update();
  EXPECT_TRUE(destroy_seen);  // the widget's own <Destroy> binding still ran
  EXPECT_EQ(tk_->callback_count(), base);
  EXPECT_EQ(log(), "");

  // The same path made again gets fresh callbacks that live.
  tk_->call({"frame", ".f"});
  bool hit = false;
  tk_->bind(".f", "<<Hit>>", [&] { hit = true; });
  show(".f");
  tk_->call({"event", "generate", ".f", "<<Hit>>"});
  EXPECT_TRUE(hit);
}

TEST_F(TkTest, CallbackMayDestroyItsOwnWidget) {
  const std::size_t base = tk_->callback_count();
  bool after_destroy = false;
  tk_->call({"button", ".b", "-command", tk_->command([&] {
    tk_->call({"destroy", ".b"});
    tk_->update();
    after_destroy = true;  // the callback object is still alive here
  }, ".b")});
  tk_->call({".b", "invoke"});
  tk_->update();
  EXPECT_TRUE(after_destroy);
  EXPECT_EQ(tk_->callback_count(), base);
  EXPECT_EQ(log(), "");
}

TEST_F(TkTest, ForgetFreesACommand) {
  const std::size_t base = tk_->callback_count();
  const std::string cmd = tk_->command([] {});
  EXPECT_EQ(tk_->callback_count(), base + 1);
  tk_->forget(cmd);
  tk_->forget(cmd);
  EXPECT_EQ(tk_->callback_count(), base);
  EXPECT_THROW(tk_->call({cmd}), TclError);
  // A binding Tk refuses leaves nothing registered.
  EXPECT_THROW(tk_->bind(".nowhere", "<Button-1>", [] {}), TclError);
  EXPECT_EQ(tk_->callback_count(), base);
}

TEST_F(TkTest, MainloopEndsWithTheRootWindow) {
  EXPECT_TRUE(ring_bell());
  tk_->after(0, [&] { tk_->quit(); });
  tk_->mainloop();
  EXPECT_FALSE(tk_->root_alive());
  EXPECT_FALSE(ring_bell());
  EXPECT_EQ(tk_->x_display(), nullptr);
  tk_->quit();  // nothing left to destroy
}

// Tk does not notice when another X client destroys its root window; drawing into the dead
// windows failed on every timer from then on.
TEST_F(TkTest, RootDestroyedByAnotherClientRunsTheHandlerOnceAndEndsTheLoop) {
  tk_.reset();
  for (const bool wrapper : {false, true}) {
    SCOPED_TRACE(wrapper ? "the wrapper destroyed" : "the root's own window destroyed");
    TkOptions o;
    o.error_sink = [log = log_](const std::string& trace) { append_error_log(log, trace); };
    Tk tk(std::move(o));
    int lost = 0;
    tk.set_root_lost_handler([&] {
      ++lost;
      EXPECT_EQ(tk.call({"winfo", "exists", ".l"}), "1") << "the widgets are still there to read";
    });
    tk.call({"pack", tk.call({"label", ".l", "-text", "hello"})});
    tk.update();
    const Window own = std::stoul(tk.call({"winfo", "id", "."}), nullptr, 0);
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    ASSERT_TRUE(XQueryTree(other, own, &root, &parent, &children, &n));
    if (children) XFree(children);
    XDestroyWindow(other, wrapper ? parent : own);
    XCloseDisplay(other);
    // A timer that keeps drawing, as the program's poll does.
    std::function<void()> redraw = [&] {
      if (!tk.root_alive()) return;
      tk.call({".l", "configure", "-text", "again"});
      tk.after(5, redraw);
    };
    tk.after(5, redraw);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (tk.root_alive() && std::chrono::steady_clock::now() < end) tk.do_one_event(true);
    EXPECT_FALSE(tk.root_alive()) << "the loss went unnoticed for 10 s";
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(log(), "") << "no X error of the dead windows is logged";
  }
}

TEST_F(TkTest, RootDestroyedByTheProgramIsNoLoss) {
  int lost = 0;
  tk_->set_root_lost_handler([&] { ++lost; });
  tk_->call({"label", ".l"});
  show(".l");
  tk_->after(0, [&] { tk_->quit(); });
  tk_->mainloop();
  EXPECT_EQ(lost, 0);
}

TEST_F(TkTest, ClassNameOfTheRootWindow) {
  TkOptions o;
  o.class_name = "QuillmotChat.App";
  Tk other(std::move(o));
  EXPECT_EQ(other.call({"winfo", "class", "."}), "QuillmotChat.App");
}

}  // namespace
}  // namespace qm
