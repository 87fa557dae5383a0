// The hide/show state kept apart from the widgets: it only hands out steps, so the order and the
// failure rules can be tested without a window. The automatic show keeps a forgotten
// "overlay:show" from leaving the overlay invisible for good.
#pragma once
#include <optional>
#include <vector>

#include "base/clock.h"

namespace qm {

enum class OverlayStep {
  // Hide, in this order. Only a failure to clear the back windows stops it; a failed root_clear or
  // withdraw is logged and the later steps still run. click_through_on logs its own.
  back_windows_clear,  // every back window to alpha 0, keeping its wanted alpha (0.6 when it has none)
  root_clear,          // the main window's "-alpha" 0.0
  withdraw,            // no compositing manager, so opacity shows nothing: withdraw the main window
                       // and the back windows instead; the open dialogs stay
  click_through_on,
  // Show, in this order. click_through_off logs its own failure; the steps after it are one
  // guarded block: the first failure is logged and skips the rest.
  click_through_off,
  root_opaque,          // the main window's "-alpha" 1.0
  deiconify,            // map the main window again; the back windows follow at their next sync
  back_windows_restore,  // every back window to its wanted alpha (0.6 when it has none)
  keep_on_top,           // "-topmost" again; an override-redirect window is raised
};

// Starts shown. Repeated hides or shows are no-ops, so the addon may send them freely; the
// window keeps whatever size (collapsed or not) it had.
class OverlayVisibility {
 public:
  static constexpr double kAutoShowSeconds = 20.0;

  explicit OverlayVisibility(Clock& clock) : clock_(clock) {}

  // "overlay:hide". compositor: whether window opacity shows (X11: a compositing manager owns
  // _NET_WM_CM_S<screen>); without one the window is withdrawn, and showing maps it again.
  std::vector<OverlayStep> hide(bool compositor);
  // "overlay:show".
  std::vector<OverlayStep> show();
  // Run from the poll: the automatic show once 20 s have passed since the hide that hid the
  // window (a later hide while hidden does not move it).
  std::vector<OverlayStep> poll();

  bool hidden() const { return hidden_; }
  // Hidden by withdrawing: nothing else may map the window (a change of the frame) until shown.
  bool withdrawn() const { return hidden_ && withdrawn_; }
  // Monotonic time of the automatic show; nullopt while shown.
  std::optional<double> auto_show_at() const;

 private:
  Clock& clock_;
  bool hidden_ = false;
  bool withdrawn_ = false;
  double show_at_ = 0;
};

}  // namespace qm
