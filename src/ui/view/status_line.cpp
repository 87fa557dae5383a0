// The status line: the addon link dot in the header and the status label in the status bar, and
// the once-a-second tick that works out the link state.
#include "ui/view/chat_view.h"
#include "ui/view/status_model.h"
#include "ui/window/update_check.h"

namespace qm {

namespace {

bool exists(Tk& tk, const std::string& path) { return !path.empty() && tk.call_int({"winfo", "exists", path}) != 0; }

}  // namespace

void ChatView::_status_tick() {
  try {
    const LinkState st = addon_link_state(pipeline_.demo(), pipeline_.last_ok(), seen_addon_,
                                          pipeline_.options().capture_clock->now());
    link_key_ = st.key;
    link_col_ = st.color;
    seen_addon_ = st.seen_addon;
    _render_status();
    if (tick_extra_) {
      try {
        tick_extra_();
      } catch (...) {
        pipeline_._log_error();
      }
    }
    const WindowWidgets& w = window_.widgets();
    if (exists(tk_, w.upd) && exists(tk_, w.status) && window_.update_info()) {
      if (const std::optional<UpdateInfo> info = window_.update_info()->load();
          info && tk_.call({"winfo", "manager", w.upd}).empty()) {
        tk_.call({w.upd, "configure", "-text", update_label_text(*pipeline_.T(), info->version)});
        tk_.call({"pack", w.upd, "-side", "right", "-padx", tcl_list({"4", "2"}), "-before", w.status});
      }
    }
  } catch (...) {
    // A failed tick must not end the ticking.
    pipeline_._log_error();
  }
  start_status_tick();
}

void ChatView::start_status_tick() { after_(1000, [this] { _status_tick(); }, "_status_tick"); }

void ChatView::_render_status() {
  const WindowWidgets& w = window_.widgets();
  const std::string& status = w.status;
  Tk& tk = tk_;
  if (!exists(tk, status)) return;
  if (exists(tk, w.dot)) tk.call({w.dot, "configure", "-fg", link_col_});
  StatusInput in;
  in.link_key = link_key_;
  in.received = pipeline_.received();
  in.translator = pipeline_.translator_status();
  in.wheel_ok = window_.wheel_ok();
  in.hover_hint = window_.hover_hint();
  const StatusText st = status_text(*pipeline_.T(), in);
  tk.call({status, "configure", "-text", st.text, "-fg", st.color});
}

}  // namespace qm
