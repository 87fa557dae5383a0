/*
 * Drives the overlay's hide and show as a state machine on a fake clock, without a window. hide,
 * show and poll return the steps the caller has to carry out, in order, and an empty list if
 * nothing changes. A hide sets a deadline 20 seconds ahead; a show clears it, and a poll that
 * reaches it acts as a show.
 */
#include <gtest/gtest.h>

#include "base/clock.h"
#include "ui/appearance/overlay_state.h"

namespace qm {
namespace {

using Steps = std::vector<OverlayStep>;
using S = OverlayStep;

// The lists are compared in order. Showing takes click-through off first and raises the window
// last, once it is visible again.
const Steps kHideFaded{S::back_windows_clear, S::root_clear, S::click_through_on};
const Steps kShowFaded{S::click_through_off, S::root_opaque, S::back_windows_restore, S::keep_on_top};
const Steps kHideWithdrawn{S::back_windows_clear, S::withdraw, S::click_through_on};
const Steps kShowWithdrawn{S::click_through_off, S::deiconify, S::back_windows_restore, S::keep_on_top};

class Overlay : public ::testing::Test {
 protected:
  // Declared before v_, which is constructed from it: members are built in the order of their
  // declaration.
  FakeClock clock_{1000.0};
  OverlayVisibility v_{clock_};
};

TEST_F(Overlay, HideAndShowOnRequest) {
  EXPECT_FALSE(v_.hidden());
  EXPECT_EQ(v_.show(), Steps{}) << "a show without a hide changes nothing";
  EXPECT_EQ(v_.hide(true), kHideFaded);
  EXPECT_TRUE(v_.hidden());
  EXPECT_FALSE(v_.withdrawn());
  clock_.advance(5);
  EXPECT_EQ(v_.show(), kShowFaded);
  EXPECT_FALSE(v_.hidden());
  EXPECT_EQ(v_.auto_show_at(), std::nullopt);
  clock_.advance(30);
  EXPECT_EQ(v_.poll(), Steps{}) << "the cancelled automatic show never comes";
}

// The deadline is inclusive: a hide at 1000 shows at exactly 1020, and the later one at 1021 shows
// at 1041.
TEST_F(Overlay, ShowsByItselfTwentySecondsAfterTheFirstHide) {
  EXPECT_EQ(v_.poll(), Steps{});
  EXPECT_EQ(v_.hide(true), kHideFaded);
  EXPECT_EQ(v_.auto_show_at(), 1020.0);
  clock_.advance(5);
  EXPECT_EQ(v_.hide(true), Steps{}) << "a second hide does nothing";
  EXPECT_EQ(v_.auto_show_at(), 1020.0);
  clock_.advance(14.9);
  EXPECT_EQ(v_.poll(), Steps{});
  EXPECT_TRUE(v_.hidden());
  clock_.advance(0.1);
  EXPECT_EQ(v_.poll(), kShowFaded) << "exactly as an overlay:show";
  EXPECT_FALSE(v_.hidden());
  EXPECT_EQ(v_.poll(), Steps{});
  EXPECT_EQ(v_.show(), Steps{});

  // A later hide starts a new 20 s.
  clock_.advance(1);
  EXPECT_EQ(v_.hide(true), kHideFaded);
  EXPECT_EQ(v_.auto_show_at(), 1041.0);
  clock_.advance(19);
  EXPECT_EQ(v_.poll(), Steps{});
  clock_.advance(1);
  EXPECT_EQ(v_.poll(), kShowFaded);
}

// The way of hiding is remembered from the hide, so the argument of a repeated hide cannot alter
// how the window comes back.
TEST_F(Overlay, WithoutCompositorTheWindowIsWithdrawnAndMappedAgain) {
  EXPECT_EQ(v_.hide(false), kHideWithdrawn);
  EXPECT_TRUE(v_.withdrawn());
  // A compositor that starts while hidden changes nothing: the show undoes what the hide did.
  EXPECT_EQ(v_.hide(true), Steps{});
  EXPECT_EQ(v_.show(), kShowWithdrawn);
  EXPECT_FALSE(v_.withdrawn());

  EXPECT_EQ(v_.hide(false), kHideWithdrawn);
  clock_.advance(20);
  EXPECT_EQ(v_.poll(), kShowWithdrawn);

  EXPECT_EQ(v_.hide(true), kHideFaded) << "each hide asks again";
  EXPECT_EQ(v_.show(), kShowFaded);
}

}  // namespace
}  // namespace qm
