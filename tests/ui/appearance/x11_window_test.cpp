// test-labels: gui
// The overlay window styles on a real X server of the test's own, with openbox and xcompmgr.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/pytext.h"
#include "platform/platform.h"
#include "platform/x11/x11_platform.h"
#include "platform/x11/x11_window.h"
#include "support/private_x_suite.h"
#include "tk/tk.h"
#include "ui/appearance/frame_math.h"
#include "ui/appearance/frame_switch.h"
#include "ui/appearance/looks.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace qm {
namespace {

using namespace std::chrono_literals;

using test::parent_of;
using test::stack_index;

// Counts the rectangles of a window's input shape. A window that was given no shape reports one
// rectangle covering it, and an empty shape reports none. A null list leaves count at 0, so a
// query that fails reads like an empty shape.
int input_rectangles(Display* d, Window w) {
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(d, w, ShapeInput, &count, &ordering);
  if (rects) XFree(rects);
  return count;
}

// The result need not be a window: X also uses the values None and PointerRoot here, so callers
// compare it with known ids and pass it to no other request.
Window input_focus(Display* d) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  return focus;
}

class X11Window : public test::PrivateXSuite {
 protected:
  // Runs Tk's events for a while, for checks that something does not happen.
  void idle(Tk& tk, std::chrono::milliseconds span = 500ms) {
    // The predicate is false on every round, so the wait lasts for the whole span and its one
    // effect is to keep Tk's events running.
    test::wait_until([&] {
      tk.update();
      return false;
    }, span);
  }
  // The id of the toplevel's own window, which Tk places inside a wrapper window. The optional is
  // dereferenced unchecked, so the path must name an existing window.
  Window client(Tk& tk, const std::string& path) { return *x11::parse_window_id(tk.call({"winfo", "id", path})); }

  // GoogleTest builds a new fixture object for each test, so no platform state carries over from
  // one test to the next.
  std::shared_ptr<Platform> platform_ = make_x11_platform();
};

TEST(X11WindowId, ParsesTheTextsOfWinfoId) {
  EXPECT_EQ(x11::parse_window_id("0x00200003"), 0x200003u);
  EXPECT_EQ(x11::parse_window_id("0X1f"), 0x1fu);
  // The whole text has to be "0x" and hex digits. Leading blanks, a sign and trailing characters
  // are refused, though the C number functions would accept a part of such texts.
  for (const char* bad : {"", "0x", "200003", "0x12g", "0x12 ", " 0x12", "-0x1"})
    EXPECT_EQ(x11::parse_window_id(bad), std::nullopt) << bad;
}

TEST_F(X11Window, HandleIsTkWrapperAroundTheToplevelsOwnWindow) {
  ASSERT_TRUE(x_->start_window_manager());
  Tk tk;
  // Set before the first update, so the window is already without a frame when it is mapped and
  // openbox does not reparent it.
  tk.call({"wm", "overrideredirect", ".", true});
  tk.call({"wm", "geometry", ".", "300x200+10+10"});
  tk.call({"toplevel", ".framed"});
  tk.call({"wm", "geometry", ".framed", "300x200+400+10"});
  tk.update();
  Display* d = x_->probe();

  const auto handle = platform_->window_handle(tk, ".");
  ASSERT_TRUE(handle);
  EXPECT_NE(*handle, client(tk, "."));
  // The chain without a frame has two steps: the toplevel's own window lies in the wrapper, and
  // the wrapper lies directly in the root window.
  EXPECT_EQ(*handle, parent_of(d, client(tk, ".")));
  EXPECT_EQ(parent_of(d, *handle), DefaultRootWindow(d));  // no frame

  // Framed: still the wrapper, not openbox's frame around it.
  ASSERT_TRUE(settle(tk, [&] {
    // openbox adds its frame some time after the map request. Until then the wrapper's parent is
    // still the root window, so the test has to wait before it can tell wrapper and frame apart.
    const Window w = parent_of(d, client(tk, ".framed"));
    return w && parent_of(d, w) != DefaultRootWindow(d);
  }));
  EXPECT_EQ(platform_->window_handle(tk, ".framed"), parent_of(d, client(tk, ".framed")));

  // Tk wraps a new toplevel at the next idle round, also a withdrawn one.
  tk.call({"toplevel", ".later"});
  tk.call({"wm", "withdraw", ".later"});
  // No event round has run since the toplevel command, so there is no wrapper yet and no handle to
  // give. The same question after the update gets one.
  EXPECT_EQ(platform_->window_handle(tk, ".later"), std::nullopt);
  tk.update();
  EXPECT_EQ(platform_->window_handle(tk, ".later"), parent_of(d, client(tk, ".later")));
  EXPECT_EQ(platform_->window_handle(tk, ".nosuch"), std::nullopt);
  EXPECT_FALSE(platform_->exclude_from_capture(tk, ".")) << "X11 has no capture exclusion";
}

TEST_F(X11Window, ClickThroughLetsClicksReachTheWindowBelowAndOffTakesThemBack) {
  ASSERT_TRUE(x_->start_window_manager());
  Tk tk;
  int overlay_clicks = 0, game_clicks = 0;
  tk.call({"toplevel", ".game", "-background", "red"});
  tk.call({"wm", "geometry", ".game", "500x400+50+50"});
  tk.bind(".game", "<Button-1>", [&] { ++game_clicks; });
  tk.call({"wm", "overrideredirect", ".", true});
  tk.call({"wm", "geometry", ".", "200x150+150+150"});
  tk.call({"frame", ".f", "-background", "blue"});
  tk.call({"pack", ".f", "-fill", "both", "-expand", true});
  tk.bind(".", "<Button-1>", [&] { ++overlay_clicks; });
  tk.update();
  ASSERT_TRUE(settle(tk, [&] { return tk.call({"winfo", "ismapped", ".game"}) == "1"; }));
  // Both windows cover the points clicked below, so the overlay must be on top before the first
  // click says anything about it.
  ASSERT_TRUE(platform_->keep_on_top(tk, "."));

  // The overlay spans x 150 to 350 and y 150 to 300, inside the area of .game. At 220,220 only the
  // stacking and the input shape decide who gets the click.
  click(220, 220);
  ASSERT_TRUE(settle(tk, [&] { return overlay_clicks == 1; }));
  EXPECT_EQ(game_clicks, 0);

  ASSERT_TRUE(platform_->set_click_through(tk, ".", true));
  EXPECT_EQ(input_rectangles(x_->probe(), *platform_->window_handle(tk, ".")), 0);
  click(230, 220);
  ASSERT_TRUE(settle(tk, [&] { return game_clicks == 1; }));
  EXPECT_EQ(overlay_clicks, 1);

  // The empty input shape outlives a resize.
  tk.call({"wm", "geometry", ".", "260x180"});
  tk.update();
  click(240, 230);
  ASSERT_TRUE(settle(tk, [&] { return game_clicks == 2; }));

  ASSERT_TRUE(platform_->set_click_through(tk, ".", false));
  click(240, 220);
  ASSERT_TRUE(settle(tk, [&] { return overlay_clicks == 2; }));
  // The count did not move, so the click went to the overlay alone and not to both windows.
  EXPECT_EQ(game_clicks, 2);

  // Any toplevel: a back window takes the empty shape on its own wrapper.
  tk.call({"toplevel", ".back"});
  tk.call({"wm", "overrideredirect", ".back", true});
  tk.update();
  ASSERT_TRUE(platform_->set_click_through(tk, ".back", true));
  EXPECT_EQ(input_rectangles(x_->probe(), *platform_->window_handle(tk, ".back")), 0);
  // Two results in one: "." is back to one rectangle after click-through was turned off, and the
  // empty shape of .back did not touch it.
  EXPECT_EQ(input_rectangles(x_->probe(), *platform_->window_handle(tk, ".")), 1);

  EXPECT_FALSE(platform_->set_click_through(tk, ".nosuch", true));
}

TEST_F(X11Window, ClickThroughWorksOnAFramedWindowToo) {
  ASSERT_TRUE(x_->start_window_manager());
  Tk tk;
  int overlay_clicks = 0, game_clicks = 0;
  tk.call({"toplevel", ".game"});
  tk.call({"wm", "geometry", ".game", "500x400+50+50"});
  tk.bind(".game", "<Button-1>", [&] { ++game_clicks; });
  // No overrideredirect here, so openbox frames the overlay and a click has to get past the frame
  // as well as Tk's wrapper. "-topmost" takes the place of keep_on_top.
  tk.call({"wm", "geometry", ".", "200x150+150+150"});
  tk.call({"wm", "attributes", ".", "-topmost", true});
  tk.bind(".", "<Button-1>", [&] { ++overlay_clicks; });
  // The window manager maps framed windows in its own time. A click sent before both are mapped
  // could land on the bare root window.
  ASSERT_TRUE(settle(tk, [&] {
    return tk.call({"winfo", "ismapped", ".game"}) == "1" && tk.call({"winfo", "ismapped", "."}) == "1";
  }));
  click(220, 220);
  ASSERT_TRUE(settle(tk, [&] { return overlay_clicks == 1; }));
  ASSERT_TRUE(platform_->set_click_through(tk, ".", true));
  click(230, 230);
  ASSERT_TRUE(settle(tk, [&] { return game_clicks == 1; }));
  ASSERT_TRUE(platform_->set_click_through(tk, ".", false));
  click(220, 220);
  ASSERT_TRUE(settle(tk, [&] { return overlay_clicks == 2; }));
  EXPECT_EQ(game_clicks, 1);
}

TEST_F(X11Window, WindowsWithoutFrameOrWithNoActivateNeverTakeTheFocus) {
  ASSERT_TRUE(x_->start_window_manager());
  Display* d = x_->probe();
  Tk tk;
  // Hides the root window, so that .game is the only window openbox can focus at first.
  tk.call({"wm", "withdraw", "."});
  // The focus may rest on the toplevel's own window or on the wrapper around it. Either one means
  // that the toplevel has it.
  auto focused = [&](const std::string& path) {
    const Window f = input_focus(d);
    const Window c = client(tk, path);
    return f == c || f == parent_of(d, c);
  };

  tk.call({"toplevel", ".game"});
  tk.call({"wm", "geometry", ".game", "300x200+20+20"});
  ASSERT_TRUE(settle(tk, [&] { return focused(".game"); })) << "openbox focuses a new framed window";

  tk.call({"wm", "overrideredirect", ".", true});
  tk.call({"wm", "geometry", ".", "200x100+400+20"});
  ASSERT_TRUE(platform_->set_no_activate(tk, ".", true));  // nothing to change without a frame
  tk.call({"wm", "deiconify", "."});
  tk.call({"toplevel", ".quiet"});
  tk.call({"wm", "geometry", ".quiet", "200x100+400+300"});
  // Set before the window's first update, so the hint is in place when openbox decides whether to
  // focus the new window.
  ASSERT_TRUE(platform_->set_no_activate(tk, ".quiet", true));
  ASSERT_TRUE(settle(tk, [&] {
    return tk.call({"winfo", "ismapped", "."}) == "1" && tk.call({"winfo", "ismapped", ".quiet"}) == "1";
  }));
  // A wrongly given focus would arrive some time after the mapping, so a check made at once could
  // pass too early.
  idle(tk);
  EXPECT_TRUE(focused(".game"));

  // Xlib returns null when the window has no hints at all and otherwise memory that the caller
  // frees. The assertion guards the reads below.
  XWMHints* hints = XGetWMHints(d, *platform_->window_handle(tk, ".quiet"));
  ASSERT_NE(hints, nullptr);
  // The input field counts only when its flag is set, so a false value without the flag would
  // prove nothing.
  EXPECT_TRUE(hints->flags & InputHint);
  EXPECT_FALSE(hints->input);
  XFree(hints);

  // A click on the framed no-activate window leaves the focus where it was.
  click(450, 350);
  idle(tk);
  EXPECT_TRUE(focused(".game"));

  // Off again: the next window of this kind is focused like any other.
  tk.call({"toplevel", ".loud"});
  tk.call({"wm", "geometry", ".loud", "200x100+700+300"});
  // Turned on and off again before the window is shown. A leftover hint would keep openbox from
  // focusing it, and the wait below would fail.
  ASSERT_TRUE(platform_->set_no_activate(tk, ".loud", true));
  ASSERT_TRUE(platform_->set_no_activate(tk, ".loud", false));
  ASSERT_TRUE(settle(tk, [&] { return focused(".loud"); }));
}

TEST_F(X11Window, CompositorPresenceFollowsTheCompositingManager) {
  Tk tk;
  tk.update();
  // The same platform and Tk objects are asked after each change, so an answer remembered from an
  // earlier call would fail here.
  EXPECT_EQ(platform_->compositor_present(tk), false);
  ASSERT_TRUE(x_->start_compositor());
  EXPECT_EQ(platform_->compositor_present(tk), true);
  ASSERT_TRUE(x_->stop_compositor());
  EXPECT_EQ(platform_->compositor_present(tk), false);
  ASSERT_TRUE(x_->start_compositor());
  EXPECT_EQ(platform_->compositor_present(tk), true);
}

TEST_F(X11Window, KeepOnTopRaisesAWindowWithoutFrameOverALaterOne) {
  ASSERT_TRUE(x_->start_window_manager());
  Display* d = x_->probe();
  Tk tk;
  tk.call({"wm", "overrideredirect", ".", true});
  tk.call({"wm", "geometry", ".", "200x100+20+20"});
  tk.update();
  tk.call({"toplevel", ".later"});
  tk.call({"wm", "overrideredirect", ".later", true});
  tk.call({"wm", "geometry", ".later", "200x100+20+20"});
  tk.update();
  XSync(d, False);
  // The later window has to start on top, or the raise below would prove nothing. A larger index
  // means higher in the stack.
  ASSERT_GT(stack_index(d, client(tk, ".later")), stack_index(d, client(tk, ".")));

  ASSERT_TRUE(platform_->keep_on_top(tk, "."));
  XSync(d, False);
  EXPECT_GT(stack_index(d, client(tk, ".")), stack_index(d, client(tk, ".later")));

  // A framed window is left to the window manager, through "-topmost".
  tk.call({"toplevel", ".framed"});
  tk.update();
  ASSERT_TRUE(platform_->keep_on_top(tk, ".framed"));
  // The request goes through the window manager, so the attribute may read as set only after some
  // event rounds.
  EXPECT_TRUE(settle(tk, [&] { return tk.call({"wm", "attributes", ".framed", "-topmost"}) == "1"; }));
  EXPECT_FALSE(platform_->keep_on_top(tk, ".nosuch"));
}

// Once the program's own dialogs lay under the main window after every raise: the window
// manager keeps its frames in its own order, so the window without frame goes below them.
TEST_F(X11Window, KeepOnTopStaysBelowTheProgramsDialogsAndOverOtherWindows) {
  ASSERT_TRUE(x_->start_window_manager());
  Display* d = x_->probe();
  Tk tk;
  tk.call({"toplevel", ".game", "-background", "red"});  // stands for another program's window
  tk.call({"wm", "geometry", ".game", "600x500+0+0"});
  tk.call({"wm", "overrideredirect", ".", true});
  tk.call({"wm", "geometry", ".", "300x200+40+40"});
  tk.call({"toplevel", ".back"});
  tk.call({"wm", "overrideredirect", ".back", true});
  tk.call({"wm", "geometry", ".back", "300x100+40+60"});
  tk.update();
  ASSERT_TRUE(settle(tk, [&] { return tk.call({"winfo", "ismapped", ".game"}) == "1"; }));
  // The first list names windows that "." must stay below, the second those that go right under
  // it. The dialog does not exist yet, and the call has to succeed all the same.
  const OwnWindows own{{".dlg"}, {".back"}};
  ASSERT_TRUE(platform_->keep_on_top(tk, ".", own));
  XSync(d, False);
  const auto index = [&](const std::string& w) { return stack_index(d, client(tk, w)); };
  EXPECT_GT(index("."), index(".game"));
  EXPECT_EQ(index(".back"), index(".") - 1) << "the back window right below";

  // A dialog over the main window: openbox stacks it under the main window, which goes below it.
  tk.call({"toplevel", ".dlg"});
  tk.call({"wm", "transient", ".dlg", "."});
  tk.call({"wm", "geometry", ".dlg", "200x120+80+80"});
  tk.update();
  // The dialog must be both framed and mapped first, because it is the frame, a child of the root
  // window, that the main window is placed under.
  ASSERT_TRUE(settle(tk, [&] {
    const Window w = parent_of(d, client(tk, ".dlg"));
    return w && parent_of(d, w) != DefaultRootWindow(d) && tk.call({"winfo", "ismapped", ".dlg"}) == "1";
  }));
  ASSERT_TRUE(platform_->keep_on_top(tk, ".", own));
  XSync(d, False);
  EXPECT_EQ(index("."), index(".dlg") - 1) << "directly below the dialog's frame";
  EXPECT_GT(index("."), index(".game"));
  EXPECT_EQ(index(".back"), index(".") - 1);
  ASSERT_TRUE(platform_->keep_on_top(tk, ".", own));  // in place: nothing moves
  XSync(d, False);
  EXPECT_EQ(index("."), index(".dlg") - 1);

  // Without the dialog among its own windows the main window goes over it again.
  ASSERT_TRUE(platform_->keep_on_top(tk, ".", {{}, {".back"}}));
  XSync(d, False);
  EXPECT_GT(index("."), index(".dlg"));
}

TEST_F(X11Window, FrameSwitchesOnAMappedWindowAndKeepsItsWrapperAndShape) {
  ASSERT_TRUE(x_->start_window_manager());
  Display* d = x_->probe();
  Tk tk;
  tk.call({"wm", "geometry", ".", "300x200+50+50"});
  // True when the wrapper's parent is something other than the root window. The test of w keeps a
  // failed parent lookup from counting as framed.
  auto framed = [&] {
    const Window w = parent_of(d, client(tk, "."));
    return w && parent_of(d, w) != DefaultRootWindow(d);
  };
  auto mapped = [&] { return tk.call({"winfo", "ismapped", "."}) == "1"; };
  ASSERT_TRUE(settle(tk, [&] { return framed() && mapped(); }));
  const auto wrapper = platform_->window_handle(tk, ".");
  ASSERT_TRUE(wrapper);
  // Set before the switches, so that each round can check that the empty shape is still there.
  ASSERT_TRUE(platform_->set_click_through(tk, ".", true));

  // Repeated so that a switch that works only on a window not switched before is caught, or one
  // that replaces the wrapper on the way back.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    switch_frame(tk, ".", false);
    ASSERT_TRUE(settle(tk, [&] { return mapped() && !framed(); }));
    EXPECT_EQ(tk.call({"wm", "overrideredirect", "."}), "1");
    EXPECT_EQ(platform_->window_handle(tk, "."), wrapper);
    EXPECT_EQ(input_rectangles(d, *wrapper), 0);

    switch_frame(tk, ".", true);
    ASSERT_TRUE(settle(tk, [&] { return mapped() && framed(); }));
    EXPECT_EQ(tk.call({"wm", "overrideredirect", "."}), "0");
    EXPECT_EQ(platform_->window_handle(tk, "."), wrapper);
  }

  // While the overlay is hidden by withdrawing, the switch leaves the window withdrawn.
  switch_frame(tk, ".", false, true);
  // Gives a wrong remapping time to show itself before the state is read.
  idle(tk, 200ms);
  EXPECT_EQ(tk.call({"wm", "state", "."}), "withdrawn");
  EXPECT_EQ(tk.call({"wm", "overrideredirect", "."}), "1");
  // A window that is not on screen only takes the attribute.
  switch_frame(tk, ".", true);
  idle(tk, 200ms);
  EXPECT_EQ(tk.call({"wm", "state", "."}), "withdrawn");
  EXPECT_EQ(tk.call({"wm", "overrideredirect", "."}), "0");
}

TEST_F(X11Window, CollapsedHeightNeedsTheLoweredMinimumAndSurvivesWithdrawing) {
  Tk tk;
  tk.call({"wm", "overrideredirect", ".", true});
  tk.call({"wm", "minsize", ".", 300, 180});
  // "+-10" is ten pixels beyond the left screen edge, whereas "-10" would count from the right
  // edge. The text has to come back in exactly this form after the collapse.
  tk.call({"wm", "geometry", ".", "400x300+-10+20"});
  tk.update();
  auto height = [&] { return tk.call_int({"winfo", "height", "."}); };
  // The minimum goes first: Tk holds a requested size to the minimum in force, so the strip's
  // geometry set before it would stop at 180. An empty geometry leaves the size as it is.
  auto apply = [&](const WindowSizing& s) {
    tk.call({"wm", "minsize", ".", s.min_width, s.min_height});
    if (!s.geometry.empty()) tk.call({"wm", "geometry", ".", s.geometry});
    tk.update();
  };
  ASSERT_EQ(height(), 300);

  // Without a lower minimum Tk keeps the window 180 high.
  tk.call({"wm", "geometry", ".", "400x22"});
  tk.update();
  EXPECT_EQ(height(), 180);
  tk.call({"wm", "geometry", ".", "400x300+-10+20"});
  tk.update();

  CollapseState state;
  // The height of 20 passed in gives a strip 22 high. Width and position are taken over, the
  // negative x included.
  apply(state.collapse(tk.call({"wm", "geometry", "."}), 400, 20));
  EXPECT_EQ(height(), 22);
  EXPECT_EQ(tk.call({"wm", "geometry", "."}), "400x22+-10+20");

  // Hidden by withdrawing and shown again: still the strip.
  tk.call({"wm", "withdraw", "."});
  tk.update();
  tk.call({"wm", "deiconify", "."});
  tk.update();
  EXPECT_EQ(height(), 22);

  // Expanding hands back the old minimum together with the old geometry. The request for 22
  // further down ends at 180 again, which shows that the minimum did return.
  apply(state.expand());
  EXPECT_EQ(tk.call({"wm", "geometry", "."}), "400x300+-10+20");
  tk.call({"wm", "geometry", ".", "400x22"});
  tk.update();
  EXPECT_EQ(height(), 180) << "the minimum is back";
}

TEST_F(X11Window, ColourTextsReadAsTkReadsThem) {
  Tk tk;
  // Asks Tk itself, whose channels have 16 bits; the shift keeps the upper 8, so 0x2f2f becomes
  // 0x2f, or 47. A channel that cannot be read turns from -256 into -1, which no real colour has.
  // A name that Tk refuses gives nullopt.
  auto tk_rgb = [&](std::string_view name) -> std::optional<Rgb> {
    try {
      const auto v = tk.call_list({"winfo", "rgb", ".", std::string(name)});
      auto channel = [&](int i) { return static_cast<int>(py_int(v.at(i)).value_or(-256) >> 8); };
      return Rgb{channel(0), channel(1), channel(2)};
    } catch (const TclError&) {
      return std::nullopt;
    }
  };
  // Three, six, nine or twelve digits, the same number for each channel, in either case. The
  // expected values come from Tk and not from a table, so both readings must round alike.
  for (const char* c : {"#abc", "#ABC", "#a1b2c3", "#123456789", "#0123456789ab", "#fff", "#000000000000",
                        "#FfEeDd", "#800", "#7f8081"}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(color_form(c), ColorForm::hex);
    EXPECT_EQ(hex_color_rgb(c), tk_rgb(c));
  }
  // Digit counts that do not split into the accepted forms, a letter outside hex and a blank
  // inside.
  for (const char* c : {"", "#", "#12", "#1234", "#12345", "#1234567", "#12345g", "#1234567890abc", "# 12"}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(color_form(c), ColorForm::invalid);
    EXPECT_EQ(tk_rgb(c), std::nullopt) << "Tk refuses it too";
  }
  // Names are left to the lookup passed in, which takes them in any case but not with a leading
  // blank.
  EXPECT_EQ(usable_color("dark slate gray", tk_rgb), (Rgb{47, 79, 79}));
  EXPECT_EQ(usable_color("Red", tk_rgb), (Rgb{255, 0, 0}));
  EXPECT_EQ(usable_color("nosuch", tk_rgb), std::nullopt);
  EXPECT_EQ(usable_color(" red", tk_rgb), std::nullopt);
}

}  // namespace
}  // namespace qm
