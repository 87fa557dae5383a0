// The overlay's window styles through the platform: no-activate, capture exclusion, click-through
// and staying on top.
#include <stdexcept>

#include "ui/appearance/appearance.h"

namespace qm {

std::optional<unsigned long> Appearance::_hwnd() { return pipeline_.platform().window_handle(tk_, "."); }

void Appearance::_set_noactivate(bool on) {
  // Borderless, the window manager never focuses the window; framed, its WM_HINTS say so.
  try {
    if (pipeline_.platform().set_no_activate(tk_, ".", on)) noactivate_ = on;
  } catch (...) {
    // Optional: the window goes on without the style.
  }
}

void Appearance::_exclude_from_capture() {
  try {
    // Not every window system can do it; then the window simply stays capturable.
    pipeline_.platform().exclude_from_capture(tk_, ".");
  } catch (...) {
  }
}

void Appearance::_click_through(bool on) {
  try {
    Platform& p = pipeline_.platform();
    bool ok = p.set_click_through(tk_, ".", on);
    // A back window at alpha 0 still takes the pointer; it lets it through as well.
    ok = backs_->set_click_through(on) && ok;
    if (!ok) throw std::runtime_error(std::string("click-through could not be switched ") + (on ? "on" : "off"));
  } catch (...) {
    pipeline_._log_error();
  }
}

void Appearance::_keep_on_top() {
  if (overlay_.hidden()) return;
  try {
    // A menu of the program holds the pointer grab while it is posted; raising would cover it.
    if (!tk_.call({"grab", "current"}).empty()) return;
    pipeline_.platform().keep_on_top(tk_, ".");
  } catch (...) {
    // The next tick tries again.
  }
}

}  // namespace qm
