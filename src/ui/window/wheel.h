// How wheel events turn into chat view scrolling. Deltas are on the Windows scale: 120 a notch,
// positive when the wheel turns away from the user (up). X11 reports the wheel as buttons 4 and 5.
#pragma once
#include <optional>
#include <string>

namespace qm {

inline constexpr int kWheelNotch = 120;
inline constexpr int kLinesPerStep = 3;  // text lines scrolled per wheel step
inline constexpr int kWheelFollowDelayMs = 30;
inline constexpr int kArrowFollowDelayMs = 60;
inline constexpr int kArrowLines = 3;

// Whole notches toward zero (240 -> 2, -180 -> -1); a movement under one notch counts as one step
// in its direction, and 0 as one step down.
long long wheel_steps(long long delta);
// Text lines to scroll the chat view by (negative: toward older lines).
long long wheel_scroll_lines(long long delta);

// The delta an event stands for: +120 for button 4, -120 for button 5 whatever its delta field
// holds, else that field. num and delta are Tk's %b and %D texts ("??" when the event has none).
long long wheel_event_delta(const std::string& num, const std::string& delta);

// What the window-wide wheel handler does with one event: the delta to scroll by, or nullopt to
// leave the event alone. from_chat_view: the event's widget is the chat view, whose own binding
// already scrolled. toplevel_under_pointer: the top-level of the widget under the pointer (empty
// when there is none or the lookup failed); main_toplevel: the main window's path (".").
std::optional<long long> wheel_anywhere_delta(bool from_chat_view, const std::string& toplevel_under_pointer,
                                              const std::string& main_toplevel, const std::string& num,
                                              const std::string& delta);

// The slider's step for one wheel event: +1 for a positive delta, else -1.
int slider_wheel_step(long long delta);

}  // namespace qm
