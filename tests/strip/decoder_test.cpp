#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/fake/fake_platform.h"
#include "strip/quillmot_core.h"
#include "support/fake_capture.h"
#include "support/strip_encoder.h"

namespace qm {
namespace {

using test::band_with;
using test::frame_bytes;
using test::FrameSpec;
using test::StripStyle;

const std::string kCutOff = "полоска обрезана справа";
const std::string kBadSum = "контрольная сумма не сошлась";
const std::string kNotFound = "полоска не найдена (нет заголовка в левом верхнем углу)";

std::string decode_error(const BandImage& img, const std::optional<StripPos>& hint = std::nullopt) {
  try {
    decode(img, hint);
  } catch (const DecodeError& e) {
    return e.what();
  }
  return "(decoded)";
}

void expect_frame(const ChatFrame& got, const FrameSpec& want) {
  EXPECT_EQ(got.seq, want.seq);
  EXPECT_EQ(got.code, want.code);
  EXPECT_EQ(got.sender, want.sender);
  EXPECT_EQ(got.text, want.text);
}

TEST(Fletcher16, KnownSums) {
  struct Case {
    std::string data;
    int s1, s2;
  } cases[] = {
      {"", 0, 0},
      {"abcde", 0xF0, 0xC8},
      {"abcdef", 0x57, 0x20},
      {"abcdefgh", 0x27, 0x06},
      {std::string("\xff\xff", 2), 0, 0},  // 255 is 0 modulo 255
  };
  for (const auto& c : cases) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(c.data.data());
    EXPECT_EQ(_fletcher16({p, c.data.size()}), std::make_pair(c.s1, c.s2)) << c.data;
  }
}

TEST(Decode, EveryPayloadLengthRoundTrips) {
  for (int n = 2; n <= 600; ++n) {
    SCOPED_TRACE(n);
    FrameSpec f = test::frame_of_length(n, static_cast<std::uint16_t>(n * 97));
    StripStyle st;
    st.x0 = 3 + n % 41;
    st.y0 = n % 70;
    const ChatFrame got = decode(band_with(3840, 80, frame_bytes(f), st));
    expect_frame(got, f);
    EXPECT_EQ(got.pos.x0, st.x0);
    EXPECT_EQ(got.pos.y, st.y0 + 1);  // middle of the four magenta rows, rounded down
    EXPECT_DOUBLE_EQ(got.pos.block, 4.0);
  }
}

TEST(Decode, BlockSizesWholeAndFractional) {
  const double sizes[] = {2, 3, 4, 5, 6, 7, 8, 2.5, 3.3, 4.5, 4.9, 5.75, 7.2, 7.9};
  for (double b : sizes) {
    for (int n : {2, 101, 600}) {
      SCOPED_TRACE(testing::Message() << "block " << b << " length " << n);
      FrameSpec f = test::frame_of_length(n, 7);
      StripStyle st;
      st.block = b;
      st.x0 = 17;
      st.y0 = 30;
      const ChatFrame got = decode(band_with(3840, 80, frame_bytes(f), st));
      expect_frame(got, f);
      // pos carries the size guessed from the header, even though a corrected one read the data.
      EXPECT_DOUBLE_EQ(got.pos.block, std::floor(18 * b) / 18.0);
    }
  }
}

TEST(Decode, PayloadFieldsAndUtf8) {
  struct Case {
    const char* name;
    FrameSpec spec;
    std::string sender, text;
  } cases[] = {
      {"smallest frame", {1, 0, 0, "", "", -1, -1, false}, "", ""},
      {"unicode", {1, 65535, 255, "Гром", "Привет, 世界 🙂", -1, -1, false}, "Гром", "Привет, 世界 🙂"},
      {"sender length beyond the payload", {1, 3, 7, "Abc", "def", -1, 200, false}, "Abcdef", ""},
      {"sender length exactly the rest", {1, 3, 7, "Abc", "def", -1, 6, false}, "Abcdef", ""},
      {"invalid UTF-8", {1, 3, 7, "A\xff", "b\xc3(\xe2\x82", -1, -1, false}, "A\xEF\xBF\xBD",
       "b\xEF\xBF\xBD(\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChatFrame got = decode(band_with(1000, 80, frame_bytes(c.spec), {}));
    EXPECT_EQ(got.seq, c.spec.seq);
    EXPECT_EQ(got.code, c.spec.code);
    EXPECT_EQ(got.sender, c.sender);
    EXPECT_EQ(got.text, c.text);
  }
}

TEST(Decode, RejectedFrames) {
  auto with = [](auto change) {
    FrameSpec f = test::frame_of_length(40);
    change(f);
    return f;
  };
  struct Case {
    const char* name;
    FrameSpec spec;
    std::string error;
  } cases[] = {
      {"version 2, whatever the sum", with([](FrameSpec& f) { f.version = 2; }), "неизвестная версия 2"},
      {"version 0", with([](FrameSpec& f) { f.version = 0; }), "неизвестная версия 0"},
      {"length 601", with([](FrameSpec& f) { f.length = 601; }), "неверная длина 601"},
      {"length 1", with([](FrameSpec& f) { f.length = 1; }), "неверная длина 1"},
      {"length 0", with([](FrameSpec& f) { f.length = 0; }), "неверная длина 0"},
      {"length 65535", with([](FrameSpec& f) { f.length = 65535; }), "неверная длина 65535"},
      {"wrong checksum", with([](FrameSpec& f) { f.bad_sum = true; }), kBadSum},
      {"length longer than the frame", with([](FrameSpec& f) { f.length = 45; }), kBadSum},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_error(band_with(1000, 80, frame_bytes(c.spec), {})), c.error);
  }
}

TEST(Decode, BandsWithoutAWholeStrip) {
  const auto frame = frame_bytes(test::frame_of_length(100));
  StripStyle st;  // 19 + 72 + 1 blocks of 4 pixels from column 10: the end marker is 374..377
  struct Case {
    const char* name;
    int width;
    std::string error;
  } cases[] = {
      {"cut inside the data", 300, kCutOff},
      {"cut inside the ramp", 60, kNotFound},
      {"only the end marker missing", 374, "(decoded)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_error(band_with(c.width, 80, frame, st)), c.error);
  }
  EXPECT_EQ(decode_error(test::filled(3840, 80, test::BLACK)), kNotFound);
}

TEST(Decode, TinyAndMalformedImagesNeverReadOutside) {
  BandImage bad(10, 10);
  bad.rgb.resize(20);  // buffer shorter than its size says
  BandImage negative;
  negative.width = -5;
  negative.height = 3;
  const BandImage images[] = {BandImage(), BandImage(0, 80), BandImage(80, 0), BandImage(1, 1),
                              test::filled(1, 1, test::MAGENTA), test::filled(3, 80, test::MAGENTA), bad, negative};
  const std::optional<StripPos> hints[] = {std::nullopt, StripPos{0, 0, 4.0}, StripPos{-1, 5, 4.0},
                                           StripPos{0, 0, -3.0}, StripPos{0, 0, 1e300},
                                           StripPos{0, 0, std::nan("")}};
  for (const auto& img : images)
    for (const auto& h : hints) EXPECT_THROW(decode(img, h), DecodeError);
}

// Random bands, random strips with damaged pixels, random hints: decode returns or throws
// DecodeError, nothing else (AddressSanitizer checks the reads).
TEST(Decode, DamagedAndRandomBandsOnlyFailWithDecodeError) {
  std::mt19937 rng(12345);
  int decoded = 0;
  for (int round = 0; round < 400; ++round) {
    const int w = static_cast<int>(rng() % 2000), h = static_cast<int>(rng() % 90);
    BandImage img;
    if (round % 2) {
      StripStyle st;
      st.block = 2 + (rng() % 60) / 10.0;
      st.x0 = static_cast<int>(rng() % 50);
      st.y0 = static_cast<int>(rng() % 60);
      img = band_with(w, h, frame_bytes(test::frame_of_length(2 + rng() % 300)), st);
      for (int k = static_cast<int>(rng() % 40); k > 0 && !img.rgb.empty(); --k) img.rgb[rng() % img.rgb.size()] = rng();
    } else {
      img = BandImage(w, h);
      for (auto& b : img.rgb) b = (rng() % 4 == 0) ? 255 : static_cast<std::uint8_t>(rng());
    }
    std::optional<StripPos> hint;
    if (rng() % 2) hint = StripPos{static_cast<int>(rng() % 60), static_cast<int>(rng() % 60), (rng() % 200) / 10.0};
    try {
      decode(img, hint);
      ++decoded;
    } catch (const DecodeError&) {
    }
  }
  EXPECT_GT(decoded, 0);
}

TEST(Decode, UntrustedHintsFallBackToTheSearch) {
  const FrameSpec f = test::frame_of_length(30);
  StripStyle st;
  st.x0 = 40;
  st.y0 = 20;
  const BandImage img = band_with(800, 80, frame_bytes(f), st);
  const StripPos found{40, 21, 4.0};
  struct Case {
    const char* name;
    StripPos hint;
  } cases[] = {
      {"x0 beyond the band", {900, 21, 4.0}},
      {"row beyond the band", {40, 80, 4.0}},
      {"pixel not magenta", {41 + 4, 21, 4.0}},
      {"header check fails", {40, 21, 2.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChatFrame got = decode(img, c.hint);
    expect_frame(got, f);
    EXPECT_EQ(got.pos, found);
  }
}

TEST(Decode, TrustedHintIsTakenAsItIs) {
  const FrameSpec f = test::frame_of_length(30);
  StripStyle st;
  st.x0 = 40;
  st.y0 = 20;
  const BandImage img = band_with(800, 80, frame_bytes(f), st);
  // Another row inside the magenta column and a slightly different estimate: both pass the
  // header check, and the result carries the hint unchanged.
  const StripPos hint{40, 22, 4.02};
  const ChatFrame got = decode(img, hint);
  expect_frame(got, f);
  EXPECT_EQ(got.pos, hint);
}

// Blocks of 16 pixels sample 7 or 9 columns, so an estimate a tenth of a pixel off still reads
// the header; by block 50 it has drifted too far. Only the rounded size can read the data then.
TEST(Decode, EstimateNearAWholeSizeTriesTheWholeSizeFirst) {
  FrameSpec f = test::frame_of_length(60);  // 67 bytes, 45 data blocks, the last is block 63
  StripStyle st;
  st.block = 16;
  st.x0 = 5;
  st.y0 = 30;
  st.thickness = 16;
  st.end_marker = false;  // no end-marker candidates: only the whole size and the estimate
  const BandImage img = band_with(1100, 80, frame_bytes(f), st);
  ASSERT_EQ(decode(img).pos.block, 16.0);

  const ChatFrame near = decode(img, StripPos{5, 37, 15.9});
  expect_frame(near, f);
  EXPECT_DOUBLE_EQ(near.pos.block, 15.9);
  EXPECT_EQ(decode_error(img, StripPos{5, 37, 15.85}), kBadSum);  // 0.15 from 16: not rounded
  EXPECT_EQ(decode_error(img, StripPos{5, 37, 16.12}), kBadSum);  // 0.12 is not below 0.12
}

TEST(Decode, CutOffWinsOverChecksumInTheLastError) {
  FrameSpec f = test::frame_of_length(60);  // 67 bytes, 45 data blocks, the last is block 63
  StripStyle st;
  st.block = 16;
  st.x0 = 5;
  st.y0 = 30;
  st.thickness = 16;
  st.end_marker = false;
  // At size 16 the last block's square is columns 1017..1025; at 15.9 it is 1012..1018. A band of
  // 1015 columns loses the first (that read runs off) and keeps the second (it fails the sum).
  const BandImage img = band_with(1015, 80, frame_bytes(f), st);
  EXPECT_EQ(decode_error(img, StripPos{5, 37, 15.9}), kCutOff);
}

TEST(Decode, EndMarkerCorrectsAFractionalBlockSize) {
  // 4.9 pixels a block: the estimate 88 / 18 is rounded to 5 first, which fails; the end marker
  // gives the true size.
  FrameSpec f = test::frame_of_length(500);
  StripStyle st;
  st.block = 4.9;
  const BandImage with_marker = band_with(3840, 80, frame_bytes(f), st);
  expect_frame(decode(with_marker), f);
  st.end_marker = false;
  EXPECT_EQ(decode_error(band_with(3840, 80, frame_bytes(f), st)), kBadSum);
}

TEST(Sample, CentreSquareClampedToTheImage) {
  BandImage img(20, 9);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      std::uint8_t* p = img.px(y, x);
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = static_cast<std::uint8_t>(10 * x + y);
    }
  struct Case {
    const char* name;
    int y, x0;
    double block;
    int i;
    std::array<double, 3> want;
  } cases[] = {
      {"one pixel below block 4", 4, 0, 3.0, 2, {8, 4, 84}},  // centre 7.5 rounds to 8
      {"ties to even (2.5 -> 2)", 4, 0, 1.0, 2, {2, 4, 24}},
      {"ties to even (3.5 -> 4)", 4, 0, 1.0, 3, {4, 4, 44}},
      {"3 by 3 at block 4", 4, 0, 4.0, 1, {6, 4, 64}},
      {"5 by 5 at block 8", 4, 0, 8.0, 0, {4, 4, 44}},
      {"partly outside on the right", 4, 0, 8.0, 2, {18.5, 4, 189}},  // columns 18 and 19 of 18..22
      {"partly outside at the top", 0, 0, 8.0, 0, {4, 1, 41}},        // rows 0..2 of -2..2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = _sample(img, c.y, c.x0, c.block, c.i);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(got[k], c.want[k]);
  }
  try {
    _sample(img, 4, 0, 8.0, 3);  // centre 28, square 26..30: wholly outside
    FAIL();
  } catch (const DecodeError& e) {
    EXPECT_EQ(std::string(e.what()), kCutOff);
  }
}

TEST(DecodeWith, NearestLevelAndLowerLevelOnTies) {
  Calibration cal{};
  for (int k = 0; k < 16; ++k) cal[k] = {20.0 * k, 20.0 * k, 20.0 * k};
  // Block size 2 samples one pixel, block i at column 2i + 1. Block 19: R 30 lies halfway
  // between levels 1 and 2, G 50 between 2 and 3, B 255 is nearest to 260 (13); block 20: 0, 13, 7.
  BandImage img(47, 1);
  const std::uint8_t b19[3] = {30, 50, 255}, b20[3] = {0, 255, 140};
  std::memcpy(img.px(0, 39), b19, 3);
  std::memcpy(img.px(0, 41), b20, 3);
  EXPECT_EQ(_decode_with(img, 0, 0, 2.0, cal, 3), (std::vector<std::uint8_t>{0x12, 0xD0, 0xD7}));
  EXPECT_EQ(_decode_with(img, 0, 0, 2.0, cal).size(), 5u);  // no count: the 5 header bytes
  EXPECT_THROW(_decode_with(img, 0, 0, 2.0, cal, 10), DecodeError);  // block 25 is outside
}

// All four screen edges: a strip drawn along each edge of a fake screen is grabbed as its band
// (the vertical ones transposed) and decoded.
TEST(Decode, AllFourEdgesThroughTheBands) {
  auto clock = std::make_shared<FakeClock>();
  auto fake = std::make_shared<test::FakeCapture>(clock, 1280, 1024);
  FakePlatform platform;
  fake->install(platform);
  auto ctx = platform.open_capture();
  const auto bands = CaptureThread::_bands({0, 0, 1280, 1024});
  const test::Edge edges[] = {test::Edge::top, test::Edge::left, test::Edge::bottom, test::Edge::right};
  for (int e = 0; e < 4; ++e) {
    SCOPED_TRACE(test::edge_name(edges[e]));
    FrameSpec f = test::frame_of_length(150, static_cast<std::uint16_t>(e));
    StripStyle st;
    st.block = 3;
    fake->screen.clear();
    fake->screen.show(frame_bytes(f), st, edges[e], 25, 12);
    for (int b = 0; b < 4; ++b) {
      const BandImage img = CaptureThread::_grab(*ctx, bands[b].region, bands[b].transpose);
      EXPECT_EQ(img.height, 80);
      EXPECT_EQ(img.width, bands[b].transpose ? 1024 : 1280);
      if (b != e) {
        EXPECT_THROW(decode(img), DecodeError) << bands[b].name;
        continue;
      }
      const ChatFrame got = decode(img);
      expect_frame(got, f);
      EXPECT_EQ(got.pos.x0, 25);
      // Top and left: 12 from the edge. Bottom and right: 12 from the far side of the band.
      EXPECT_EQ(got.pos.y, (e == 0 || e == 1) ? 12 + 1 : 80 - 12 - 3 + 1);
    }
  }
}

}  // namespace
}  // namespace qm
