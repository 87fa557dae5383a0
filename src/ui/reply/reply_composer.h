// Everything between picking a message to answer and a translated line waiting on the clipboard
// for the game: target, mode and language, the replies, the suggestions and the entry's focus.
//
// The decisions live in reply_plan, where they can be tested without widgets; this class holds
// the state, draws the rows, queues the jobs and carries out what a decision says.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/chat_pipeline.h"
#include "app/timers.h"
#include "tk/tk.h"
#include "ui/reply/reply_plan.h"
#include "ui/reply/sent_lines.h"
#include "ui/view/render_requests.h"
#include "ui/view/reply_target.h"
#include "ui/window/main_window.h"
#include "ui/window/repaint.h"

namespace qm {

// Handed in by the appearance, which owns every font choice.
struct ReplyFonts {
  std::string label, entry, copy;
};

// What the composer asks of the parts above it; App fills these in.
struct ReplyHooks {
  // Typing in the entry needs the window to take focus, which its no-activate style prevents.
  std::function<void(bool on)> set_noactivate;
};

class ReplyComposer : public ReplyTarget {
 public:
  ReplyComposer(Tk& tk, ChatPipeline& pipeline, MainWindow& window, RenderRequests& renders, Scheduler after);

  void set_hooks(ReplyHooks hooks) { hooks_ = std::move(hooks); }
  // Fills the reply area rep of a new build.
  void build(const std::string& rep);
  // Repaints the rows in the foot region's look, which the appearance works out.
  void restyle(const RegionPaint& foot);
  void set_fonts(const ReplyFonts& fonts);

  // ---- target, mode and language ----
  const Msg* target() const override { return st_.target.get(); }
  void set_target(MsgPtr m, bool manual = true, std::optional<ReplyMode> mode = std::nullopt) override;
  void click_message(const MsgPtr& m) override;
  void reply_whisper(const MsgPtr& m) override;
  bool _can_switch(const Msg* m) const override;
  void _game_line(const std::string& key);
  void _update_target_label();
  void _update_lang_btn();
  const OptText& game_line() const { return st_.game_line; }
  // The newest whisper is the likely one to answer, so it takes over from an earlier one; a
  // target the user picked, or one that is no whisper, stays.
  void on_whisper_in(const MsgPtr& m);
  // A message's translation arrived.
  void on_message_updated(const MsgPtr& m);
  // A message's suggestions (or their error) arrived.
  void on_suggested(const MsgPtr& m);

  // ---- replies and the clipboard ----
  // The worker's answer to the reply job whose ident is the request's id.
  void _reply_done(long long ident, const std::string& value, bool ok);
  void _tr_request(const std::string& sender_field, const std::string& text);
  void copy_again();
  void _to_clipboard(const std::string& text) override;
  std::optional<std::string> _sent_original(const std::string& text) const { return sent_.original(text); }

  // ---- suggestions ----
  void _maybe_suggest();
  void render_suggestions();

  // ---- focus ----
  void _refocus_check();

 private:
  friend struct ReplyComposerTestAccess;

  // The widgets of the reply area of one build; rep is the frame the window handed in.
  struct Widgets {
    std::string rep, target_lbl, clear_target_btn, lang_var, lang_btn, mode_row, sugg_frame, entry, copy_btn;
    std::string again_btn, result_lbl;
    std::vector<std::string> rows;  // the rows made inside rep, in order
  };

  // ---- target, mode and language ----
  void set_reply_mode(ReplyMode mode);
  void _render_mode_row();
  void set_reply_lang(OptText code);
  OptText _reply_lang() const { return reply_lang(st_); }

  // ---- replies and the clipboard ----
  void do_reply();
  // A click on a suggestion chip.
  void pick_suggestion(const Suggestion& s);
  void _reset_result();
  void _beep(bool ok);

  // ---- suggestions and focus ----
  void regen_suggestions(OptText tone = std::nullopt);
  void _regen_row(const std::string& f);
  void _focus_entry();

  void _on_rep_resize(int width);
  ReplyEnv env(const Tr& T) const;
  // Opens r in the ledger and either queues its job or ends it at once.
  void start(ReplyRequest r);
  void apply(const ReplyOutcome& o);
  void show_result(const std::string& text, const char* color, bool small);
  std::string entry_text();
  bool exists(const std::string& w);
  bool fonts_ready();
  std::string foot_bg() const;
  bool suggestions_active() const;

  Tk& tk_;
  ChatPipeline& pipeline_;
  MainWindow& window_;
  RenderRequests& renders_;
  Scheduler after_;
  ReplyHooks hooks_;
  Widgets w_;
  ReplyState st_;
  ReplyLedger ledger_;
  SentLines sent_;
  std::string last_clip_;
  bool sugg_collapsed_ = false;
  bool fonts_ready_ = false;
  AppTimer result_job_;
  AppTimer fold_job_;
};

}  // namespace qm
