// The one place where the other threads' output reaches the pipeline: draining both queues on the
// GUI thread keeps every record and setting on a single thread.
#include "app/chat_pipeline.h"
#include "settings/tables.h"

namespace qm {

MsgPtr ChatPipeline::_find_msg(long long id) const {
  for (const MsgPtr& m : msgs_)
    if (m->id == id) return m;
  return nullptr;
}

PollChanges ChatPipeline::poll_once() {
  _publish_my();
  PollChanges changes;
  while (std::optional<ChatFrame> frame = incoming_->try_get()) {
    ++received_;
    try {
      if (_accept(*frame, changes)) changes.chat_changed = true;
    } catch (...) {
      _log_error();
    }
  }

  while (std::optional<TranslationResult> r = shared_->results->try_get()) {
    MsgPtr msg = _find_msg(r->ident);
    if (r->kind == JobKind::in && msg) {
      if (r->ok) {
        const auto& value = std::get<TranslateInResult>(r->value);
        if (value.lang && !value.lang->empty()) msg->lang = value.lang;
        msg->translation = value.translation;
        const bool has_text = value.translation && !value.translation->empty();
        msg->state = has_text ? MsgState::done : MsgState::skip;
        if (has_text) {
          const long long n = setting_int(s_, "n_tr", 0) + 1;
          s_["n_tr"] = n;
          if (n % 25 == 0 || n == DONATE_AFTER) save_settings();
        }
      } else {
        msg->state = MsgState::error;
        msg->error = std::get<std::string>(r->value);
      }
      changes.chat_changed = true;
      changes.events.push_back({PipelineEvent::Kind::translated, msg});
    } else if (r->kind == JobKind::suggest && msg) {
      if (r->ok) {
        msg->suggestions = std::get<std::vector<Suggestion>>(r->value);
        msg->sugg_state = SuggState::done;
      } else {
        msg->suggestions = std::vector<Suggestion>{};
        msg->sugg_state = SuggState::error;
        msg->error = std::get<std::string>(r->value);
      }
      changes.events.push_back({PipelineEvent::Kind::suggested, msg});
    } else if (r->kind == JobKind::reply || r->kind == JobKind::reply_game) {
      PipelineEvent done{PipelineEvent::Kind::reply_done};
      done.ident = r->ident;
      done.text = std::get<std::string>(r->value);
      done.ok = r->ok;
      changes.events.push_back(std::move(done));
    }
  }
  return changes;
}

}  // namespace qm
