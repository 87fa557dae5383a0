// test-labels: gui
// Colour-key holes and back-window stacking on a real X server of the test's own, read back
// from the screen, with and without a compositing manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "platform/x11/x11_layers.h"
#include "platform/x11/x11_platform.h"
#include "platform/x11/x11_window.h"
#include "support/private_x_suite.h"
#include "tk/tk.h"

// Last: Xlib's macros would break the headers above.
#include <X11/extensions/shape.h>

namespace qm {
namespace {

using namespace std::chrono_literals;
using x11::ShapeRect;

constexpr std::uint32_t kKey = 0x010203;
constexpr std::uint32_t K = kKey;   // a key pixel in the tables below
constexpr std::uint32_t O = 0xffffff;  // any other

std::vector<ShapeRect> kept(const std::vector<std::uint32_t>& px, int w) {
  return x11::kept_rectangles(px.data(), w, static_cast<int>(px.size()) / w, static_cast<std::size_t>(w), kKey,
                              0xffffff);
}

TEST(KeyHoleShape, KeptPixelsAsBandedRectangles) {
  const struct {
    const char* what;
    int w;
    std::vector<std::uint32_t> px;
    std::vector<ShapeRect> rects;
  } cases[] = {
      {"no key: one rectangle", 3, {O, O, O, O, O, O}, {{0, 0, 3, 2}}},
      {"all key: nothing kept", 2, {K, K, K, K}, {}},
      {"runs per row, left to right", 5, {O, K, O, O, K}, {{0, 0, 1, 1}, {2, 0, 2, 1}}},
      {"equal rows join into a band", 3, {K, O, K, K, O, K, K, O, K}, {{1, 0, 1, 3}}},
      {"a different row starts a new band", 3,
       {O, K, O, O, K, O, K, K, O, K, K, O},
       {{0, 0, 1, 2}, {2, 0, 1, 2}, {2, 2, 1, 2}}},
      {"an empty row between bands", 2, {O, O, K, K, O, O}, {{0, 0, 2, 1}, {0, 2, 2, 1}}},
      {"key rows first", 2, {K, K, K, K, O, K}, {{0, 2, 1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(kept(c.px, c.w), c.rects);
  }
  // Bits outside the colour masks (the alpha byte of a 32-bit pixel) do not count, and a near
  // colour (an anti-aliased edge) is kept.
  const std::vector<std::uint32_t> px{0xff010203, 0x00010204, 0x7f010203};
  EXPECT_EQ(kept(px, 3), (std::vector<ShapeRect>{{1, 0, 1, 1}}));
  // Rows are read at the stride, not at the width.
  const std::vector<std::uint32_t> strided{O, K, 0, K, O, 0};
  EXPECT_EQ(x11::kept_rectangles(strided.data(), 2, 2, 3, kKey, 0xffffff),
            (std::vector<ShapeRect>{{0, 0, 1, 1}, {1, 1, 1, 1}}));
}

TEST(KeyHoleShape, KeyPixelUnderTheVisualsMasks) {
  EXPECT_EQ(x11::pixel_of(0x010203, 0xff0000, 0xff00, 0xff), 0x010203u);
  EXPECT_EQ(x11::pixel_of(0x010203, 0xff, 0xff00, 0xff0000), 0x030201u);
  EXPECT_EQ(x11::pixel_of(0xffffff, 0xf800, 0x7e0, 0x1f), 0xffffu);  // 16-bit 565
  EXPECT_EQ(x11::pixel_of(0x808080, 0xf800, 0x7e0, 0x1f), (16u << 11) | (32u << 5) | 16u);
}

int bounding_rectangles(Display* d, Window w) {
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(d, w, ShapeBounding, &count, &ordering);
  if (rects) XFree(rects);
  return count;
}

using test::parent_of;
using test::stack_index;

class X11Layers : public test::PrivateXSuite {
 protected:
  bool shows(Tk& tk, int x, int y, unsigned long rgb) {
    return settle(tk, [&] { return x_->pixel(x, y) == rgb; });
  }

  // A red "game" window under the overlay ".", 300x200 at (100, 100): a blue strip 60 high on top,
  // below it a region in the colour key with a white 40x20 patch at (50, 50) of the region.
  void build(Tk& tk) {
    tk.call({"toplevel", ".game", "-background", "red"});
    tk.call({"wm", "overrideredirect", ".game", true});
    tk.call({"wm", "geometry", ".game", "600x500+0+0"});
    tk.bind(".game", "<Button-1>", [this] { ++game_clicks_; });
    tk.call({"wm", "overrideredirect", ".", true});
    tk.call({"wm", "geometry", ".", "300x200+100+100"});
    tk.call({".", "configure", "-background", "#010203"});
    tk.call({"frame", ".solid", "-background", "blue", "-height", 60});
    tk.call({"pack", ".solid", "-fill", "x"});
    tk.call({"frame", ".feed", "-background", "#010203"});
    tk.call({"pack", ".feed", "-fill", "both", "-expand", true});
    tk.call({"frame", ".feed.patch", "-background", "white", "-width", 40, "-height", 20});
    tk.call({"place", ".feed.patch", "-x", 50, "-y", 50});
    tk.bind(".", "<Button-1>", [this] { ++overlay_clicks_; });
    tk.update();
    ASSERT_TRUE(settle(tk, [&] {
      return tk.call({"winfo", "viewable", "."}) == "1" && tk.call({"winfo", "viewable", ".game"}) == "1";
    }));
    ASSERT_TRUE(platform_->keep_on_top(tk, "."));
    ASSERT_TRUE(shows(tk, 150, 130, 0x0000ff));
  }

  // Cuts, runs the events and checks the three kinds of place: strip, patch, bare key.
  void expect_holes(Tk& tk, const std::string& when) {
    SCOPED_TRACE(when);
    ASSERT_TRUE(platform_->cut_key_holes(tk, ".", kKey));
    EXPECT_TRUE(shows(tk, 150, 130, 0x0000ff)) << "the strip stays";
    EXPECT_TRUE(shows(tk, 170, 220, 0xffffff)) << "the patch stays";
    EXPECT_TRUE(shows(tk, 300, 250, 0xff0000)) << "the game shows through the key ";
  }

  std::shared_ptr<Platform> platform_ = make_x11_platform();
  int game_clicks_ = 0, overlay_clicks_ = 0;
};

TEST_F(X11Layers, TheServerOffersShapeAndComposite) {
  Tk tk;
  EXPECT_TRUE(x11::layers_supported(tk));
  FakePlatform fake;
  fake.layers = true;
  EXPECT_TRUE(fake.layers_supported(tk));
  fake.layers = false;
  EXPECT_FALSE(fake.layers_supported(tk));
  EXPECT_FALSE(fake.cut_key_holes(tk, ".", kKey));
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{"layers_supported", "layers_supported", "cut_key_holes . 010203"}));
}

TEST_F(X11Layers, HolesShowTheWindowBelowAndFollowEveryRedrawWithAndWithoutCompositor) {
  Tk tk;
  build(tk);
  Display* d = x_->probe();
  const Window wrapper = *platform_->window_handle(tk, ".");
  for (const bool compositor : {false, true}) {
    SCOPED_TRACE(compositor ? "xcompmgr" : "no compositor");
    if (compositor) {
      ASSERT_TRUE(x_->start_compositor());
    }
    expect_holes(tk, "first cut");

    // Redrawn while cut: the window's own pixels, not what shows through, decide the next cut.
    tk.call({".feed", "configure", "-background", "#00ff00"});
    tk.update();
    ASSERT_TRUE(platform_->cut_key_holes(tk, ".", kKey));
    EXPECT_TRUE(shows(tk, 300, 250, 0x00ff00)) << "the region is opaque now";
    EXPECT_EQ(bounding_rectangles(d, wrapper), 1);
    tk.call({".feed", "configure", "-background", "#010203"});
    tk.update();
    expect_holes(tk, "key again");

    // Moved and made larger: the cut follows the new size.
    tk.call({"wm", "geometry", ".", "340x240+90+90"});
    tk.update();
    ASSERT_TRUE(platform_->cut_key_holes(tk, ".", kKey));
    EXPECT_TRUE(shows(tk, 400, 300, 0xff0000));
    EXPECT_TRUE(shows(tk, 140, 120, 0x0000ff));
    tk.call({"wm", "geometry", ".", "300x200+100+100"});
    tk.update();
    expect_holes(tk, "back in place");

    // Without holes the key colour itself shows again.
    ASSERT_TRUE(platform_->clear_key_holes(tk, "."));
    EXPECT_TRUE(shows(tk, 300, 250, 0x010203));
    EXPECT_EQ(bounding_rectangles(d, wrapper), 1);
  }
}

TEST_F(X11Layers, HolesShowWhenTheCompositorRanBeforeTheWindowAndAfterHolesCameBack) {
  ASSERT_TRUE(x_->start_compositor());
  Tk tk;
  build(tk);
  expect_holes(tk, "first cut of a new window");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(platform_->clear_key_holes(tk, "."));
    EXPECT_TRUE(shows(tk, 300, 250, 0x010203));
    expect_holes(tk, "after no holes");
    tk.call({".feed", "configure", "-background", "#00ff00"});
    tk.update();
    ASSERT_TRUE(platform_->cut_key_holes(tk, ".", kKey));
    EXPECT_TRUE(shows(tk, 300, 250, 0x00ff00));
    tk.call({".feed", "configure", "-background", "#010203"});
    tk.update();
    expect_holes(tk, "after no key pixels");
  }
  // The nudge keeps the opacity the window had.
  tk.call({"wm", "attributes", ".", "-alpha", 0.5});
  tk.update();
  ASSERT_TRUE(platform_->clear_key_holes(tk, "."));
  ASSERT_TRUE(platform_->cut_key_holes(tk, ".", kKey));
  EXPECT_EQ(tk.call({"wm", "attributes", ".", "-alpha"}), "0.5");
  EXPECT_TRUE(shows(tk, 150, 130, 0x80007f)) << "blue at half over red";
  tk.call({"wm", "attributes", ".", "-alpha", 1.0});
}

TEST_F(X11Layers, APatchThatMovesLeavesAHoleBehind) {
  ASSERT_TRUE(x_->start_compositor());
  Tk tk;
  build(tk);
  expect_holes(tk, "cut");
  for (int round = 0; round < 3; ++round) {
    tk.call({"place", ".feed.patch", "-x", 150, "-y", 50});
    tk.update();
    ASSERT_TRUE(platform_->cut_key_holes(tk, ".", kKey));
    EXPECT_TRUE(shows(tk, 170, 220, 0xff0000));
    EXPECT_TRUE(shows(tk, 270, 220, 0xffffff));
    tk.call({"place", ".feed.patch", "-x", 50, "-y", 50});
    tk.update();
    ASSERT_TRUE(platform_->cut_key_holes(tk, ".", kKey));
    EXPECT_TRUE(shows(tk, 170, 220, 0xffffff));
    EXPECT_TRUE(shows(tk, 270, 220, 0xff0000));
  }
}

TEST_F(X11Layers, ClicksInAHoleReachTheWindowBelow) {
  Tk tk;
  build(tk);
  expect_holes(tk, "cut");
  click(300, 250);
  ASSERT_TRUE(settle(tk, [&] { return game_clicks_ == 1; }));
  click(150, 130);
  ASSERT_TRUE(settle(tk, [&] { return overlay_clicks_ == 1; }));
  click(170, 220);  // the patch
  ASSERT_TRUE(settle(tk, [&] { return overlay_clicks_ == 2; }));
  ASSERT_TRUE(platform_->clear_key_holes(tk, "."));
  click(300, 250);
  ASSERT_TRUE(settle(tk, [&] { return overlay_clicks_ == 3; }));
  EXPECT_EQ(game_clicks_, 1);
}

TEST_F(X11Layers, AWindowThatIsNotOnScreenIsNotCut) {
  Tk tk;
  build(tk);
  const auto shown = platform_->window_state(tk, ".");
  ASSERT_TRUE(shown);
  EXPECT_EQ(*shown, (WindowState{*platform_->window_handle(tk, "."), true, {100, 100, 300, 200}}));
  tk.call({"wm", "withdraw", "."});
  tk.update();
  EXPECT_FALSE(platform_->cut_key_holes(tk, ".", kKey));
  EXPECT_FALSE(platform_->window_state(tk, ".")->mapped);
  EXPECT_EQ(platform_->window_state(tk, ".nosuch"), std::nullopt);
  tk.call({"wm", "deiconify", "."});
  ASSERT_TRUE(settle(tk, [&] { return tk.call({"winfo", "viewable", "."}) == "1"; }));
  expect_holes(tk, "mapped again");
  EXPECT_FALSE(platform_->cut_key_holes(tk, ".nosuch", kKey));
  EXPECT_FALSE(platform_->clear_key_holes(tk, ".nosuch"));
}

TEST_F(X11Layers, StackBelowPutsABackWindowDirectlyUnderTheMainWindowFramedOrNot) {
  ASSERT_TRUE(x_->start_window_manager());
  Display* d = x_->probe();
  Tk tk;
  auto id = [&](const std::string& path) { return *x11::parse_window_id(tk.call({"winfo", "id", path})); };
  tk.call({"wm", "geometry", ".", "300x200+100+100"});
  for (const char* path : {".back", ".other"}) {
    tk.call({"toplevel", path});
    tk.call({"wm", "overrideredirect", path, true});
    tk.call({"wm", "geometry", path, "100x100+150+150"});
  }
  ASSERT_TRUE(settle(tk, [&] {
    const Window w = parent_of(d, id("."));
    return w && parent_of(d, w) != DefaultRootWindow(d) && tk.call({"winfo", "viewable", ".other"}) == "1";
  })) << "openbox frames the main window";
  XSync(d, False);
  ASSERT_GT(stack_index(d, id(".back")), stack_index(d, id(".")));

  ASSERT_TRUE(platform_->stack_below(tk, ".back", "."));
  XSync(d, False);
  EXPECT_EQ(stack_index(d, id(".back")) + 1, stack_index(d, id("."))) << "right below the frame";

  // Without frame.
  tk.call({"wm", "withdraw", "."});
  tk.update();
  tk.call({"wm", "overrideredirect", ".", true});
  tk.call({"wm", "deiconify", "."});
  ASSERT_TRUE(settle(tk, [&] { return parent_of(d, parent_of(d, id("."))) == DefaultRootWindow(d); }));
  ASSERT_TRUE(platform_->keep_on_top(tk, "."));
  ASSERT_TRUE(platform_->stack_below(tk, ".other", "."));
  ASSERT_TRUE(platform_->stack_below(tk, ".back", "."));
  XSync(d, False);
  EXPECT_EQ(stack_index(d, id(".back")) + 1, stack_index(d, id(".")));
  EXPECT_EQ(stack_index(d, id(".other")) + 2, stack_index(d, id(".")));

  EXPECT_FALSE(platform_->stack_below(tk, ".nosuch", "."));
  EXPECT_FALSE(platform_->stack_below(tk, ".back", ".back"));
}

}  // namespace
}  // namespace qm
