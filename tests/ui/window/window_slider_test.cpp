/*
 * Tests for the slider's arithmetic, apart from any widget. value_at turns a pointer position into
 * a number that may lie outside the range; set cuts, clamps and snaps a number, stores it and
 * tells whether the value changed; knob_x maps the stored value back to pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ui/window/slider_math.h"

namespace qm {
namespace {

TEST(SliderModel, PressPositionsGiveValuesRoundedHalfToEven) {
  const SliderModel s(0, 100, 50);  // track 200 pixels from x = 9
  const struct {
    double x;
    long long want;
  } cases[] = {
      {9, 0},    {10, 0},   // 0.5 -> 0
      {11, 1},   {12, 2},   // 1.5 -> 2
      {14, 2},              // 2.5 -> 2
      {109, 50}, {209, 100},
      {0, -4},   {400, 196},  // beyond the ends: set() clamps them
  };
  for (const auto& c : cases) EXPECT_EQ(s.value_at(c.x), c.want) << "x=" << c.x;
}

TEST(SliderModel, RoundsTheWholeSumWithAnOddLowEnd) {
  // lo 1: 1 + 1.5 is 2.5, which rounds to 2, not 1 + round(1.5) = 3.
  const SliderModel s(1, 101, 1);
  EXPECT_EQ(s.value_at(12), 2);
}

TEST(SliderModel, KnobAndTextPositions) {
  SliderModel s(0, 100, 0, 200);
  EXPECT_DOUBLE_EQ(s.knob_x(), 9);
  s.set(100);
  EXPECT_DOUBLE_EQ(s.knob_x(), 209);
  EXPECT_EQ(s.text_x(), 223);  // length + 23
  EXPECT_EQ(s.canvas_width(), 296);

  const SliderModel odd(8, 20, 11, 120);
  // 11 lies 3 of 12 steps above the low end 8, so the knob stands at 9 + 30 = 39.
  EXPECT_DOUBLE_EQ(odd.knob_x(), 9 + 3.0 / 12 * 120);
}

TEST(SliderModel, InitialValueIsKeptUnclampedUntilTheFirstChange) {
  SliderModel s(0, 100, 150);
  EXPECT_EQ(s.value(), 150);
  EXPECT_DOUBLE_EQ(s.knob_x(), 9 + 1.5 * 200);  // beyond the track's end
  EXPECT_TRUE(s.set(s.value() - 1));           // a wheel step down from 150 clamps to 100
  EXPECT_EQ(s.value(), 100);
}

TEST(SliderModel, SetCutsTowardZeroClampsAndReportsChanges) {
  // The change is judged on the stored result: 50.99 is cut to 50 and 101 is clamped to 100, so
  // neither counts. NaN ends at the low end.
  const struct {
    int start;
    double v;
    int want;
    bool changed;
  } cases[] = {
      {50, 60.9, 60, true},    {50, -0.9, 0, true},      {100, 101, 100, false},  // wheel up at hi
      {50, 50, 50, false},     {50, 50.99, 50, false},   {0, -1e300, 0, false},
      {0, 1e300, 100, true},   {50, std::nan(""), 0, true},
  };
  for (const auto& c : cases) {
    SliderModel s(0, 100, c.start);
    EXPECT_EQ(s.set(c.v), c.changed) << c.start << " <- " << c.v;
    EXPECT_EQ(s.value(), c.want) << c.start << " <- " << c.v;
  }
}

TEST(SliderModel, SnapRunsAfterClampingAndIsKeptAsReturned) {
  // Integer division rounds to tens: 47 gives 52 / 10 * 10 = 50, and 52 gives 57 / 10 * 10 = 50
  // again.
  SliderModel tens(0, 100, 0, 200, [](int v) { return (v + 5) / 10 * 10; });
  EXPECT_TRUE(tens.set(47));
  EXPECT_EQ(tens.value(), 50);
  EXPECT_FALSE(tens.set(52));  // snaps to the value it already has

  // The snapped value is not clamped a second time, so 99 stays although the range ends at 10.
  SliderModel wild(0, 10, 5, 200, [](int) { return 99; });
  wild.set(3);
  EXPECT_EQ(wild.value(), 99);
}

TEST(SliderModel, LabelUsesFmtOrValueAndSuffix) {
  SliderModel s(0, 100, 60);
  EXPECT_EQ(s.label({}, " %"), "60 %");
  // A formatter replaces the whole label, suffix included.
  EXPECT_EQ(s.label([](int v) { return "x" + std::to_string(v * 2); }, " %"), "x120");
}

}  // namespace
}  // namespace qm
