/*
 * Checks that locking blanks both glyphs, gives both places the arrow cursor and turns the hint to
 * unlocking.
 */
#include <gtest/gtest.h>

#include "settings/tables.h"
#include "ui/window/lock_look.h"

namespace qm {
namespace {

TEST(FrameLock, HandleGripAndButtonShowTheLock) {
  EXPECT_EQ(lock_look(true), (LockLook{ACCENT, " ", "arrow", " ", "arrow", "tip_unlock"}));
  EXPECT_EQ(lock_look(false), (LockLook{MUTED, "⠿", "fleur", "◢", "bottom_right_corner", "tip_lock"}));
}

}  // namespace
}  // namespace qm
