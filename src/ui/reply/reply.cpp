// The widget side of replying: the decisions are in reply_plan, this file carries them out on the
// clipboard, the result line, the sounds and the timers, whichever way the reply was started.
#include "base/utf8.h"
#include "settings/tables.h"
#include "ui/reply/reply_composer.h"
#include "ui/window/main_window.h"

namespace qm {

ReplyEnv ReplyComposer::env(const Tr& T) const {
  const TranslatorPtr tr = pipeline_.translator();
  return ReplyEnv{T, pipeline_.msgs(), pipeline_.my(), tr && tr->enabled(), setting_bool(pipeline_.settings(), "reply_prefix")};
}

std::string ReplyComposer::entry_text() { return exists(w_.entry) ? tk_.call({w_.entry, "get"}) : std::string(); }

void ReplyComposer::do_reply() {
  const TrPtr T = pipeline_.T();
  ReplyPlan plan = plan_entry_reply(st_, env(*T), entry_text());
  if (plan.act) start(std::move(plan.request));
}

void ReplyComposer::pick_suggestion(const Suggestion& s) {
  const TrPtr T = pipeline_.T();
  ReplyPlan plan = plan_suggestion(st_, env(*T), s);
  if (plan.act) start(std::move(plan.request));
}

void ReplyComposer::_tr_request(const std::string& sender_field, const std::string& text) {
  const TrPtr T = pipeline_.T();
  ReplyPlan plan = plan_game_request(st_, env(*T), sender_field, text);
  if (!plan.act) return;
  if (plan.switch_mode) set_reply_mode(*plan.switch_mode);
  if (plan.new_target) set_target(plan.new_target->m, plan.new_target->manual);
  start(std::move(plan.request));
}

void ReplyComposer::start(ReplyRequest r) {
  ledger_.open(r);
  if (!r.ask_model) {
    apply(ledger_.finish_now(r, entry_text()));
    return;
  }
  show_result(pipeline_.t(busy_key(r.road)), MUTED, true);
  if (r.road == ReplyRoad::Entry && exists(w_.copy_btn))
    tk_.call({w_.copy_btn, "configure", "-bg", LINE, "-fg", MUTED});
  pipeline_.queue_job(reply_job(r, reply_context(r.context, pipeline_.msgs(), pipeline_.settings())));
}

void ReplyComposer::_reply_done(long long ident, const std::string& value, bool ok) {
  if (std::optional<ReplyOutcome> o = ledger_.finish_result(ident, ReplyResult{ok, value}, entry_text())) apply(*o);
}

void ReplyComposer::show_result(const std::string& text, const char* color, bool small) {
  if (!exists(w_.result_lbl)) return;
  Words words{w_.result_lbl, "configure", "-text", text, "-fg", color};
  if (fonts_ready()) {
    words.emplace_back("-font");
    words.emplace_back(small ? "f_small" : "f_main");
  }
  tk_.call(words);
}

void ReplyComposer::apply(const ReplyOutcome& o) {
  Tk& tk = tk_;
  if (exists(w_.copy_btn)) tk.call({w_.copy_btn, "configure", "-bg", BTN_BG, "-fg", BTN_FG});
  show_result(result_line_text(*pipeline_.T(), o.label), line_color(o.label.look), line_small_font(o.label.look));
  if (o.end == ReplyEnd::Copied) {
    _to_clipboard(o.clipboard);
    last_clip_ = o.clipboard;
    if (exists(w_.again_btn) && tk.call({"winfo", "manager", w_.again_btn}).empty())
      tk.call({"pack", w_.again_btn, "-side", "right", "-before", w_.result_lbl});
    sent_.remember(o.line, o.wording);
    if (!sugg_collapsed_ && setting_bool(pipeline_.settings(), "suggest", false)) {
      sugg_collapsed_ = true;
      fold_job_.cancel();
      fold_job_ = after_(10, [this] { render_suggestions(); }, "render_suggestions");
    }
  }
  if (o.clear_entry && exists(w_.entry)) tk.call({w_.entry, "delete", 0, "end"});
  if (o.reset_no_activate) {
    const bool no_focus = setting_bool(pipeline_.settings(), "no_focus");
    if (hooks_.set_noactivate) hooks_.set_noactivate(no_focus);
    // The keyboard focus goes back to the window that had it before the entry took it.
    if (no_focus) pipeline_.platform().return_input_focus(window_id(tk, "."));
  }
  if (o.beep) _beep(*o.beep);
  if (o.start_reset_timer) {
    result_job_.cancel();
    result_job_ = after_(10000, [this] { _reset_result(); }, "_reset_result");
  }
}

void ReplyComposer::_reset_result() {
  result_job_ = AppTimer();
  show_result(pipeline_.t(setting_bool(pipeline_.settings(), "show_entry", false) ? "hint" : "hint_tr"), MUTED, true);
}

// Every line the program hands to the game passes here: pasted into the game's chat input, a line
// break in a name or a chat text would send what follows as a chat command of its own.
void ReplyComposer::_to_clipboard(const std::string& text) { tk_.set_clipboard(utf8_one_line(text)); }

void ReplyComposer::copy_again() {
  if (last_clip_.empty()) return;
  _to_clipboard(last_clip_);
  show_result(pipeline_.t("copied_again") + "  " + last_clip_, OK, true);
}

void ReplyComposer::_beep(bool) {
  if (!setting_bool(pipeline_.settings(), "beep")) return;
  // X11 has one bell for success and failure.
  try {
    pipeline_.platform().beep();
  } catch (...) {
    // A sound is never worth an error.
  }
}

}  // namespace qm
