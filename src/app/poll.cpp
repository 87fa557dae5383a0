// The 60 ms poll: frames from the capture thread (or the demo feed), results from the worker.
#include "app/app.h"

namespace qm {

void App::_poll() {
  try {
    _poll_once();
  } catch (...) {
    _log_error();
  }
  _poll_job = after(POLL_MS, [this] { _poll(); }, "_poll");
}

MsgPtr App::_find_msg(long long id) const {
  for (const MsgPtr& m : msgs)
    if (m->id == id) return m;
  return nullptr;
}

void App::_poll_once() {
  _publish_my();
  bool changed = false;
  while (std::optional<ChatFrame> frame = incoming->try_get()) {
    ++received;
    try {
      changed = _accept(*frame) || changed;
    } catch (...) {
      _log_error();
    }
  }

  while (std::optional<TranslationResult> r = results->try_get()) {
    MsgPtr msg = _find_msg(r->ident);
    if (r->kind == "in" && msg) {
      if (r->ok) {
        const auto& value = std::get<TranslateInResult>(r->value);
        if (value.lang && !value.lang->empty()) msg->lang = value.lang;
        msg->translation = value.translation;
        const bool has_text = value.translation && !value.translation->empty();
        msg->state = has_text ? "done" : "skip";
        if (has_text) {
          const long long n = setting_int(s, "n_tr", 0) + 1;
          s["n_tr"] = n;
          if (n % 25 == 0 || n == DONATE_AFTER) save_settings();
        }
      } else {
        msg->state = "error";
        msg->error = std::get<std::string>(r->value);
      }
      changed = true;
      if (target == msg) {
        _update_target_label();
        _maybe_suggest();
        render_suggestions();
      }
    } else if (r->kind == "suggest" && msg) {
      if (r->ok) {
        msg->suggestions = std::get<std::vector<Suggestion>>(r->value);
        msg->sugg_state = "done";
      } else {
        msg->suggestions = std::vector<Suggestion>{};
        msg->sugg_state = "error";
        msg->error = std::get<std::string>(r->value);
      }
      if (target == msg) render_suggestions();
    } else if (r->kind == "reply") {
      _reply_done(std::get<std::string>(r->value), r->ok);
    } else if (r->kind == "reply_game") {
      _reply_done(std::get<std::string>(r->value), r->ok, true);
    }
  }

  if (changed) {
    rebuild_tabs();
    render();
  }
}

}  // namespace qm
