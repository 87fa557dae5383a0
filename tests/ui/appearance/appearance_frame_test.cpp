#include <gtest/gtest.h>

#include "settings/tables.h"
#include "ui/appearance/frame_math.h"

namespace qm {
namespace {

TEST(FrameGeometry, TkTextsReadAndWriteBackUnchanged) {
  // What `wm geometry` reports, including positions left of and above the screen and positions
  // from the right or bottom edge.
  for (const char* text : {"480x400+40+570", "400x300+-10+-5", "400x300-0+20", "400x300--15+20", "300x180+0-0",
                           "+-8+120", "+0+0", "640x480", "32767x32767+-32767+32767"}) {
    SCOPED_TRACE(text);
    const auto g = parse_tk_geometry(text);
    ASSERT_TRUE(g);
    EXPECT_EQ(format_tk_geometry(*g), text);
  }
  EXPECT_EQ(format_tk_geometry(*parse_tk_geometry("=300x200+1+2")), "300x200+1+2");
  EXPECT_EQ(format_tk_geometry(*parse_tk_geometry("10x10++5+-0")), "10x10+5+0");
  EXPECT_EQ(format_tk_geometry(TkGeometry{}), "");
  EXPECT_EQ(position_geometry(-8, 120), "+-8+120");
  EXPECT_EQ(position_geometry(0, -1), "+0+-1");
  EXPECT_EQ(size_geometry(300, 22), "300x22");
}

TEST(FrameDrag, MovesByThePointerAndIgnoresTheScreenEdge) {
  const DragAnchor a = drag_start(130, 220, 100, 200);
  EXPECT_EQ(a.dx, 30);
  EXPECT_EQ(a.dy, 20);
  const struct {
    int x, y;
    const char* want;
  } cases[] = {
      {130, 220, "+100+200"},
      {160, 260, "+130+240"},
      {22, 140, "+-8+120"},  // left of the screen: nothing pulls it back
      {0, 0, "+-30+-20"},
  };
  for (const auto& c : cases) EXPECT_EQ(drag_move(a, c.x, c.y, false), c.want) << c.x << "," << c.y;
  EXPECT_EQ(drag_move(a, 500, 500, true), std::nullopt);
  // Pressing with the window off screen keeps the offset.
  EXPECT_EQ(drag_move(drag_start(5, 5, -20, -10), 15, 5, false), "+-10+-10");
}

TEST(FrameResize, FollowsThePointerDownToTheMinimumSize) {
  const ResizeAnchor a = resize_start(600, 500, 480, 400);
  const struct {
    int x, y;
    const char* want;
  } cases[] = {
      {600, 500, "480x400"},
      {700, 550, "580x450"},
      {420, 280, "300x180"},    // exactly the minimum
      {0, 0, "300x180"},        // far up and left: no smaller
      {300, 700, "300x600"},    // each side on its own
      {5000, 100, "4880x180"},  // no upper bound
  };
  for (const auto& c : cases) EXPECT_EQ(resize_move(a, c.x, c.y, false), c.want) << c.x << "," << c.y;
  EXPECT_EQ(resize_move(a, 700, 550, true), std::nullopt);
}

TEST(FrameMode, ButtonNamesTheLayoutInUseAndAClickSwitchesIt) {
  const struct {
    Json mode;
    const char* key;
    const char* next;
  } cases[] = {
      {"full", "mode_full", "compact"},
      {"compact", "mode_compact", "full"},
      {"tiny", "mode_compact", "full"},  // another text: compact, and a click sets full
      {"Full", "mode_compact", "full"},
      {"", "mode_compact", "full"},
      {7, "mode_full", "compact"},  // no text: the default
      {nullptr, "mode_full", "compact"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode.dump());
    Settings s = DEFAULTS();
    s["mode"] = c.mode;
    EXPECT_EQ(mode_button_key(s), c.key);
    EXPECT_EQ(next_mode(s), c.next);
  }
  Settings s = DEFAULTS();
  s.erase("mode");
  EXPECT_TRUE(is_full_mode(s));
}

TEST(FrameCollapse, StripLowersTheMinimumAndExpandPutsSizeAndPlaceBack) {
  CollapseState c;
  EXPECT_FALSE(c.collapsed());
  EXPECT_TRUE(c.remembers_geometry());
  EXPECT_EQ(c.button_text(), "—");

  EXPECT_EQ(c.collapse("480x400+-8+120", 480, 24), (WindowSizing{300, 1, "480x26"}));
  EXPECT_TRUE(c.collapsed());
  EXPECT_FALSE(c.remembers_geometry());
  EXPECT_EQ(c.button_text(), "▢");
  EXPECT_EQ(c.saved_geometry(), "480x400+-8+120");

  // A second collapse (a rebuild while collapsed) must not take the strip for the full size.
  EXPECT_EQ(c.collapse("480x26+300+50", 480, 30), (WindowSizing{300, 1, "480x32"}));
  EXPECT_EQ(c.saved_geometry(), "480x400+-8+120");

  // Dragged while collapsed: expanding still goes back to where the collapse happened.
  EXPECT_EQ(c.expand(), (WindowSizing{300, 180, "480x400+-8+120"}));
  EXPECT_FALSE(c.collapsed());
  EXPECT_TRUE(c.remembers_geometry());
  EXPECT_EQ(c.button_text(), "—");
  EXPECT_EQ(c.expand(), (WindowSizing{300, 180, ""}));

  EXPECT_EQ(c.collapse("300x180-0-0", 300, 20).geometry, "300x22");
  EXPECT_EQ(c.expand().geometry, "300x180-0-0");
}

}  // namespace
}  // namespace qm
