// The status line: the addon link dot in the header and the status label in the status bar, and
// the once-a-second tick that works out the link state.
#include "app/app.h"
#include "ui/view/status_model.h"
#include "ui/window/update_check.h"

namespace qm {

namespace {

bool exists(Tk& tk, const std::string& path) { return !path.empty() && tk.call_int({"winfo", "exists", path}) != 0; }

}  // namespace

void App::_status_tick() {
  try {
    std::optional<double> last_ok;
    if (_last_ok_source)
      last_ok = _last_ok_source();
    else if (capture)
      last_ok = capture->last_ok();
    const LinkState st = addon_link_state(demo, last_ok, _seen_addon, options.capture_clock->now());
    link_key = st.key;
    link_col = st.color;
    _seen_addon = st.seen_addon;
    _render_status();
    try {
      _check_banners();
    } catch (...) {
      _log_error();
    }
    if (root && exists(*root, upd) && exists(*root, status) && _update_info) {
      if (const std::optional<UpdateInfo> info = _update_info->load();
          info && root->call({"winfo", "manager", upd}).empty()) {
        root->call({upd, "configure", "-text", update_label_text(*T(), info->version)});
        root->call({"pack", upd, "-side", "right", "-padx", tcl_list({"4", "2"}), "-before", status});
      }
    }
  } catch (...) {
    // A failed tick must not end the ticking.
    _log_error();
  }
  after(1000, [this] { _status_tick(); }, "_status_tick");
}

void App::_render_status() {
  if (!root || !exists(*root, status)) return;
  Tk& tk = *root;
  if (exists(tk, dot)) tk.call({dot, "configure", "-fg", link_col});
  StatusInput in;
  in.link_key = link_key;
  in.received = received;
  in.translator = translator_status();
  in.wheel_ok = _wheel_ok;
  in.hover_hint = hover_hint;
  const StatusText st = status_text(*T(), in);
  tk.call({status, "configure", "-text", st.text, "-fg", st.color});
}

}  // namespace qm
