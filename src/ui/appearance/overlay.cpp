// Least working forms until the region looks, back windows and window styles are built.
#include "settings/tables.h"
#include "ui/appearance/appearance.h"

namespace qm {

void Appearance::_apply_look() {
  Tk& tk = tk_;
  tk.call({window_.widgets().border, "configure", "-bg", FRAME_OUT});
  tk.call({window_.widgets().inner, "configure", "-bg", FRAME_IN});
}

void Appearance::_sync_backs(bool) {}

void Appearance::destroy_backs() {
  for (auto& [name, back] : backs_) {
    try {
      tk_.call({"destroy", back.path});
    } catch (...) {
      // The next one is destroyed all the same.
    }
  }
  backs_.clear();
}

void Appearance::_set_noactivate(bool) {}

void Appearance::_exclude_from_capture() {}

// Stand-ins until the overlay behaviour is built: hide on the addon's request (fully transparent)
// and show again on request or after 20 s.
void Appearance::_overlay_hide() {
  if (overlay_hidden_) return;
  overlay_hidden_ = true;
  overlay_job_ = after_(20000, [this] { _overlay_show(); }, "_overlay_show");
  try {
    tk_.call({"wm", "attributes", ".", "-alpha", 0.0});
  } catch (...) {
    pipeline_._log_error();
  }
}

void Appearance::_overlay_show() {
  overlay_job_.cancel();
  if (!overlay_hidden_) return;
  overlay_hidden_ = false;
  tk_.call({"wm", "attributes", ".", "-alpha", 1.0});
  tk_.call({"wm", "attributes", ".", "-topmost", true});
}

}  // namespace qm
