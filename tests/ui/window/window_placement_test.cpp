#include <gtest/gtest.h>

#include "ui/window/placement.h"

namespace qm {
namespace {

TEST(Placement, DefaultSitsAboveTheScreensLowerEdge) {
  const struct {
    int screen_height;
    const char* want;
  } cases[] = {
      {1080, "480x400+40+570"}, {480, "480x400+40+0"}, {510, "480x400+40+0"},
      {511, "480x400+40+1"},    {2160, "480x400+40+1650"}, {0, "480x400+40+0"},
  };
  for (const auto& c : cases) EXPECT_EQ(default_placement(c.screen_height), c.want) << c.screen_height;
}

TEST(Placement, ParsesTkGeometryTexts) {
  auto g = parse_tk_geometry("480x400+-20+35");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->width, 480);
  EXPECT_EQ(g->height, 400);
  EXPECT_TRUE(g->has_position);
  EXPECT_FALSE(g->x_from_right);
  EXPECT_EQ(g->x, -20);
  EXPECT_EQ(g->y, 35);

  g = parse_tk_geometry("=300x200-10-0");
  ASSERT_TRUE(g);
  EXPECT_TRUE(g->x_from_right);
  EXPECT_TRUE(g->y_from_bottom);
  EXPECT_EQ(g->x, 10);

  g = parse_tk_geometry("+5+6");
  ASSERT_TRUE(g);
  EXPECT_FALSE(g->width);

  g = parse_tk_geometry("640x480");
  ASSERT_TRUE(g);
  EXPECT_FALSE(g->has_position);

  for (const char* bad : {"", "=", "480", "480x", "x400", "480x400+", "480x400+1", "480x400+1+", "480x400+1+2+",
                          "480x400+1+2 ", " 480x400+1+2", "480X400+1+2", "480x400+1+2;", "wide",
                          "480x400++-1+2", "480x400+1.5+2", "999999x400+0+0", "480x400+40000+0", "48\n0x4"})
    EXPECT_FALSE(parse_tk_geometry(bad)) << '"' << bad << '"';
}

const std::vector<ScreenRect> kTwoMonitors{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};

TEST(Placement, SoundSavedGeometryIsUsedUnchanged) {
  for (const char* saved : {"520x610+100+200", "520x610+2500+300",  // on the second monitor
                            "480x400+-470+0",                       // ten pixels still on screen
                            "480x400-10-10",                        // from the right and bottom edges
                            "640x480",                              // no position: the window manager places it
                            "=500x300+0+0"})
    EXPECT_EQ(place_window_geometry(Json(saved), 3200, 1080, kTwoMonitors), saved) << saved;
}

TEST(Placement, UnsoundSavedGeometryGivesTheDefault) {
  const Json cases[] = {
      Json(),                    // null: never saved
      Json(""),                  //
      Json(42),                  // hand-edited value of another type
      Json("tall and wide"),     // malformed
      Json("480x400+"),          //
      Json("480x400+5000+100"),  // right of every monitor
      Json("480x400+-480+100"),  // just left of the first one
      Json("480x400+100+1100"),  // below both
      Json("480x400+3100+1030"), // in the gap under the shorter second monitor
      Json("480x400-3300+0"),    // measured from the right edge, far to the left
  };
  for (const auto& saved : cases)
    EXPECT_EQ(place_window_geometry(saved, 3200, 1080, kTwoMonitors), "480x400+40+570") << saved.dump();
}

TEST(Placement, SmallSavedSizesCountAtTheWindowMinimum) {
  // Tk raises the size to 300x180: a 10x10 window at x -299 reaches one pixel onto the screen.
  EXPECT_EQ(place_window_geometry(Json("10x10+-300+10"), 3200, 1080, kTwoMonitors), "480x400+40+570");
  EXPECT_EQ(place_window_geometry(Json("10x10+-299+10"), 3200, 1080, kTwoMonitors), "10x10+-299+10");
}

TEST(Placement, WithoutAMonitorListTheScreenStandsIn) {
  EXPECT_EQ(place_window_geometry(Json("480x400+100+100"), 1024, 768, {}), "480x400+100+100");
  EXPECT_EQ(place_window_geometry(Json("480x400+1100+100"), 1024, 768, {}), "480x400+40+258");
}

}  // namespace
}  // namespace qm
