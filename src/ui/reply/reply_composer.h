// The reply composer: the reply target, mode and language, the reply area's rows, the hand-off of
// a ready game chat line to the clipboard, the memory of the lines sent that way, the replies
// typed in the game, the reply suggestions and the focus of the reply entry.
//
// The decisions are reply_plan's; this class keeps the state, draws the rows, queues the jobs and
// applies what a decision says.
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

// The fonts of the reply area: the small labels' font, the entry's and the copy button's.
struct ReplyFonts {
  std::string label, entry, copy;
};

// What the composer asks of the parts above it; App fills these in.
struct ReplyHooks {
  // The window's no-activate style on or off.
  std::function<void(bool on)> set_noactivate;
};

class ReplyComposer : public ReplyTarget {
 public:
  ReplyComposer(Tk& tk, ChatPipeline& pipeline, MainWindow& window, RenderRequests& renders, Scheduler after);

  void set_hooks(ReplyHooks hooks) { hooks_ = std::move(hooks); }
  // Fills the reply area rep of a new build.
  void build(const std::string& rep);
  // What the appearance works out for the reply area's rows.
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
  // An incoming whisper becomes the target unless the user picked one by hand.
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
