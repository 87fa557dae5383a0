/*
 * Turns hide, show and poll calls into ordered step lists, remembering how the window was hidden
 * so that the show reverses that same way.
 */
#include "ui/appearance/overlay_state.h"

namespace qm {

std::vector<OverlayStep> OverlayVisibility::hide(bool compositor) {
  if (hidden_) return {};
  hidden_ = true;
  withdrawn_ = !compositor;
  show_at_ = clock_.monotonic() + kAutoShowSeconds;
  return {OverlayStep::back_windows_clear, withdrawn_ ? OverlayStep::withdraw : OverlayStep::root_clear,
          OverlayStep::click_through_on};
}

std::vector<OverlayStep> OverlayVisibility::show() {
  if (!hidden_) return {};
  hidden_ = false;
  return {OverlayStep::click_through_off, withdrawn_ ? OverlayStep::deiconify : OverlayStep::root_opaque,
          OverlayStep::back_windows_restore, OverlayStep::keep_on_top};
}

std::vector<OverlayStep> OverlayVisibility::poll() {
  // Hidden at 100.0, the window is due at 120.0, and a poll at exactly that time shows it.
  if (!hidden_ || clock_.monotonic() < show_at_) return {};
  return show();
}

std::optional<double> OverlayVisibility::auto_show_at() const {
  if (!hidden_) return std::nullopt;
  return show_at_;
}

}  // namespace qm
