// The reply composer: the reply target, mode and language, the reply area's rows, the hand-off of
// a ready game chat line to the clipboard, and the replies typed in the game.
#pragma once
#include <optional>
#include <string>
#include <utility>

#include "app/chat_pipeline.h"
#include "app/timers.h"
#include "tk/tk.h"
#include "ui/view/chat_view.h"
#include "ui/view/reply_target.h"
#include "ui/window/main_window.h"

namespace qm {

// The widgets of the reply area of one build.
struct ReplyWidgets {
  std::string rep, target_lbl, clear_target_btn, lang_var, lang_btn, mode_row, sugg_frame, entry, copy_btn;
  std::string again_btn, result_lbl;
};

class ReplyComposer : public ReplyTarget {
 public:
  ReplyComposer(Tk& tk, ChatPipeline& pipeline, MainWindow& window, ChatView& view, Scheduler after);

  // Fills the reply area rep of a new build.
  void build(const std::string& rep);
  const ReplyWidgets& widgets() const { return w_; }

  // ---- target, mode and language ----
  const Msg* target() const override { return target_.get(); }
  const MsgPtr& target_ptr() const { return target_; }
  void set_target(MsgPtr m, bool manual = true, std::optional<ReplyMode> mode = std::nullopt) override;
  // The target was picked by the user (not an incoming whisper).
  bool target_manual() const { return target_manual_; }
  void click_message(const MsgPtr& m) override;
  void reply_whisper(const MsgPtr& m) override;
  bool _can_switch(const Msg* m) const override;
  // An incoming whisper becomes the target unless the user picked one by hand.
  void on_whisper_in(const MsgPtr& m);
  // A message's translation or suggestions arrived.
  void on_message_updated(const MsgPtr& m);
  void _update_target_label();
  void set_reply_lang(OptText code);
  void _update_lang_btn();
  ReplyMode reply_mode() const { return reply_mode_; }
  const OptText& reply_lang() const { return reply_lang_; }

  // ---- replies and the clipboard ----
  void do_reply();
  void _reply_done(const std::string& value, bool ok, bool from_game = false);
  void copy_again();
  void _to_clipboard(const std::string& text) override;
  std::optional<std::string> _sent_original(const std::string& text) const;
  void _tr_request(const std::string& sender, const std::string& text);
  void _game_line(const std::string& key);
  const OptText& game_line() const { return game_line_; }
  const std::string& last_clip() const { return last_clip_; }

  // ---- suggestions and focus ----
  void _maybe_suggest();
  void render_suggestions();
  void _focus_entry();
  void _refocus_check();

 private:
  void _on_rep_resize(int width);

  Tk& tk_;
  ChatPipeline& pipeline_;
  MainWindow& window_;
  ChatView& view_;
  Scheduler after_;
  ReplyWidgets w_;
  MsgPtr target_;
  bool target_manual_ = false;
  ReplyMode reply_mode_ = ReplyMode::chan;
  OptText reply_lang_;
  OptText game_line_;
  std::string last_clip_;
  bool sugg_collapsed_ = false;
  AppTimer result_job_;
};

}  // namespace qm
