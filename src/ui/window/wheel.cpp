#include "ui/window/wheel.h"

#include <cstdlib>

#include "base/pytext.h"

namespace qm {

long long wheel_steps(long long delta) {
  if (delta >= kWheelNotch || delta <= -kWheelNotch) return delta / kWheelNotch;  // truncates toward zero
  return delta > 0 ? 1 : -1;
}

long long wheel_scroll_lines(long long delta) { return -kLinesPerStep * wheel_steps(delta); }

long long wheel_event_delta(const std::string& num, const std::string& delta) {
  if (num == "4") return kWheelNotch;
  if (num == "5") return -kWheelNotch;
  return py_int(delta).value_or(0);
}

std::optional<long long> wheel_anywhere_delta(bool from_chat_view, const std::string& toplevel_under_pointer,
                                              const std::string& main_toplevel, const std::string& num,
                                              const std::string& delta) {
  if (from_chat_view) return std::nullopt;
  if (toplevel_under_pointer.empty() || toplevel_under_pointer != main_toplevel) return std::nullopt;
  return wheel_event_delta(num, delta);
}

int slider_wheel_step(long long delta) { return delta > 0 ? 1 : -1; }

}  // namespace qm
