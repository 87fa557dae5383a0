// Stand-in until the status line is built: the once-a-second tick, which always arms the next one.
#include "app/app.h"

namespace qm {

void App::_status_tick() {
  try {
    _render_status();
  } catch (...) {
    _log_error();
  }
  after(1000, [this] { _status_tick(); }, "_status_tick");
}

void App::_render_status() {}

}  // namespace qm
