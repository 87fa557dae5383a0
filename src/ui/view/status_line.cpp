// The link state is worked out on the tick rather than on each poll: it only changes on a scale
// of seconds. The header's dot shows it too, so it is drawn from here.
#include "ui/view/chat_view.h"
#include "ui/view/status_model.h"

namespace qm {

void ChatView::_link_tick() {
  const LinkState st = addon_link_state(pipeline_.demo(), pipeline_.last_ok(), seen_addon_,
                                        pipeline_.options().capture_clock->now());
  link_key_ = st.key;
  link_col_ = st.color;
  seen_addon_ = st.seen_addon;
  _render_status();
}

void ChatView::_render_status() {
  const std::string& status = w_.status;
  Tk& tk = tk_;
  if (!exists(status)) return;
  window_.show_link_color(link_col_);
  StatusInput in;
  in.link_key = link_key_;
  in.received = pipeline_.received();
  in.translator = pipeline_.translator_status();
  in.wheel_ok = wheel_ok_;
  in.hover_hint = hover_hint_;
  const StatusText st = status_text(*pipeline_.T(), in);
  tk.call({status, "configure", "-text", st.text, "-fg", st.color});
}

void ChatView::show_hint(const std::string& hint) {
  hover_hint_ = hint;
  _render_status();
}

}  // namespace qm
