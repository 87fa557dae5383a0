// test-labels: gui
// The back windows made, placed and stacked by Tk and the platform layer on a real X server of
// the test's own: on the fake platform for what is asked of the system, on the real one with
// xcompmgr for what the screen shows, where clicks go and what layers.log says.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/timers.h"
#include "base/clock.h"
#include "base/pytext.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "platform/x11/x11_platform.h"
#include "platform/x11/x11_window.h"
#include "support/fake_time.h"
#include "support/private_x_suite.h"
#include "support/temp_dir.h"
#include "tk/tk.h"
#include "ui/appearance/back_windows.h"
#include "ui/window/main_window.h"

namespace qm {
namespace {

using namespace std::chrono_literals;
using R = Region;

constexpr LayerSupport kFull{true, true};
// Same colour as the "#010203" backgrounds in build_main. The screen test passes it to
// cut_key_holes, so the frames become holes; changing one value without the other leaves nothing
// to cut.
constexpr std::uint32_t kKey = 0x010203;

// The parsed colour is dereferenced unchecked, so color must be a valid hex colour. op is a
// percentage: 60 ends up as a window alpha of 0.6, while 0 and 100 yield no back window at all.
Look look(const char* color, int op) { return Look{color, *hex_color_rgb(color), op}; }
// The panel look is used twice, for the head and the foot, with the feed's between them. That is
// why the tests expect the first and third window to share a colour and an alpha.
RegionLooks looks(Look panel, Look feed) { return {panel, feed, panel}; }

// The main window's regions on the screen (see build_main).
const ScreenRect kHead{100, 100, 480, 26}, kFeed{100, 126, 480, 304}, kFoot{100, 430, 480, 70};

// Compares red, green and blue separately, so a rounding difference in one channel cannot carry
// into the next: 0x80007f and 0x7f0080 differ by 1 in two channels and match. The last check
// rejects a value with bits above the low 24, which the loop does not look at.
bool near(unsigned long rgb, unsigned long want, int slack = 2) {
  for (int shift : {16, 8, 0}) {
    const int a = static_cast<int>((rgb >> shift) & 0xff), b = static_cast<int>((want >> shift) & 0xff);
    if (a - b > slack || b - a > slack) return false;
  }
  return rgb <= 0xffffff;
}

// Fixture that mixes real and simulated parts: Tk and the X server are real and need polling with
// settle(), while the timers of the back windows run on now_ and fire only inside pass(). The
// hooks record what they receive in the vectors below, which the tests then compare.
class BackWindowsTest : public test::PrivateXSuite {
 protected:
  // The server has to be up before Tk connects to it, and the main window has to be on screen
  // before a test makes back windows that follow it.
  void SetUp() override {
    PrivateXSuite::SetUp();
    tk_ = std::make_unique<Tk>();
    build_main();
  }
  // Reverse order of creation: the back windows work through *tk_, and Tk needs the server's
  // display until it is gone.
  void TearDown() override {
    backs_.reset();
    tk_.reset();
    PrivateXSuite::TearDown();
  }

  // The main window, 480x400 at (100, 100) without frame, its background the colour key: the head
  // (26 high), the feed (a tab bar of 24 and the chat view's body) and the foot (reply area of 50
  // and the status line of 20 at the bottom).
  void build_main() {
    Tk& tk = *tk_;
    // With override-redirect no window manager frames or moves the window, so the coordinates
    // asked for are the ones on the screen and the tests can compare exact rectangles.
    tk.call({"wm", "overrideredirect", ".", true});
    tk.call({"wm", "geometry", ".", "480x400+100+100"});
    tk.call({".", "configure", "-background", "#010203"});
    auto frame = [&](const char* path, int height, const char* side) {
      tk.call({"frame", path, "-background", "#010203", "-height", height});
      tk.call({"pack", path, "-side", side, "-fill", "x"});
    };
    frame(".head", 26, "top");
    // Packing order decides the position: .status takes the bottom edge first and .rep then lies
    // above it. Together they are 20 + 50 = 70 high, the height of kFoot.
    frame(".status", 20, "bottom");
    frame(".rep", 50, "bottom");
    frame(".tabbar", 24, "top");
    // No height of its own: it takes what the other frames leave, 400 - 26 - 24 - 50 - 20 = 280.
    // With the tab bar the feed is 24 + 280 = 304 high and starts at 100 + 26 = 126, as in kFeed.
    tk.call({"frame", ".body", "-background", "#010203"});
    tk.call({"pack", ".body", "-side", "top", "-fill", "both", "-expand", true});
    // White is not the key colour, so the labels stay opaque when the holes are cut. They are
    // placed, not packed, because a packed child would shrink its frame to its own size and shift
    // the regions.
    tk.call({"label", ".head.title", "-text", "Title", "-bg", "white", "-fg", "black"});
    tk.call({"place", ".head.title", "-x", 4, "-y", 2});
    tk.call({"label", ".body.word", "-text", "Hello", "-bg", "white", "-fg", "black"});
    tk.call({"place", ".body.word", "-x", 20, "-y", 20});
    tk.update();
    ASSERT_TRUE(settle([&] { return tk.call({"winfo", "viewable", "."}) == "1"; }));
  }

  // The hooks capture the fixture and read its state when they are called, so a test can set
  // hidden_ or unpack a frame after make() and the back windows see it at their next query.
  BackWindowHooks hooks() {
    BackWindowHooks h;
    // Asks Tk anew on each call. Several widgets form one region: the feed is the tab bar plus the
    // body, and everything that is neither head nor feed counts as the foot.
    h.region_areas = [this](Region r) {
      switch (r) {
        case R::head: return mapped_areas(*tk_, {".head"});
        case R::feed: return mapped_areas(*tk_, {".tabbar", ".body"});
        default: return mapped_areas(*tk_, {".rep", ".status"});
      }
    };
    h.overlay_hidden = [this] { return hidden_; };
    h.exclude_capture = [] { return true; };
    h.log_error = [this](const std::string& trace) { errors_.push_back(trace); };
    // "break" is Tk's word for ending the handling of an event, so this hook answers as a binding
    // script would.
    h.input.wheel = [this](long long delta) {
      wheels_.push_back(delta);
      return std::string("break");
    };
    h.input.click = [this](int x, int y) { clicks_.push_back({x, y}); };
    h.input.drag_start = [this](int x, int y) { drags_.push_back("start " + std::to_string(x) + "," + std::to_string(y)); };
    h.input.drag_move = [this](int x, int y) { drags_.push_back("move " + std::to_string(x) + "," + std::to_string(y)); };
    h.input.drag_end = [this] { drags_.push_back("end"); };
    h.layers_log = dir_ / "layers.log";
    h.clock = &log_clock_;
    return h;
  }

  // Back windows on platform p, with timers run by hand.
  BackWindows& make(Platform& p) {
    // Delays count from now_ in seconds: 250 ms asked for at now_ = 0.05 fall due at 0.3. The
    // returned handle holds the timers only weakly, so it does not keep them alive.
    Scheduler after = [this](int ms, std::function<void()> fn, const std::string&) {
      return AppTimer(std::weak_ptr<ManualTimers>(timers_), timers_->add(now_ + ms / 1000.0, std::move(fn)));
    };
    backs_ = std::make_unique<BackWindows>(*tk_, p, after, hooks());
    return *backs_;
  }
  // Lets ms milliseconds pass: due timers run, Tk handles its events.
  void pass(int ms) {
    // Moves now_ forward to the end time, with Tk updated along the way so that timers and window
    // events interleave. The update afterwards handles what the last timers caused.
    test::run_fake_time(
        *timers_, [this] { return now_; }, [this](double t) { now_ = t; }, now_ + ms / 1000.0,
        [this] { tk_->update(); });
    tk_->update();
  }
  bool settle(const std::function<bool()>& cond) { return PrivateXSuite::settle(*tk_, cond); }
  // Polls because the server and the compositor paint some time after the call that caused the
  // change; a single read could still see the old picture.
  bool shows(int x, int y, unsigned long rgb, int slack = 2) {
    return settle([&] { return near(x_->pixel(x, y), rgb, slack); });
  }

  std::string path(BackId id) { return backs_->path_of(id); }
  std::string geometry(const std::string& p) { return tk_->call({"wm", "geometry", p}); }
  std::string wm_state(const std::string& p) { return tk_->call({"wm", "state", p}); }
  // Builds the form in which "wm geometry" answers: {150, 146, 480, 304} gives "480x304+150+146".
  // ScreenRect lists left and top first, Tk lists the size first.
  static std::string geometry_of(const ScreenRect& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.left) + "+" +
           std::to_string(r.top);
  }
  std::vector<std::string> calls_with(const FakePlatform& p, const std::string& prefix) {
    std::vector<std::string> out;
    // rfind with position 0 tests for a prefix. The calls keep their order, which the stacking
    // checks rely on.
    for (const auto& c : p.calls())
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
  // Back windows for both looks translucent (panel 60 %, feed 40 %), set up and placed; their
  // paths, head, feed and foot.
  std::vector<std::string> start_translucent(Platform& p) {
    // Ids count from 1 in a new BackWindows and go head, feed, foot, so the paths returned below
    // belong to ids 1 to 3. This holds only because make() has just replaced the object.
    make(p)._update_backs(looks(look("#203040", 60), look("#405060", 40)), kFull);
    pass(50);
    return {path(1), path(2), path(3)};
  }

  std::unique_ptr<Tk> tk_;
  std::unique_ptr<BackWindows> backs_;
  // Shared because the AppTimer handles refer to it through a weak_ptr.
  std::shared_ptr<ManualTimers> timers_ = std::make_shared<ManualTimers>();
  double now_ = 0;
  // 1,700,000,000.25 seconds after the epoch is 2023-11-14 22:13:20.25 UTC, the time stamp the
  // layer log test expects in each block.
  FakeClock log_clock_{1'700'000'000.25};
  test::TempDir dir_;
  bool hidden_ = false;
  std::vector<std::string> errors_;
  std::vector<long long> wheels_;
  std::vector<std::pair<int, int>> clicks_;
  std::vector<std::string> drags_;
};

TEST_F(BackWindowsTest, MadeOffScreenThenSetUpPlacedAndStackedBelowTheMainWindow) {
  FakePlatform p;
  BackWindows& backs = make(p);
  backs._update_backs(looks(look("#203040", 60), look("#405060", 40)), kFull);
  // Runs Tk's idle work but no timer, as now_ stands still. The windows therefore exist with their
  // colours but have not been set up, which is the state checked next.
  tk_->update();
  ASSERT_EQ(backs.plan().backs().size(), 3u);
  const std::vector<std::string> paths{path(1), path(2), path(3)};
  const char* colors[] = {"#203040", "#405060", "#203040"};
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    EXPECT_EQ(tk_->call({"winfo", "toplevel", paths[i]}), paths[i]);
    EXPECT_EQ(tk_->call({"wm", "overrideredirect", paths[i]}), "1");
    EXPECT_EQ(geometry(paths[i]), "1x1+-32000+-32000");
    EXPECT_EQ(tk_->call({paths[i], "cget", "-background"}), colors[i]);
  }
  EXPECT_TRUE(calls_with(p, "stack_below").empty()) << "nothing is placed before the set-up";

  pass(50);
  EXPECT_EQ(geometry(paths[0]), geometry_of(kHead));
  EXPECT_EQ(geometry(paths[1]), geometry_of(kFeed));
  EXPECT_EQ(geometry(paths[2]), geometry_of(kFoot));
  const char* alphas[] = {"0.6", "0.4", "0.6"};
  for (std::size_t i = 0; i < paths.size(); ++i)
    EXPECT_EQ(tk_->call({"wm", "attributes", paths[i], "-alpha"}), alphas[i]);
  EXPECT_EQ(calls_with(p, "stack_below"),
            (std::vector<std::string>{"stack_below " + paths[0] + " .", "stack_below " + paths[1] + " .",
                                      "stack_below " + paths[2] + " ."}));
  EXPECT_EQ(calls_with(p, "exclude_from_capture").size(), 3u) << "asked, and not offered on X11";
  EXPECT_TRUE(errors_.empty());

  // The ticks: nothing moved, so only every fourth one stacks them again.
  for (int tick = 1; tick <= 8; ++tick) {
    SCOPED_TRACE(tick);
    pass(250);
    // Integer division gives the steps: ticks 1 to 3 stay at the 3 calls of the set-up, tick 4
    // brings them to 6 and tick 8 to 9, one call per window each time.
    EXPECT_EQ(calls_with(p, "stack_below").size(), 3u + 3u * static_cast<std::size_t>(tick / 4));
  }
  EXPECT_EQ(backs.plan().ticks(), 8);
  EXPECT_EQ(geometry(paths[1]), geometry_of(kFeed));

  // Dragged: the sync of the main window's <Configure> moves them at once.
  tk_->call({"wm", "geometry", ".", "+150+120"});
  // Tk must take in the new position before the sync reads the regions. The sync is called by hand
  // here, without waiting for a tick.
  tk_->update();
  backs._sync_backs();
  tk_->update();
  // The main window moved by (50, 20), so the feed goes from (100, 126) to (150, 146) and keeps
  // its size.
  EXPECT_EQ(geometry(paths[1]), geometry_of({150, 146, 480, 304}));
  EXPECT_EQ(geometry(paths[0]), geometry_of({150, 120, 480, 26}));
}

TEST_F(BackWindowsTest, HiddenWhileTheirRegionIsNotVisibleShownAgainAtTheNextSync) {
  FakePlatform p;
  const auto paths = start_translucent(p);
  const std::string &head = paths[0], &feed = paths[1], &foot = paths[2];
  BackWindows& backs = *backs_;

  // Collapsed to the head.
  tk_->call({"pack", "forget", ".tabbar", ".body", ".rep", ".status"});
  // The unpacked frames are unmapped only when Tk handles its idle work; a sync before that would
  // still find the old areas. The head stays packed and so keeps its back window.
  tk_->update();
  backs._sync_backs();
  tk_->update();
  EXPECT_EQ(wm_state(head), "normal");
  EXPECT_EQ(wm_state(feed), "withdrawn");
  EXPECT_EQ(wm_state(foot), "withdrawn");
  // Same packing order as in build_main, with .head still first, so the regions return to exactly
  // kFeed and kFoot.
  tk_->call({"pack", ".status", "-side", "bottom", "-fill", "x"});
  tk_->call({"pack", ".rep", "-side", "bottom", "-fill", "x"});
  tk_->call({"pack", ".tabbar", "-side", "top", "-fill", "x"});
  tk_->call({"pack", ".body", "-side", "top", "-fill", "both", "-expand", true});
  tk_->update();
  backs._sync_backs();
  tk_->update();
  EXPECT_EQ(wm_state(feed), "normal");
  EXPECT_EQ(geometry(feed), geometry_of(kFeed));
  EXPECT_EQ(geometry(foot), geometry_of(kFoot));

  // The main window withdrawn: all hidden; back on screen, the next tick shows them.
  tk_->call({"wm", "withdraw", "."});
  tk_->update();
  backs._sync_backs();
  tk_->update();
  for (const auto& w : {head, feed, foot}) EXPECT_EQ(wm_state(w), "withdrawn") << w;
  tk_->call({"wm", "deiconify", "."});
  ASSERT_TRUE(settle([&] { return tk_->call({"winfo", "viewable", "."}) == "1"; }));
  // No sync is called this time: one tick of 250 ms has to bring the windows back by itself.
  pass(250);
  for (const auto& w : {head, feed, foot}) EXPECT_EQ(wm_state(w), "normal") << w;
  EXPECT_EQ(geometry(head), geometry_of(kHead));
}

TEST_F(BackWindowsTest, ASliderDraggedAcrossZeroAndHundredLeavesNoSetUpOfAGoneWindow) {
  // The real platform: a set-up that reached a destroyed window would fail and be logged.
  auto p = make_x11_platform();
  BackWindows& backs = make(*p);
  // Traced: 50 makes feed window 1, 100 removes it, 30 makes 2, 0 removes it, 70 makes 3, 100
  // removes it, 20 makes 4, 0 removes it and 45 makes 5. The panel stays at 100, so head and foot
  // have no window throughout.
  for (int op : {50, 100, 30, 0, 70, 100, 20, 0, 45}) {
    backs._update_backs(looks(look("#203040", 100), look("#405060", op)), kFull);
    // Short enough that the set-up of each window is still pending when the next value takes the
    // window away. A longer wait would set up the earlier windows too and add blocks to the log.
    pass(10);
  }
  ASSERT_EQ(backs.plan().backs().size(), 1u);
  const BackId last = backs.plan().backs().front().id;
  EXPECT_EQ(last, 5u) << "one new window per change into 1..99";
  pass(50);
  // GoogleTest evaluates the streamed message only when the check fails, so front() is not called
  // on an empty vector.
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_TRUE(backs.plan().backs().front().set_up);
  EXPECT_EQ(geometry(path(last)), geometry_of(kFeed));
  // One set-up, one block in the layer log.
  const std::string log = test::read_file(dir_ / "layers.log");
  // Two lines make one block: the time stamp with the main window, then the row of the feed. A
  // set-up of any earlier window would have added more.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  EXPECT_NE(log.find("feed: hwnd="), std::string::npos) << log;
  EXPECT_NE(log.find(" op=0.45\n"), std::string::npos) << log;
  for (BackId gone = 1; gone < last; ++gone)
    EXPECT_EQ(tk_->call({"winfo", "exists", ".qmback_feed" + std::to_string(gone)}), "0");
}

// Once a back window that another client destroyed was never made again: its region stayed a
// bare hole.
TEST_F(BackWindowsTest, AWindowDestroyedByAnotherClientIsMadeAgainAtTheNextSync) {
  FakePlatform p;
  BackWindows& backs = make(p);
  backs._update_backs(looks(look("#203040", 100), look("#405060", 40)), kFull);
  auto destroy_from_outside = [&](const std::string& w) {
    tk_->update();  // Tk makes a toplevel's X windows when it maps it, at idle
    // On X11 Tk puts each toplevel inside a wrapper window. Destroying the wrapper takes the
    // toplevel with it, and Tk hears of it only through the server's events.
    const auto wrapper = x11::wrapper_window(*tk_, w);
    ASSERT_TRUE(wrapper);
    XDestroyWindow(x_->probe(), *wrapper);
    // Makes sure the server has carried out the request before Tk is polled for its effect, since
    // Xlib otherwise may keep it in its buffer.
    XSync(x_->probe(), False);
    ASSERT_TRUE(settle([&] { return tk_->call({"winfo", "exists", w}) == "0"; })) << w;
  };
  const std::string first = path(1);
  destroy_from_outside(first);  // before its set-up
  // Long enough for the lost window's set-up to have come due as well, so the check on
  // window_handle below shows that it was dropped and not merely still waiting.
  pass(250);                    // the tick
  ASSERT_EQ(backs.plan().backs().size(), 1u);
  const BackId second = backs.plan().backs().front().id;
  EXPECT_EQ(second, 2u);
  pass(50);
  EXPECT_EQ(geometry(path(second)), geometry_of(kFeed));
  EXPECT_EQ(tk_->call({"wm", "attributes", path(second), "-alpha"}), "0.4");
  EXPECT_TRUE(calls_with(p, "window_handle " + first).empty()) << "the lost window's set-up never ran";

  destroy_from_outside(path(second));  // after its set-up
  backs._sync_backs();                 // the next sync, here a <Configure> of the main window
  ASSERT_EQ(backs.plan().backs().size(), 1u);
  const BackId third = backs.plan().backs().front().id;
  EXPECT_EQ(third, 3u);
  pass(50);
  EXPECT_EQ(geometry(path(third)), geometry_of(kFeed));
  EXPECT_EQ(tk_->call({"wm", "state", path(third)}), "normal");
  // Losing the only back window twice must not stop the ticks, as they are what notices the next
  // loss when nothing calls a sync.
  EXPECT_TRUE(backs.plan().ticking());
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(BackWindowsTest, WhileTheOverlayIsHiddenNewWindowsAreInvisibleAndLetClicksThrough) {
  FakePlatform p;
  BackWindows& backs = make(p);
  hidden_ = true;
  // Called before any back window exists: the setting has to be remembered and applied at the
  // set-up, which is why exactly one "on" call is expected afterwards.
  EXPECT_TRUE(backs.set_click_through(true));
  backs._update_backs(looks(look("#203040", 100), look("#405060", 40)), kFull);
  pass(50);
  const std::string feed = path(1);
  EXPECT_EQ(tk_->call({"wm", "attributes", feed, "-alpha"}), "0.0");
  EXPECT_EQ(calls_with(p, "set_click_through"), (std::vector<std::string>{"set_click_through " + feed + " on"}));
  hidden_ = false;
  // The argument says whether the overlay is hidden: false restores the look's 0.4, true sets the
  // window to 0.0.
  backs.set_overlay_alpha(false);
  EXPECT_TRUE(backs.set_click_through(false));
  EXPECT_EQ(tk_->call({"wm", "attributes", feed, "-alpha"}), "0.4");
  backs.set_overlay_alpha(true);
  EXPECT_EQ(tk_->call({"wm", "attributes", feed, "-alpha"}), "0.0");
  // The plan keeps the opacity of the look while the window itself is at 0.0, so showing the
  // overlay again has a value to return to.
  EXPECT_EQ(backs.plan().backs().front().op, 0.4);
  EXPECT_EQ(calls_with(p, "set_click_through").back(), "set_click_through " + feed + " off");
}

TEST_F(BackWindowsTest, WheelClickAndDragOnTheBackWindowsReachTheirHandlers) {
  FakePlatform p;
  const auto paths = start_translucent(p);
  const std::string &head = paths[0], &feed = paths[1], &foot = paths[2];
  auto event = [&](const std::string& w, const char* ev, std::vector<Arg> extra = {}) {
    // The window coordinates (5, 6) and the screen coordinates (205, 306) differ on purpose: the
    // expected results show that click and drag handlers receive the position on the screen.
    Words words{"event", "generate", w, ev, "-x", 5, "-y", 6, "-rootx", 205, "-rooty", 306};
    for (auto& a : extra) words.push_back(a);
    tk_->call(words);
    tk_->update();
  };
  for (const auto& w : {head, feed, foot}) {
    event(w, "<Button-4>");
    event(w, "<Button-5>");
    event(w, "<MouseWheel>", {"-delta", -240});
  }
  // Three events for each of three windows: button 4 counts as +120, button 5 as -120, and the
  // delta of a wheel event arrives unchanged.
  EXPECT_EQ(wheels_, (std::vector<long long>{120, -120, -240, 120, -120, -240, 120, -120, -240}));
  event(feed, "<Button-1>");
  event(foot, "<Button-1>");
  EXPECT_EQ(clicks_, (std::vector<std::pair<int, int>>{{205, 306}})) << "only the feed's acts on a click";
  event(head, "<ButtonPress-1>");
  event(head, "<B1-Motion>");
  event(head, "<ButtonRelease-1>");
  EXPECT_EQ(drags_, (std::vector<std::string>{"start 205,306", "move 205,306", "end"}));
  // The press on the head started a drag and was not counted as a click as well.
  EXPECT_EQ(clicks_.size(), 1u);
}

TEST_F(BackWindowsTest, AClickOnTheFeedsBackWindowSelectsWhatTheChatViewWould) {
  Tk& tk = *tk_;
  tk.call({"text", ".body.t", "-width", 40, "-height", 10, "-font", "Helvetica 12", "-wrap", "word", "-padx", 4,
           "-pady", 2, "-borderwidth", 0, "-highlightthickness", 0});
  tk.call({"place", ".body.t", "-x", 0, "-y", 0});
  tk.call({".body.t", "insert", "end", "short line\n", "m1"});
  tk.call({".body.t", "insert", "end", "a longer line of words in the view\n", "m2 main"});
  tk.update();
  const int x0 = static_cast<int>(tk.call_int({"winfo", "rootx", ".body.t"}));
  const int y0 = static_cast<int>(tk.call_int({"winfo", "rooty", ".body.t"}));
  auto selected = [&](int x, int y) -> std::optional<long long> {
    // The probe takes screen coordinates, so the view's origin is added. The result is empty
    // either when the probe finds nothing or when the probed place belongs to no message.
    const auto probe = probe_back_click(tk, ".body.t", x0 + x, y0 + y);
    return probe ? back_click_message(*probe) : std::nullopt;
  };
  // bbox gives x, y, width and height inside the widget. Adding 2 to y and 1 to x gives a point
  // within the character and not on its edge.
  const auto first = tk.call_list({".body.t", "bbox", "1.2"});
  const int line_y = static_cast<int>(py_int(first[1]).value() + 2);
  const auto second = tk.call_list({".body.t", "bbox", "2.3"});
  const int line2_y = static_cast<int>(py_int(second[1]).value() + 2);
  EXPECT_EQ(selected(static_cast<int>(py_int(first[0]).value()) + 1, line_y), 1);
  // The line carries the tags m2 and main; the number comes from the first of them, the other must
  // not disturb it.
  EXPECT_EQ(selected(static_cast<int>(py_int(second[0]).value()) + 1, line2_y), 2);
  EXPECT_EQ(selected(300, line_y), 1) << "right of the short line";
  const int width = static_cast<int>(tk.call_int({"winfo", "width", ".body.t"}));
  // With a padding of 4 and no border the text area covers x from 4 to width - 5, so this is its
  // last column. The next check, at width - 2, is already in the padding.
  EXPECT_EQ(selected(width - 5, line_y), 1) << "at the right edge of the text area";
  EXPECT_EQ(selected(width - 2, line_y), std::nullopt) << "in the padding at the right";
  EXPECT_EQ(selected(30, 150), std::nullopt) << "below the last line";
  EXPECT_EQ(selected(1, line_y), std::nullopt) << "in the padding";
  EXPECT_EQ(probe_back_click(tk, ".body.t", x0 - 1, y0 + 5), std::nullopt) << "outside the view";
  EXPECT_EQ(probe_back_click(tk, ".body.t", x0 + 5, y0 + 1000), std::nullopt);
}

TEST_F(BackWindowsTest, OnTheScreenABackWindowTintsItsHoleAndLetsTheGameShowThrough) {
  ASSERT_TRUE(x_->start_compositor());
  Tk& tk = *tk_;
  tk.call({"toplevel", ".game", "-background", "red"});
  tk.call({"wm", "overrideredirect", ".game", true});
  tk.call({"wm", "geometry", ".game", "800x700+0+0"});
  int game_clicks = 0;
  tk.bind(".game", "<Button-1>", [&] { ++game_clicks; });
  tk.update();
  ASSERT_TRUE(settle([&] { return tk.call({"winfo", "viewable", ".game"}) == "1"; }));
  auto p = make_x11_platform();
  // .game was mapped after the main window and covers it, so the main window has to be raised
  // before its holes can show anything.
  ASSERT_TRUE(p->keep_on_top(tk, "."));
  ASSERT_TRUE(p->cut_key_holes(tk, ".", kKey));
  ASSERT_TRUE(shows(300, 300, 0xff0000)) << "a bare hole before the back windows";

  BackWindows& backs = make(*p);
  backs._update_backs(looks(look("#00ff00", 100), look("#0000ff", 50)), kFull);
  pass(50);
  tk.update();
  // Half of blue over red leaves about half of each channel, 0x80 and 0x7f; the slack of 2 in
  // shows() absorbs the compositor's rounding.
  EXPECT_TRUE(shows(300, 300, 0x80007f)) << "blue at 50 % over red";
  EXPECT_TRUE(shows(125, 175, 0xffffff)) << "the text stays opaque";
  EXPECT_TRUE(shows(300, 110, 0xff0000)) << "the head is a bare hole: opacity 100 has no back window";

  // A click in the feed's hole lands on its back window, unless it lets clicks through.
  click(300, 300);
  ASSERT_TRUE(settle([&] { return clicks_.size() == 1; }));
  EXPECT_EQ(clicks_.front(), (std::pair<int, int>{300, 300}));
  ASSERT_TRUE(backs.set_click_through(true));
  // The back window is still drawn here but no longer takes input, so the click goes to .game
  // below it and clicks_ stays at 1.
  click(310, 300);
  ASSERT_TRUE(settle([&] { return game_clicks == 1; }));
  ASSERT_TRUE(backs.set_click_through(false));
  click(320, 300);
  ASSERT_TRUE(settle([&] { return clicks_.size() == 2; }));
  EXPECT_EQ(game_clicks, 1);

  // Another window between them: the forced tick puts the back window right below again.
  tk.call({"toplevel", ".between", "-background", "yellow"});
  tk.call({"wm", "overrideredirect", ".between", true});
  tk.call({"wm", "geometry", ".between", "50x50+280+280"});
  tk.update();
  // Raises only the main window. The new window, mapped last, now lies between it and the back
  // window, the gap that the tick has to close.
  ASSERT_TRUE(p->keep_on_top(tk, "."));
  ASSERT_TRUE(shows(300, 300, 0xffff00)) << "over the back window, under the hole";
  // Four ticks of 250 ms include one that stacks unconditionally, whatever the count was before.
  // Nothing has moved, so the other ticks would leave the order as it is.
  pass(1000);
  EXPECT_TRUE(shows(300, 300, 0x808080)) << "blue at 50 % over the window between, no longer over the hole";
  tk.call({"destroy", ".between"});

  // Opacity 70: the same window, the new alpha at once.
  backs._update_backs(looks(look("#00ff00", 100), look("#0000ff", 70)), kFull);
  // No time passes here: a change within 1..99 must reach the existing window without a timer. The
  // result is 0.3 x 255 = 76 (0x4c) of red and 0.7 x 255 = 178 (0xb2) of blue.
  tk.update();
  EXPECT_TRUE(shows(300, 300, 0x4c00b2, 3)) << "blue at 70 % over red";
}

TEST_F(BackWindowsTest, AStartWithBothLooksTranslucentWritesThreeLayerBlocks) {
  ASSERT_TRUE(x_->start_compositor());
  auto p = make_x11_platform();
  start_translucent(*p);
  ASSERT_TRUE(errors_.empty());
  const auto handle = [&](const std::string& w) { return std::to_string(p->window_handle(*tk_, w).value()); };
  const std::string main = handle(".");
  // The rectangle is logged as left, top, right, bottom and not as a size: 100 + 480 = 580 and 100
  // + 26 = 126.
  const std::string head = "head: hwnd=" + handle(path(1)) + " visible=1 rect=(100,100,580,126) op=0.6\n";
  const std::string feed = "feed: hwnd=" + handle(path(2)) + " visible=1 rect=(100,126,580,430) op=0.4\n";
  const std::string foot = "foot: hwnd=" + handle(path(3)) + " visible=1 rect=(100,430,580,500) op=0.6\n";
  const std::string top = "--- 2023-11-14 22:13:20.250000  main=" + main + "\n";
  // Each set-up writes a block with all three regions, in the order head, feed, foot. Windows
  // whose set-up is still to come appear as "no hwnd", so the blocks fill up one row at a time.
  EXPECT_EQ(test::read_file(dir_ / "layers.log"), top + head + "feed: no hwnd\nfoot: no hwnd\n" +  //
                                                      top + head + feed + "foot: no hwnd\n" +  //
                                                      top + head + feed + foot);
}

}  // namespace
}  // namespace qm
