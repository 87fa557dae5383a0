// Stand-ins until the overlay behaviour is built: hide on the addon's request (fully transparent)
// and show again on request or after 20 s.
#include "app/app.h"

namespace qm {

void App::_overlay_hide() {
  if (_overlay_hidden) return;
  _overlay_hidden = true;
  _overlay_job = after(20000, [this] { _overlay_show(); }, "_overlay_show");
  try {
    root->call({"wm", "attributes", ".", "-alpha", 0.0});
  } catch (...) {
    _log_error();
  }
}

void App::_overlay_show() {
  _overlay_job.cancel();
  if (!_overlay_hidden) return;
  _overlay_hidden = false;
  root->call({"wm", "attributes", ".", "-alpha", 1.0});
  root->call({"wm", "attributes", ".", "-topmost", true});
}

}  // namespace qm
