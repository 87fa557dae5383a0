// The reply composer's private side, opened so tests can press its widgets' actions and read
// the state they leave.
#pragma once
#include "ui/reply/reply_composer.h"

namespace qm {

struct ReplyComposerTestAccess {
  static const auto& widgets(const ReplyComposer& r) { return r.w_; }
  // ---- the actions of the reply area's widgets ----
  static void do_reply(ReplyComposer& r) { r.do_reply(); }
  static void set_reply_mode(ReplyComposer& r, ReplyMode mode) { r.set_reply_mode(mode); }
  static void set_reply_lang(ReplyComposer& r, OptText code) { r.set_reply_lang(std::move(code)); }
  static void regen_suggestions(ReplyComposer& r, OptText tone = std::nullopt) { r.regen_suggestions(std::move(tone)); }

  // ---- its state ----
  static const MsgPtr& target_ptr(const ReplyComposer& r) { return r.st_.target; }
  // False for a target an incoming whisper set by itself, and while there is none.
  static bool target_manual(const ReplyComposer& r) { return r.st_.target_manual; }
  static ReplyMode reply_mode(const ReplyComposer& r) { return r.st_.mode; }
  static const OptText& reply_lang_choice(const ReplyComposer& r) { return r.st_.reply_lang; }
  static const std::string& last_clip(const ReplyComposer& r) { return r.last_clip_; }
  static const SentLines& sent_lines(const ReplyComposer& r) { return r.sent_; }
  // Requests still waiting for the model.
  static std::size_t waiting_replies(const ReplyComposer& r) { return r.ledger_.waiting(); }
  // Whether the result line is still due to return to the hint.
  static bool result_reset_pending(const ReplyComposer& r) { return r.result_job_.pending(); }
};

// The part's widgets, for the tests that look at them or act on them.
inline const auto& widgets_of(const ReplyComposer& r) { return ReplyComposerTestAccess::widgets(r); }

}  // namespace qm
