// The hold and pause rules as the application applies them, and the tab filter.
#include "app/chat_pipeline.h"
#include "settings/tables.h"
#include "app/hold_rules.h"

namespace qm {

bool ChatPipeline::tab_shows(const Msg& m, std::optional<long long> index) const { return qm::tab_shows(s_, m, index); }

bool ChatPipeline::should_translate(const Msg& m) const { return qm::should_translate(m, s_); }

std::optional<MsgState> ChatPipeline::_hold_state(const Msg& m) {
  bool cap_reached = false;
  std::optional<MsgState> hold =
      hold_state(m, s_, demo_, tab_shows(m), PauseState{afk_, cap_paused_, pub_times_}, clock_->now(), &cap_reached);
  if (cap_reached) notify_pause_changed();
  return hold;
}

void ChatPipeline::resume_public() {
  cap_paused_ = false;
  pub_times_.clear();
  notify_pause_changed();
}

void ChatPipeline::_queue_in(const Msg& m) { queue_job({JobKind::in, m.id, m.text, std::monostate{}, context_for(&m)}); }

void ChatPipeline::_translate_later() {
  if (!translator()->enabled()) return;
  std::vector<MsgPtr> later;
  for (const MsgPtr& m : msgs_)
    if (m->state == MsgState::later && tab_shows(*m)) later.push_back(m);
  _release(newest(later, LATER_ON_SWITCH));
}

void ChatPipeline::_release(const std::vector<MsgPtr>& held) {
  for (const MsgPtr& m : held) {
    if (std::optional<MsgState> hold = _hold_state(*m)) {
      m->state = *hold;
    } else {
      m->state = MsgState::pending;
      _queue_in(*m);
    }
  }
}

bool ChatPipeline::translate_now(const MsgPtr& m) {
  if (!m || !translator()->enabled() || m->state == MsgState::pending || m->state == MsgState::done ||
      NO_TRANSLATE.contains(m->code))
    return false;
  m->state = MsgState::pending;
  _queue_in(*m);
  return true;
}

}  // namespace qm
