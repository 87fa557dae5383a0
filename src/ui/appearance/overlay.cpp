// The addon can ask us to step out of the game's way. Opacity only works under a compositing
// manager, so without one the window is withdrawn and later mapped and raised again; dialogs stay
// up either way, since the user may be in the middle of one.
#include "ui/appearance/appearance.h"

namespace qm {

void Appearance::_overlay_hide() {
  std::optional<bool> compositor;
  try {
    compositor = pipeline_.platform().compositor_present(tk_);
  } catch (...) {
    compositor.reset();
  }
  // Unknown counts as none: withdrawing hides the window on any screen.
  run_overlay_steps(overlay_.hide(compositor.value_or(false)));
}

void Appearance::_overlay_show() { run_overlay_steps(overlay_.show()); }

void Appearance::_overlay_poll() { run_overlay_steps(overlay_.poll()); }

void Appearance::run_overlay_steps(const std::vector<OverlayStep>& steps) {
  bool block_failed = false;  // the show's steps after click-through are one guarded block
  for (OverlayStep step : steps) {
    switch (step) {
      case OverlayStep::back_windows_clear:  // a failure ends the hide; the automatic show stays due
      case OverlayStep::click_through_on:    // these two log their own failures
      case OverlayStep::click_through_off:
        overlay_step(step);
        break;
      case OverlayStep::root_clear:
      case OverlayStep::withdraw:
        try {
          overlay_step(step);
        } catch (...) {
          pipeline_._log_error();
        }
        break;
      case OverlayStep::root_opaque:
      case OverlayStep::deiconify:
      case OverlayStep::back_windows_restore:
      case OverlayStep::keep_on_top:
        if (block_failed) break;
        try {
          overlay_step(step);
        } catch (...) {
          pipeline_._log_error();
          block_failed = true;
        }
        break;
    }
  }
}

void Appearance::overlay_step(OverlayStep step) {
  Tk& tk = tk_;
  switch (step) {
    case OverlayStep::back_windows_clear:
      // Each back window keeps its wanted alpha for the show.
      backs_->set_overlay_alpha(true);
      break;
    case OverlayStep::root_clear: tk.call({"wm", "attributes", ".", "-alpha", 0.0}); break;
    case OverlayStep::withdraw:
      unlink_transients();
      tk.call({"wm", "withdraw", "."});
      // The next sync after the show finds the main window viewable and places them again.
      backs_->hide_all();
      break;
    case OverlayStep::click_through_on: _click_through(true); break;
    case OverlayStep::click_through_off: _click_through(false); break;
    case OverlayStep::root_opaque: tk.call({"wm", "attributes", ".", "-alpha", 1.0}); break;
    case OverlayStep::deiconify:
      tk.call({"wm", "deiconify", "."});
      relink_transients();
      break;
    case OverlayStep::back_windows_restore:
      backs_->set_overlay_alpha(false);
      backs_->_sync_backs(false);
      break;
    case OverlayStep::keep_on_top:
      tk.call({"wm", "attributes", ".", "-topmost", true});
      // A window without frame, which no window manager stacks, is raised, below the dialogs.
      pipeline_.platform().keep_on_top(tk, ".", own_windows());
      break;
  }
}

}  // namespace qm
