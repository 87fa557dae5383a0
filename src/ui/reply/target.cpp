// Least working forms until the reply composer is built: the reply target and the game's input
// line are kept; nothing is drawn yet.
#include "settings/tables.h"
#include "ui/reply/reply_composer.h"

namespace qm {

void ReplyComposer::set_target(MsgPtr m, bool manual, std::optional<ReplyMode> mode) {
  if (m && (m->own || NO_REPLY.contains(m->code))) m = nullptr;
  if (m && m != target_) sugg_collapsed_ = false;
  if (mode || m != target_) reply_mode_ = mode.value_or(ReplyMode::chan);
  target_ = m;
  target_manual_ = manual && m;
  _update_target_label();
  _maybe_suggest();
  render_suggestions();
  view_.render();
}

void ReplyComposer::on_whisper_in(const MsgPtr& m) {
  if (!target_manual_ && (!target_ || WHISPER_IN.contains(target_->code))) set_target(m, false);
}

void ReplyComposer::on_message_updated(const MsgPtr& m) {
  if (m != target_) return;
  _update_target_label();
  _maybe_suggest();
  render_suggestions();
}

void ReplyComposer::click_message(const MsgPtr& m) {
  if (m && m == target_)
    set_target(nullptr);
  else
    set_target(m);
}

void ReplyComposer::reply_whisper(const MsgPtr& m) {
  if (!m || m->own || NO_REPLY.contains(m->code)) return;
  set_target(m, true, ReplyMode::whisper);
}

bool ReplyComposer::_can_switch(const Msg* m) const {
  if (!m || m->sender.empty()) return false;
  // Numbered channels are answered with "/" + their number.
  if (m->code == CHANNEL) return m->chan_index.has_value() && *m->chan_index > 0;
  const std::optional<std::string_view> command = reply_prefix_of(m->code);
  return command && !command->starts_with("/w ");
}

void ReplyComposer::_game_line(const std::string& key) {
  if (key == "off")
    game_line_.reset();
  else
    game_line_ = key;
}

void ReplyComposer::_update_target_label() {}

void ReplyComposer::_refocus_check() {}

}  // namespace qm
