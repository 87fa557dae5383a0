// Least working forms until the reply composer is built. No reply job is queued before it exists,
// so no result reaches _reply_done but one of a job queued by hand; its text is kept as the last
// line.
#include "ui/reply/reply_composer.h"

namespace qm {

void ReplyComposer::do_reply() {}

std::optional<std::string> ReplyComposer::_sent_original(const std::string&) const { return std::nullopt; }

void ReplyComposer::_tr_request(const std::string&, const std::string&) {}

void ReplyComposer::_reply_done(const std::string& value, bool ok, bool) {
  if (ok) last_clip_ = value;
}

void ReplyComposer::_to_clipboard(const std::string& text) { tk_.set_clipboard(text); }

void ReplyComposer::copy_again() {
  if (last_clip_.empty()) return;
  _to_clipboard(last_clip_);
  tk_.call({w_.result_lbl, "configure", "-text", pipeline_.t("copied_again") + " " + last_clip_});
}

void ReplyComposer::_focus_entry() { tk_.call({"focus", "-force", w_.entry}); }

void ReplyComposer::_maybe_suggest() {}

void ReplyComposer::render_suggestions() {}

}  // namespace qm
