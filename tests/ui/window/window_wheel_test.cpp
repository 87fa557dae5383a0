#include <gtest/gtest.h>

#include "ui/window/wheel.h"

namespace qm {
namespace {

TEST(Wheel, DeltaToScrolledLines) {
  const struct {
    long long delta;
    long long steps, lines;
  } cases[] = {
      {120, 1, -3},  {-120, -1, 3}, {240, 2, -6},   {-240, -2, 6},
      {-180, -1, 3},  // -1.5 notches: toward zero
      {359, 2, -6},   {60, 1, -3},  {1, 1, -3},     {-1, -1, 3},
      {-119, -1, 3},  {0, -1, 3},   {1200, 10, -30},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wheel_steps(c.delta), c.steps) << c.delta;
    EXPECT_EQ(wheel_scroll_lines(c.delta), c.lines) << c.delta;
  }
}

TEST(Wheel, X11ButtonsOverrideTheDeltaField) {
  EXPECT_EQ(wheel_event_delta("4", "0"), 120);
  EXPECT_EQ(wheel_event_delta("4", "-360"), 120);
  EXPECT_EQ(wheel_event_delta("5", "??"), -120);
  EXPECT_EQ(wheel_event_delta("??", "-240"), -240);
  EXPECT_EQ(wheel_event_delta("1", "120"), 120);
  EXPECT_EQ(wheel_event_delta("??", "??"), 0);
}

TEST(Wheel, WindowWideHandlerOnlyScrollsForTheMainWindow) {
  // The chat view's own binding already scrolled.
  EXPECT_EQ(wheel_anywhere_delta(true, ".", ".", "4", "0"), std::nullopt);
  // Over a dialog of the program, over another program, or a failed lookup.
  EXPECT_EQ(wheel_anywhere_delta(false, ".settings", ".", "4", "0"), std::nullopt);
  EXPECT_EQ(wheel_anywhere_delta(false, "", ".", "4", "0"), std::nullopt);
  // Over the status line or the header.
  EXPECT_EQ(wheel_anywhere_delta(false, ".", ".", "4", "??"), 120);
  EXPECT_EQ(wheel_anywhere_delta(false, ".", ".", "5", "??"), -120);
  EXPECT_EQ(wheel_anywhere_delta(false, ".", ".", "??", "-240"), -240);
}

TEST(Wheel, SliderStepsOnePerEvent) {
  EXPECT_EQ(slider_wheel_step(120), 1);
  EXPECT_EQ(slider_wheel_step(960), 1);
  EXPECT_EQ(slider_wheel_step(-1), -1);
  EXPECT_EQ(slider_wheel_step(0), -1);
}

}  // namespace
}  // namespace qm
