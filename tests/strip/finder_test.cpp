#include <gtest/gtest.h>

#include <string>

#include "strip/quillmot_core.h"
#include "support/strip_encoder.h"

namespace qm {
namespace {

using test::band_with;
using test::frame_bytes;
using test::StripStyle;

const std::string kNotFound = "полоска не найдена (нет заголовка в левом верхнем углу)";
const std::string kTooMuch = "полоска не найдена (слишком много пурпурного на экране)";

std::string find_error(const BandImage& img, int sw = 100000, int sh = 80) {
  try {
    const StripPos p = find_strip(img, sw, sh);
    return "found at " + std::to_string(p.x0) + "," + std::to_string(p.y);
  } catch (const DecodeError& e) {
    return e.what();
  }
}

const std::vector<std::uint8_t>& some_frame() {
  static const auto f = frame_bytes(test::frame_of_length(20));
  return f;
}

TEST(ColourTests, MagentaThresholdsAreStrict) {
  struct Case {
    std::uint8_t r, g, b;
    bool magenta;
  } cases[] = {
      {255, 0, 255, true}, {171, 89, 171, true}, {170, 0, 255, false},
      {255, 0, 170, false}, {255, 90, 255, false}, {0, 0, 0, false},
  };
  BandImage row(6, 1);
  for (int i = 0; i < 6; ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(_is_magenta(c.r, c.g, c.b), c.magenta) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    row.px(0, i)[0] = c.r;
    row.px(0, i)[1] = c.g;
    row.px(0, i)[2] = c.b;
  }
  EXPECT_EQ(_mask_magenta(row), (std::vector<std::uint8_t>{1, 1, 0, 0, 0, 0}));
}

TEST(ColourTests, GreenAndRamp) {
  EXPECT_TRUE(_is_green({89, 171, 89}));
  EXPECT_FALSE(_is_green({0, 170, 0}));
  EXPECT_FALSE(_is_green({90, 255, 0}));
  EXPECT_FALSE(_is_green({0, 255, 90}));

  auto ramp = [](double first, double last, double step1 = -1) {
    std::array<double, 16> r{};
    for (int k = 0; k < 16; ++k) r[k] = first + (last - first) * k / 15.0;
    if (step1 >= 0) {
      r[1] = r[0] + step1;
      for (int k = 2; k < 16; ++k) r[k] = r[1] + (last - r[1]) * (k - 1) / 14.0;
    }
    return r;
  };
  struct Case {
    const char* name;
    std::array<double, 16> r;
    bool ok;
  } cases[] = {
      {"0 to 255", ramp(0, 255), true},
      {"bounds 70 and 180 pass", ramp(70, 180), true},
      {"first 70.5", ramp(70.5, 180), false},
      {"last 179.9", ramp(70, 179.9), false},
      {"a step of exactly 3", ramp(0, 255, 3), false},
      {"a step of 3.01", ramp(0, 255, 3.01), true},
      {"falling", ramp(255, 0), false},
  };
  for (const auto& c : cases) EXPECT_EQ(_ramp_ok(c.r), c.ok) << c.name;
}

TEST(CheckHeader, PassesOnAStripAndIsFalseOutsideTheImage) {
  StripStyle st;
  st.x0 = 0;
  const BandImage whole = band_with(400, 20, some_frame(), st);
  EXPECT_TRUE(_check_header(whole, 11, 0, 4.0));
  const BandImage cut = band_with(40, 20, some_frame(), st);  // ramp from block 10 on is missing
  EXPECT_FALSE(_check_header(cut, 11, 0, 4.0));
  EXPECT_FALSE(_check_header(whole, 11, 0, 1e9));
  EXPECT_FALSE(_check_header(whole, 11, 4, 4.0));  // one block off: block 1 is the first ramp step
}

TEST(CheckHeader, GreenAndRampFromRenderedBlocks) {
  StripStyle st;
  struct Case {
    const char* name;
    test::Rgb green;
    std::array<std::uint8_t, 16> ramp;
    bool ok;
  };
  std::array<std::uint8_t, 16> bounds{}, step3{};
  for (int k = 0; k < 16; ++k) {
    bounds[k] = static_cast<std::uint8_t>(70 + (110 * k + 7) / 15);
    step3[k] = static_cast<std::uint8_t>(k == 0 ? 0 : 3 + 13 * (k - 1));
  }
  const Case cases[] = {
      {"normal", test::GREEN, test::default_ramp(), true},
      {"green 170 fails", {0, 170, 0}, test::default_ramp(), false},
      {"ramp 70 to 180", test::GREEN, bounds, true},
      {"ramp step of 3", test::GREEN, step3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    st.ramp = c.ramp;
    auto blocks = test::strip_blocks(some_frame(), st);
    blocks[1] = c.green;
    BandImage img = test::filled(600, 80, test::BLACK);
    test::paint_blocks(img, blocks, st);
    EXPECT_EQ(_check_header(img, 11, 10, 4.0), c.ok);
    EXPECT_EQ(find_error(img) == kNotFound, !c.ok);
  }
}

TEST(FindStrip, PositionOfTheHeader) {
  struct Case {
    const char* name;
    StripStyle st;
    StripPos want;
  } cases[] = {
      // block, x0, y0, thickness
      {"start edge at column 0", {4, 0, 5, 0}, {0, 6, 4.0}},
      {"row 10 to 17: the middle rounded down", {8, 30, 10, 8}, {30, 13, 8.0}},
      {"one row thick", {3, 7, 79, 1}, {7, 79, 3.0}},
      {"fractional block", {4.5, 12, 0, 0}, {12, 1, 81 / 18.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BandImage img = band_with(1200, 80, some_frame(), c.st);
    EXPECT_EQ(find_strip(img), c.want);
  }
}

TEST(FindStrip, SearchLimitsApplyToStartEdgesOnly) {
  StripStyle st;
  st.x0 = 100;
  st.y0 = 50;
  const BandImage img = band_with(800, 80, some_frame(), st);
  EXPECT_EQ(find_error(img, 100), kNotFound);  // start edge at column 100 = search_w
  EXPECT_EQ(find_error(img, 101), "found at 100,51");  // the run and block 18 lie beyond it
  EXPECT_EQ(find_error(img, 100000, 50), kNotFound);
  EXPECT_EQ(find_error(img, 100000, 51), "found at 100,51");  // the column walk goes below row 50
}

TEST(FindStrip, FirstHeaderWinsRowsThenColumns) {
  BandImage img = test::filled(2000, 80, test::BLACK);
  StripStyle right_high{4, 900, 10, 0}, left_low{4, 20, 40, 0}, left_high{4, 300, 10, 0};
  test::paint(img, some_frame(), right_high);
  test::paint(img, some_frame(), left_low);
  EXPECT_EQ(find_strip(img), (StripPos{900, 11, 4.0}));
  test::paint(img, some_frame(), left_high);
  EXPECT_EQ(find_strip(img), (StripPos{300, 11, 4.0}));
}

// Every other pixel magenta: 1000 start edges a row on a band 2000 wide. The search gives up after
// 20000 of them, counting the strip's own.
TEST(FindStrip, TooManyStartEdgesBeforeTheStrip) {
  struct Case {
    int noisy_rows;
    bool strip;
    std::string want;
  } cases[] = {
      {19, true, "found at 10,61"},
      {20, true, kTooMuch},
      {20, false, kNotFound},
      {21, false, kTooMuch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.noisy_rows << " rows, strip " << c.strip);
    StripStyle st;
    st.y0 = 60;
    BandImage img = c.strip ? band_with(2000, 80, some_frame(), st) : test::filled(2000, 80, test::BLACK);
    for (int y = 0; y < c.noisy_rows; ++y)
      for (int x = 0; x < 2000; x += 2) std::memcpy(img.px(y, x), test::MAGENTA.data(), 3);
    EXPECT_EQ(find_error(img), c.want);
  }
}

TEST(FindStrip, MagentaRunsThatAreNoStrip) {
  BandImage img = test::filled(1000, 80, test::BLACK);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 1000; ++x)
      if ((x / 5 + y / 3) % 4 == 0) std::memcpy(img.px(y, x), test::MAGENTA.data(), 3);
  EXPECT_EQ(find_error(img), kNotFound);
  EXPECT_EQ(find_error(test::filled(1000, 80, test::MAGENTA)), kNotFound);
  EXPECT_EQ(find_error(BandImage()), kNotFound);
}

}  // namespace
}  // namespace qm
