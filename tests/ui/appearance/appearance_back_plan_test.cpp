// The back windows' plan without widgets: which windows exist, their colour and alpha, where they
// are placed and when, the tick, and the input and log rules.
#include <gtest/gtest.h>

#include "settings/tables.h"
#include "ui/appearance/back_windows.h"

namespace qm {
namespace {

using A = BackAction;
using R = Region;
using Steps = std::vector<BackStep>;

constexpr LayerSupport kFull{true, true};
constexpr LayerSupport kHolesOnly{true, false};
constexpr LayerSupport kNone{false, false};

Look look(const char* color, int op) { return Look{color, *hex_color_rgb(color), op}; }
// head and foot share the panel look, as the settings have it.
RegionLooks looks(Look panel, Look feed) { return {panel, feed, panel}; }

BackStep create(BackId id, R r) { return {A::create, id, r, "", 0, {}}; }
BackStep recolour(BackId id, R r, const char* c) { return {A::recolour, id, r, c, 0, {}}; }
BackStep alpha(BackId id, R r, double a) { return {A::alpha, id, r, "", a, {}}; }
BackStep destroy(BackId id, R r) { return {A::destroy, id, r, "", 0, {}}; }
BackStep place(BackId id, R r, ScreenRect rect) { return {A::place, id, r, "", 0, rect}; }
BackStep restack(BackId id, R r) { return {A::restack, id, r, "", 0, {}}; }
BackStep hide(BackId id, R r) { return {A::hide, id, r, "", 0, {}}; }

const ScreenRect kHead{100, 100, 480, 26}, kFeed{100, 126, 480, 300}, kFoot{100, 426, 480, 74};
const RegionRects kShown{kHead, kFeed, kFoot};

ScreenRect moved(ScreenRect r) {
  r.left += 50;
  return r;
}

std::vector<R> regions(const BackPlanner& p) {
  std::vector<R> out;
  for (const BackRecord& b : p.backs()) out.push_back(b.region);
  return out;
}

void set_up_all(BackPlanner& p) {
  for (const BackRecord& b : p.backs()) p.setup_done(b.id, true);
}

TEST(BackWindowPlan, WhichRegionsGetOneAndWithWhatColourAndAlpha) {
  const struct {
    const char* what;
    RegionLooks looks;
    LayerSupport support;
    Steps steps;
  } cases[] = {
      {"both translucent: head, feed, foot in this order",
       looks(look("#202020", 60), look("#102030", 55)),
       kFull,
       {create(1, R::head), recolour(1, R::head, "#202020"), alpha(1, R::head, 0.6), create(2, R::feed),
        recolour(2, R::feed, "#102030"), alpha(2, R::feed, 0.55), create(3, R::foot), recolour(3, R::foot, "#202020"),
        alpha(3, R::foot, 0.6)}},
      {"only the feed", looks(look("#202020", 100), look("#102030", 1)), kFull,
       {create(1, R::feed), recolour(1, R::feed, "#102030"), alpha(1, R::feed, 0.01)}},
      {"only the panel", looks(look("#202020", 99), look("#102030", 100)), kFull,
       {create(1, R::head), recolour(1, R::head, "#202020"), alpha(1, R::head, 0.99), create(2, R::foot),
        recolour(2, R::foot, "#202020"), alpha(2, R::foot, 0.99)}},
      {"opacity 0 is a bare hole, 100 no hole", looks(look("#202020", 0), look("#102030", 100)), kFull, {}},
      {"no compositing manager: opaque regions, no windows", looks(look("#202020", 60), look("#102030", 40)),
       kHolesOnly, {}},
      {"no colour key at all", looks(look("#202020", 60), look("#102030", 40)), kNone, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BackPlanner p;
    EXPECT_EQ(p.update(c.looks, c.support, false), c.steps);
  }
}

TEST(BackWindowPlan, LookChangesRecolourKeepOrDestroyTheWindows) {
  BackPlanner p;
  p.update(looks(look("#202020", 100), look("#102030", 50)), kFull, false);
  EXPECT_EQ(regions(p), (std::vector<R>{R::feed}));
  const struct {
    const char* what;
    RegionLooks looks;
    Steps steps;
    std::vector<R> after;
  } steps[] = {
      {"50 to 70: the same window, new colour and alpha", looks(look("#202020", 100), look("#405060", 70)),
       {recolour(1, R::feed, "#405060"), alpha(1, R::feed, 0.7)},
       {R::feed}},
      {"the panel later: its windows come after the feed's", looks(look("#303030", 80), look("#405060", 70)),
       {create(2, R::head), recolour(2, R::head, "#303030"), alpha(2, R::head, 0.8), recolour(1, R::feed, "#405060"),
        alpha(1, R::feed, 0.7), create(3, R::foot), recolour(3, R::foot, "#303030"), alpha(3, R::foot, 0.8)},
       {R::feed, R::head, R::foot}},
      {"feed to 100: destroyed", looks(look("#303030", 80), look("#405060", 100)),
       {recolour(2, R::head, "#303030"), alpha(2, R::head, 0.8), destroy(1, R::feed), recolour(3, R::foot, "#303030"),
        alpha(3, R::foot, 0.8)},
       {R::head, R::foot}},
      {"panel to 0: destroyed", looks(look("#303030", 0), look("#405060", 100)),
       {destroy(2, R::head), destroy(3, R::foot)},
       {}},
      {"feed back to 50: a new window, never the old one's id", looks(look("#303030", 0), look("#405060", 50)),
       {create(4, R::feed), recolour(4, R::feed, "#405060"), alpha(4, R::feed, 0.5)},
       {R::feed}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(p.update(s.looks, kFull, false), s.steps);
    EXPECT_EQ(regions(p), s.after);
  }
  // The compositing manager went away: the next look applied removes them.
  EXPECT_EQ(p.update(looks(look("#303030", 0), look("#405060", 50)), kHolesOnly, false), (Steps{destroy(4, R::feed)}));
  EXPECT_TRUE(p.empty());
}

TEST(BackWindowPlan, WhileTheOverlayIsHiddenWindowsShowNothingAndKeepTheirOpacity) {
  BackPlanner p;
  EXPECT_EQ(p.update(looks(look("#202020", 100), look("#102030", 40)), kFull, true),
            (Steps{create(1, R::feed), recolour(1, R::feed, "#102030"), alpha(1, R::feed, 0.0)}));
  EXPECT_EQ(p.find(1)->op, 0.4);
  EXPECT_EQ(p.setup_alpha(1, true), 0.0);
  EXPECT_EQ(p.update(looks(look("#202020", 100), look("#102030", 65)), kFull, true),
            (Steps{recolour(1, R::feed, "#102030"), alpha(1, R::feed, 0.0)}));
  EXPECT_EQ(p.overlay_alpha(false), (Steps{alpha(1, R::feed, 0.65)})) << "shown again at the newest opacity";
  EXPECT_EQ(p.overlay_alpha(true), (Steps{alpha(1, R::feed, 0.0)}));
  EXPECT_EQ(p.find(1)->op, 0.65);
  EXPECT_EQ(p.setup_alpha(1, false), 0.65);
}

TEST(BackWindowPlan, PlacedAfterSetUpMovedOnlyWhenTheRegionMovesHiddenWhileNotVisible) {
  BackPlanner p;
  p.update(looks(look("#202020", 60), look("#102030", 40)), kFull, false);
  EXPECT_EQ(p.sync(kShown, false), Steps{}) << "nothing is placed before its set-up";
  EXPECT_EQ(p.sync(kShown, true), Steps{});
  p.setup_done(1, true);
  p.setup_done(2, false);  // a failed set-up: that window stays where it was made
  p.setup_done(3, true);
  const ScreenRect moved_feed{150, 126, 480, 300};
  const struct {
    const char* what;
    RegionRects rects;
    bool force;
    Steps steps;
  } syncs[] = {
      {"first sync after the set-ups", kShown, false, {place(1, R::head, kHead), place(3, R::foot, kFoot)}},
      {"nothing moved", kShown, false, {}},
      {"forced: stacked again where they are, not moved", kShown, true, {restack(1, R::head), restack(3, R::foot)}},
      {"collapsed to the head: the foot hides", {kHead, std::nullopt, std::nullopt}, false, {hide(3, R::foot)}},
      {"still collapsed", {kHead, std::nullopt, std::nullopt}, true, {restack(1, R::head)}},
      {"expanded", kShown, false, {place(3, R::foot, kFoot)}},
      {"dragged", {ScreenRect{150, 100, 480, 26}, moved_feed, ScreenRect{150, 426, 480, 74}}, false,
       {place(1, R::head, {150, 100, 480, 26}), place(3, R::foot, {150, 426, 480, 74})}},
      {"the main window withdrawn", {}, false, {hide(1, R::head), hide(3, R::foot)}},
      {"withdrawn, forced", {}, true, {}},
  };
  for (const auto& s : syncs) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(p.sync(s.rects, s.force), s.steps);
  }
  // A later set-up starts unplaced again.
  p.setup_done(2, true);
  EXPECT_EQ(p.sync(kShown, false), (Steps{place(1, R::head, kHead), place(2, R::feed, kFeed), place(3, R::foot, kFoot)}));
}

TEST(BackWindowPlan, TheTickForcesEveryFourthSyncAndStopsWhenNoWindowIsLeft) {
  BackPlanner p;
  EXPECT_FALSE(p.ticking());
  p.update(looks(look("#202020", 100), look("#102030", 40)), kFull, false);
  EXPECT_TRUE(p.arm_tick());
  p.update(looks(look("#202020", 100), look("#102030", 45)), kFull, false);
  EXPECT_FALSE(p.arm_tick()) << "one tick at a time";
  set_up_all(p);
  EXPECT_EQ(p.sync(kShown, false), (Steps{place(1, R::feed, kFeed)}));
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    const auto steps = p.tick(kShown);
    ASSERT_TRUE(steps);
    EXPECT_EQ(*steps, n % 4 == 0 ? Steps{restack(1, R::feed)} : Steps{});
  }
  EXPECT_EQ(p.ticks(), 8);
  // A tick also follows a move that no event reported.
  EXPECT_EQ(*p.tick({std::nullopt, moved(kFeed), std::nullopt}), (Steps{place(1, R::feed, moved(kFeed))}));

  p.destroy_all();
  EXPECT_EQ(p.tick(kShown), std::nullopt) << "the first tick without windows stops";
  EXPECT_FALSE(p.ticking());
  EXPECT_EQ(p.ticks(), 9) << "never reset";
  p.update(looks(look("#202020", 100), look("#102030", 40)), kFull, false);
  EXPECT_TRUE(p.arm_tick()) << "a new window starts the tick again";
}

TEST(BackWindowPlan, ASetUpOrTickNeverReachesAWindowThatIsGone) {
  // A slider dragged across 0 and 100: windows made and destroyed before their set-up.
  BackPlanner p;
  p.update(looks(look("#202020", 100), look("#102030", 50)), kFull, false);  // window 1
  p.update(looks(look("#202020", 100), look("#102030", 100)), kFull, false);
  p.update(looks(look("#202020", 100), look("#102030", 30)), kFull, false);  // window 2
  p.update(looks(look("#202020", 100), look("#102030", 0)), kFull, false);
  p.update(looks(look("#202020", 100), look("#102030", 70)), kFull, false);  // window 3
  EXPECT_EQ(p.setup_alpha(1, false), std::nullopt);
  EXPECT_EQ(p.setup_alpha(2, false), std::nullopt);
  p.setup_done(1, true);
  p.setup_done(2, true);
  EXPECT_EQ(p.sync(kShown, true), Steps{}) << "the late set-ups of gone windows set up nothing";
  EXPECT_EQ(p.setup_alpha(3, false), 0.7);
  p.setup_done(3, true);
  EXPECT_EQ(p.sync(kShown, false), (Steps{place(3, R::feed, kFeed)}));

  // Destroyed by another client: a late set-up of it sets up nothing either.
  p.lost(3);
  EXPECT_EQ(p.setup_alpha(3, false), std::nullopt);
  p.setup_done(3, true);
  EXPECT_EQ(p.sync(kShown, true), Steps{});
}

TEST(BackWindowPlan, AWindowDestroyedFromOutsideIsMadeAgainAtTheNextSync) {
  BackPlanner p;
  p.update(looks(look("#202020", 60), look("#102030", 50)), kFull, false);  // 1 head, 2 feed, 3 foot
  for (BackId id : {1, 2, 3}) p.setup_done(id, true);
  p.sync(kShown, false);
  p.lost(2);
  EXPECT_FALSE(p.empty());
  EXPECT_EQ(p.sync(kShown, true), (Steps{restack(1, R::head), restack(3, R::foot)})) << "nothing for the lost one";
  EXPECT_EQ(p.remake(false), (Steps{create(4, R::feed), recolour(4, R::feed, "#102030"), alpha(4, R::feed, 0.5)}));
  EXPECT_EQ(regions(p), (std::vector<R>{R::head, R::foot, R::feed})) << "made later, so last";
  EXPECT_EQ(p.remake(false), Steps{}) << "once";
  EXPECT_EQ(p.setup_alpha(4, false), 0.5);
  p.setup_done(4, true);
  EXPECT_EQ(p.sync(kShown, false), (Steps{place(4, R::feed, kFeed)}));

  // While the overlay is hidden it comes back invisible; a look changed before the next sync
  // decides instead, and a destroy of all leaves nothing to make.
  p.lost(1);
  EXPECT_EQ(p.remake(true), (Steps{create(5, R::head), recolour(5, R::head, "#202020"), alpha(5, R::head, 0.0)}));
  p.lost(3);
  EXPECT_EQ(p.update(looks(look("#303030", 100), look("#102030", 50)), kFull, false),
            (Steps{destroy(5, R::head), recolour(4, R::feed, "#102030"), alpha(4, R::feed, 0.5)}));
  EXPECT_EQ(p.remake(false), Steps{});
  EXPECT_EQ(regions(p), (std::vector<R>{R::feed}));
  p.lost(4);
  EXPECT_EQ(p.destroy_all(), (Steps{destroy(4, R::feed)}));
  EXPECT_EQ(p.remake(false), Steps{});
}

TEST(BackWindowPlan, LooksOfTheRegionsFromTheSettings) {
  Settings s = DEFAULTS();
  s["look"] = {{"panel", {{"color", "#112233"}, {"op", 60}}}, {"feed", {{"color", "#445566"}, {"op", 35}}}};
  EXPECT_EQ(region_looks(s), looks(look("#112233", 60), look("#445566", 35)));
  EXPECT_EQ(clear_key_rgb(), 0x010203u);
}

TEST(BackWindowPlan, RegionRectangleAroundTheMappedRoots) {
  const struct {
    std::vector<ScreenRect> roots;
    std::optional<ScreenRect> rect;
  } cases[] = {
      {{}, std::nullopt},
      {{{10, 20, 300, 24}}, ScreenRect{10, 20, 300, 24}},
      {{{10, 20, 300, 24}, {10, 45, 300, 200}}, ScreenRect{10, 20, 300, 225}},  // tab bar, line, chat view
      {{{10, 45, 300, 200}, {5, 20, 200, 10}}, ScreenRect{5, 20, 305, 225}},
      {{{-40, -5, 100, 30}}, ScreenRect{-40, -5, 100, 30}},
      {{{10, 20, 1, 24}}, std::nullopt},  // under 2 wide
      {{{10, 20, 300, 1}}, std::nullopt},
      {{{10, 20, 2, 2}}, ScreenRect{10, 20, 2, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(region_rect(c.roots), c.rect);
}

// As the chat view's own bindings find a message: the character nearest the point inside the
// text area, none in the padding or below the last line.
TEST(BackWindowInput, AClickSelectsWhereAClickOnTheChatViewWould) {
  // A chat view 372x188 with 6 pixels of padding at the sides and 4 at the top and bottom; its
  // first display line holds 68 pixels of text from x 6, 18 high at y 4.
  const ScreenRect line{6, 4, 68, 18};
  const struct {
    const char* what;
    int x, y;
    std::optional<ScreenRect> line;
    std::vector<std::string> tags;
    std::optional<long long> id;
  } cases[] = {
      {"on a letter", 30, 10, line, {"m12", "main"}, 12},
      {"in a gap between words", 40, 10, line, {"main", "m12", "selected"}, 12},
      {"the first message tag decides", 30, 10, line, {"m7", "m12"}, 7},
      {"other tags before it", 30, 10, line, {"meta", "m", "m1x", "p12", "m99"}, 99},
      {"right of a short line: the line end's tags", 150, 10, line, {"m12"}, 12},
      {"just past the text", 74, 10, line, {"m12"}, 12},
      {"the last pixel of the text area", 365, 21, line, {"m12"}, 12},
      {"right of the text area, in the padding", 366, 10, line, {"m12"}, std::nullopt},
      {"left of the text, in the padding", 5, 10, line, {"m12"}, std::nullopt},
      {"above the first line, in the padding", 30, 3, line, {"m12"}, std::nullopt},
      {"below the last line", 30, 100, ScreenRect{6, 58, 0, 18}, {}, std::nullopt},
      {"below the last line, nearest line tagged", 30, 100, line, {"m12"}, std::nullopt},
      {"in the padding below a line", 30, 185, ScreenRect{6, 170, 300, 18}, {"m12"}, std::nullopt},
      {"no line there", 30, 10, std::nullopt, {"m12"}, std::nullopt},
      {"no message tag", 30, 10, line, {"main", "selected"}, std::nullopt},
      {"an id too large is no message", 30, 10, line, {"m99999999999999999999", "m5"}, std::nullopt},
      {"outside the view", 380, 10, ScreenRect{6, 4, 400, 18}, {"m12"}, std::nullopt},
      {"above the view", 30, -1, line, {"m12"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BackClickProbe probe{c.x, c.y, 372, 188, 6, 4, c.line, c.tags};
    EXPECT_EQ(back_click_message(probe), c.id);
  }
}

TEST(LayerLog, BlocksListTheMainWindowAndEveryBackWindowInOrder) {
  const LocalTime t{2024, 5, 6, 7, 8, 9, 123};
  const LocalTime whole{2024, 5, 6, 7, 8, 9, 0};
  const WindowState head{4194345, true, {100, 100, 480, 26}};
  const WindowState feed{4194360, false, {-5, 126, 480, 300}};
  EXPECT_EQ(layers_block(t, 4194313, {}), "--- 2024-05-06 07:08:09.000123  main=4194313\n");
  EXPECT_EQ(layers_block(whole, 4194313, {{R::head, head, 0.6}, {R::feed, std::nullopt, 0.55}, {R::foot, std::nullopt, 0.6}}),
            "--- 2024-05-06 07:08:09  main=4194313\n"
            "head: hwnd=4194345 visible=1 rect=(100,100,580,126) op=0.6\n"
            "feed: no hwnd\n"
            "foot: no hwnd\n");
  EXPECT_EQ(layers_block(t, 1, {{R::feed, feed, 0.07}, {R::foot, WindowState{0, true, {}}, 0.5}}),
            "--- 2024-05-06 07:08:09.000123  main=1\n"
            "feed: hwnd=4194360 visible=0 rect=(-5,126,475,426) op=0.07\n"
            "foot: no hwnd\n");
  EXPECT_EQ(layers_block(whole, 1, {{R::head, head, 0.01}, {R::head, head, 0.99}}),
            "--- 2024-05-06 07:08:09  main=1\n"
            "head: hwnd=4194345 visible=1 rect=(100,100,580,126) op=0.01\n"
            "head: hwnd=4194345 visible=1 rect=(100,100,580,126) op=0.99\n");
  EXPECT_FALSE(append_layers_log("", "x\n"));
  EXPECT_FALSE(append_layers_log("/nonexistent-folder/layers.log", "x\n"));
}

}  // namespace
}  // namespace qm
