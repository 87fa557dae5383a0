// The hold and pause rules as the application applies them, and the tab filter.
#include "app/app.h"
#include "app/hold_rules.h"

namespace qm {

bool App::tab_shows(const Msg& m, std::optional<long long> index) const { return qm::tab_shows(s, m, index); }

std::string App::tr_key(const Msg& m) { return qm::tr_key(m); }

bool App::should_translate(const Msg& m) const { return qm::should_translate(m, s); }

bool App::_always(const Msg& m) const { return always_translate(m, s); }

std::optional<std::string> App::_hold_state(const Msg& m) {
  bool cap_reached = false;
  std::optional<std::string> hold =
      hold_state(m, s, demo, tab_shows(m), PauseState{afk, cap_paused, pub_times}, clock->now(), &cap_reached);
  if (cap_reached) _update_pause_bar();
  return hold;
}

bool App::_pub_pause(const Msg& m) {
  bool cap_reached = false;
  const bool paused = pub_pause(m, s, demo, PauseState{afk, cap_paused, pub_times}, clock->now(), &cap_reached);
  if (cap_reached) _update_pause_bar();
  return paused;
}

void App::resume_public() {
  cap_paused = false;
  pub_times.clear();
  _update_pause_bar();
}

void App::_queue_in(const Msg& m) { jobs->put({"in", m.id, m.text, std::monostate{}, context_for(&m)}); }

void App::_translate_later() {
  if (!translator()->enabled()) return;
  std::vector<MsgPtr> later;
  for (const MsgPtr& m : msgs)
    if (m->state == "later" && tab_shows(*m)) later.push_back(m);
  _release(newest(later, LATER_ON_SWITCH));
}

void App::_release(const std::vector<MsgPtr>& held) {
  for (const MsgPtr& m : held) {
    if (std::optional<std::string> hold = _hold_state(*m)) {
      m->state = *hold;
    } else {
      m->state = "pending";
      _queue_in(*m);
    }
  }
}

void App::translate_now(const MsgPtr& m) {
  if (!m || !translator()->enabled() || m->state == "pending" || m->state == "done" || NO_TRANSLATE.contains(m->code))
    return;
  m->state = "pending";
  _queue_in(*m);
  render();
}

}  // namespace qm
