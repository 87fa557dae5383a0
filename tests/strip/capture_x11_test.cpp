// test-labels: gui
// Screen capture through XCB against the real X server: monitor list, grabs with and without
// shared memory, clamping to the root window.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/x11/x11_capture.h"
#include "strip/quillmot_core.h"
#include "support/strip_encoder.h"
#include "support/strip_window.h"

namespace qm {
namespace {

using test::Edge;

class X11CaptureTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    window = test::StripWindow::open();
    ASSERT_TRUE(window);
    W = window->screen_width();
    H = window->screen_height();
    ctx = open_x11_capture(nullptr, GetParam());
  }

  // The frame at the top edge, at (10, 10); returns what the screen shows there.
  std::vector<std::uint8_t> show_strip(const std::vector<std::uint8_t>& frame, test::Placement& where) {
    const BandImage strip = test::strip_image(frame, {});
    where = test::place_strip(strip, {0, 0, W, H}, Edge::top, 10, 10);
    window->show(frame, {}, Edge::top, 10, 10);
    return test::screen_pixels(strip, where);
  }

  static std::array<int, 3> bgr(const PixelImage& img, int x, int y) {
    const std::uint8_t* p = &img.bgra[(static_cast<std::size_t>(y) * img.width + x) * 4];
    return {p[0], p[1], p[2]};
  }

  std::unique_ptr<test::StripWindow> window;
  std::unique_ptr<CaptureContext> ctx;
  int W = 0, H = 0;
};

TEST_P(X11CaptureTest, MonitorListStartsWithTheBoundingBox) {
  const auto mons = ctx->monitors();
  ASSERT_GE(mons.size(), 2u);
  EXPECT_EQ(mons[0], (ScreenRect{0, 0, W, H}));
  int r = 0, b = 0;
  for (std::size_t i = 1; i < mons.size(); ++i) {
    EXPECT_GT(mons[i].width, 0);
    r = std::max(r, mons[i].left + mons[i].width);
    b = std::max(b, mons[i].top + mons[i].height);
  }
  EXPECT_EQ(r, mons[0].left + mons[0].width);
  EXPECT_EQ(b, mons[0].top + mons[0].height);
}

TEST_P(X11CaptureTest, GrabReturnsTheScreenTopDownInBgra) {
  test::Placement p;
  const auto want = show_strip(test::frame_bytes(1, 1, "Me", "pixels"), p);
  const PixelImage img = ctx->grab({p.left, p.top, p.width, p.height});
  ASSERT_EQ(img.width, p.width);
  ASSERT_EQ(img.height, p.height);
  ASSERT_EQ(img.bgra.size(), want.size());
  for (std::size_t i = 0; i < want.size(); i += 4)
    ASSERT_EQ((std::array<int, 3>{img.bgra[i], img.bgra[i + 1], img.bgra[i + 2]}),
              (std::array<int, 3>{want[i], want[i + 1], want[i + 2]}))
        << "pixel " << i / 4;
}

TEST_P(X11CaptureTest, PartsOutsideTheRootReadAsBlack) {
  test::Placement p;
  show_strip(test::frame_bytes(2, 1, "Me", "edge"), p);  // magenta start marker at (10, 10)
  const PixelImage img = ctx->grab({-40, -30, 100, 80});
  ASSERT_EQ(img.width, 100);
  ASSERT_EQ(img.height, 80);
  for (int y = 0; y < 30; ++y) ASSERT_EQ(bgr(img, 60, y), (std::array<int, 3>{0, 0, 0})) << y;
  for (int x = 0; x < 40; ++x) ASSERT_EQ(bgr(img, x, 50), (std::array<int, 3>{0, 0, 0})) << x;
  EXPECT_EQ(bgr(img, 50, 40), (std::array<int, 3>{255, 0, 255}));  // screen (10, 10)

  const PixelImage wide = ctx->grab({0, 0, W + 100, 80});
  ASSERT_EQ(wide.width, W + 100);
  EXPECT_EQ(bgr(wide, 10, 10), (std::array<int, 3>{255, 0, 255}));
  for (int x = W; x < W + 100; ++x) ASSERT_EQ(bgr(wide, x, 10), (std::array<int, 3>{0, 0, 0})) << x;

  const PixelImage outside = ctx->grab({W + 10, H + 10, 50, 20});
  EXPECT_EQ(outside.bgra, std::vector<std::uint8_t>(50 * 20 * 4, 0));
  EXPECT_TRUE(ctx->grab({5, 5, 0, 0}).bgra.empty());
  EXPECT_THROW(ctx->grab({0, 0, -1, 10}), PlatformError);
}

TEST_P(X11CaptureTest, RepeatedGrabsOfDifferentSizesReuseTheConnection) {
  test::Placement p;
  show_strip(test::frame_bytes(3, 1, "Me", "again"), p);
  for (int i = 0; i < 20; ++i) {
    const int w = 80 + (i % 5) * 700, h = 80 + (i % 3) * 400;
    const PixelImage img = ctx->grab({0, 0, w, h});
    ASSERT_EQ(img.bgra.size(), static_cast<std::size_t>(w) * h * 4);
    ASSERT_EQ(bgr(img, 10, 10), (std::array<int, 3>{255, 0, 255}));
  }
}

TEST_P(X11CaptureTest, GrabInPlaceLendsWhatGrabReturns) {
  test::Placement p;
  show_strip(test::frame_bytes(4, 1, "Me", "lent"), p);
  // Inside the screen (read where the server put it) and across its edges (copied).
  for (const ScreenRect& r : {ScreenRect{p.left, p.top, p.width, p.height}, ScreenRect{0, 0, W, 80},
                              ScreenRect{-40, -30, 100, 80}, ScreenRect{W - 50, 0, 100, 80}}) {
    const PixelImage want = ctx->grab(r);
    std::vector<std::uint8_t> got;
    ctx->grab_in_place(r, [&](const std::uint8_t* bgra) { got.assign(bgra, bgra + want.bgra.size()); });
    EXPECT_EQ(got, want.bgra) << r.left << "," << r.top << " " << r.width << "x" << r.height;
  }
  EXPECT_THROW(ctx->grab_in_place({0, 0, -1, 10}, [](const std::uint8_t*) {}), PlatformError);
}

TEST_P(X11CaptureTest, ABandOfTheRealScreenDecodes) {
  const auto frame = test::frame_bytes(77, 5, "Тралл", "За Орду! |cff1eff00|Hitem:1|h[Меч]|h|r");
  test::Placement p;
  show_strip(frame, p);
  const BandImage band = CaptureThread::_grab(*ctx, {0, 0, W, 80}, false);
  const ChatFrame got = decode(band);
  EXPECT_EQ(got.seq, 77);
  EXPECT_EQ(got.sender, "Тралл");
  EXPECT_EQ(got.text, "За Орду! |cff1eff00|Hitem:1|h[Меч]|h|r");
}

INSTANTIATE_TEST_SUITE_P(SharedMemoryAndPlain, X11CaptureTest, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "shm" : "plain"; });

TEST(X11Capture, NoServerIsAnError) {
  EXPECT_THROW(open_x11_capture(":9999"), PlatformError);
  EXPECT_THROW(open_x11_capture("not a display"), PlatformError);
}

}  // namespace
}  // namespace qm
