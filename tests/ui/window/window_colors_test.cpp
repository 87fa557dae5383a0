/*
 * Tests for the colour arithmetic and the outlines of the small drawn buttons. blend mixes two
 * "#rrggbb" texts by a weight and returns a lower-case text, colorref turns such a text into a
 * number, and the shape functions return plain coordinates, so no window is needed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "settings/tables.h"
#include "ui/window/colors.h"
#include "ui/window/shapes.h"

namespace qm {
namespace {

// k is the share of c1 and c2 gets the rest.
struct BlendCase {
  const char* c1;
  const char* c2;
  double k;
  const char* want;
};

TEST(Blend, MixesEachChannelRoundingHalvesToEven) {
  // In the row with 0.6, red is 43 * 0.6 + 12 * 0.4 = 30.6, which rounds to 31, or 1f.
  const BlendCase cases[] = {
      {"#ff0000", "#000000", 0.5, "#800000"},  // 127.5 -> 128
      {"#030303", "#000000", 0.5, "#020202"},  // 1.5 -> 2
      {"#010101", "#000000", 0.5, "#000000"},  // 0.5 -> 0
      {"#FFD100", "#000000", 1.0, "#ffd100"},  // k = 1 gives c1, lower case
      {"#000000", "#ABCDEF", 0.0, "#abcdef"},  // k = 0 gives c2, lower case
      {"#2b2417", "#0c0b0a", 0.6, "#1f1a12"},
      {"#000000", "#ffffff", 0.25, "#bfbfbf"},  // 191.25 -> 191
  };
  for (const auto& c : cases) EXPECT_EQ(blend(c.c1, c.c2, c.k), c.want) << c.c1 << " over " << c.c2 << " k=" << c.k;
}

TEST(Blend, NeverReturnsTheTransparentKey) {
  // Half of 2, 4 and 6 is 1, 2 and 3; the last channel comes back one higher to avoid the key.
  EXPECT_EQ(blend("#020406", "#000000", 0.5), "#010204");
  EXPECT_EQ(blend(CLEAR_KEY, "#000000", 1.0), "#010204");
  EXPECT_EQ(blend("#000000", CLEAR_KEY, 0.0), "#010204");
}

TEST(Blend, WeightsOutsideZeroToOneStayValidColours) {
  EXPECT_EQ(blend("#ffffff", "#000000", 1.5), "#ffffff");
  // 255 * -2 + 128 * 3 is -126, which is clamped to 0.
  EXPECT_EQ(blend("#ffffff", "#808080", -2.0), "#000000");
}

TEST(Blend, RefusesMalformedInput) {
  for (const char* bad : {"", "ffd100", "#ffd10", "#ffd1000", "#ggd100", "#ffd10 ", "red"})
    EXPECT_THROW(blend(bad, "#000000", 0.5), std::invalid_argument) << '"' << bad << '"';
  EXPECT_THROW(blend("#000000", "#00000", 0.5), std::invalid_argument);
  // A weight out of range is clamped, but NaN has no nearest value and is refused.
  EXPECT_THROW(blend("#000000", "#000000", std::nan("")), std::invalid_argument);
}

TEST(Colorref, RedInTheLowestByte) {
  EXPECT_EQ(colorref("#17140f"), 0x0f1417u);
  EXPECT_EQ(colorref("#FFD100"), 0x00d1ffu);
  EXPECT_EQ(colorref("#8b8578"), 0x78858bu);
  EXPECT_THROW(colorref("#12345"), std::invalid_argument);
}

TEST(Shapes, CloseButtonCrossSitsInsideTheRing) {
  const auto s = close_button_shape(18);
  EXPECT_EQ(s.ring, (std::array<double, 4>{1, 1, 17, 17}));
  // The centre is 9 and the arm 18 / 4.2 = 4.286, so the strokes run between 4.714 and 13.286.
  EXPECT_NEAR(s.stroke1[0], 4.714, 1e-3);
  EXPECT_NEAR(s.stroke1[2], 13.286, 1e-3);
  EXPECT_NEAR(s.stroke2[1], 13.286, 1e-3);
  EXPECT_NEAR(s.stroke2[3], 4.714, 1e-3);
  EXPECT_DOUBLE_EQ(close_button_shape(24).stroke1[0], 12 - 24 / 4.2);
}

TEST(Shapes, RoundArrowKinds) {
  EXPECT_EQ(round_arrow_shape("up").triangle, (std::vector<double>{5.5, 11.5, 13.5, 11.5, 9.5, 6.5}));
  EXPECT_FALSE(round_arrow_shape("down").has_bar);
  const auto bottom = round_arrow_shape("bottom");
  EXPECT_TRUE(bottom.has_bar);
  // "down" raised by a pixel to make room for the bar under its point.
  EXPECT_EQ(bottom.triangle[1], round_arrow_shape("down").triangle[1] - 1);
  // Index 5 is the y of the triangle's point; y grows downwards, so the bar lies below it.
  EXPECT_GT(bottom.bar[1], bottom.triangle[5]);
  EXPECT_TRUE(round_arrow_shape("anything").has_bar);
}

}  // namespace
}  // namespace qm
