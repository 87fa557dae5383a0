// How the lock shows on the window: the lock button's colour and hint, the drag handle and the
// resize grip, which give no sign of moving while the window is locked.
#pragma once
#include <string_view>

namespace qm {

struct LockLook {
  std::string_view lock_fg;  // resting text colour of the lock button
  std::string_view handle_text, handle_cursor;
  std::string_view grip_text, grip_cursor;
  std::string_view tip_key;  // UI key of the lock button's hover hint
  bool operator==(const LockLook&) const = default;
};
LockLook lock_look(bool locked);

}  // namespace qm
