// Which message a reply answers and in which mode, kept in step with what the game's input line
// reports, and the header that shows it, so the player always sees where the next line goes.
#include "settings/languages.h"
#include "settings/tables.h"
#include "app/labels.h"
#include "ui/reply/reply_composer.h"
#include "ui/window/widgets.h"

namespace qm {

// Every change of target here passes through this method. choose_target works from the old state,
// so its result is complete before st_ is overwritten. _maybe_suggest must come before
// render_suggestions: it may set the state to pending, and the redraw then shows the waiting text
// straight away.
void ReplyComposer::set_target(MsgPtr m, bool manual, std::optional<ReplyMode> mode) {
  TargetChoice c = choose_target(st_, std::move(m), manual, mode);
  if (c.unfold_suggestions) sugg_collapsed_ = false;
  st_.target = std::move(c.target);
  st_.target_manual = c.manual;
  st_.mode = c.mode;
  _update_target_label();
  _maybe_suggest();
  render_suggestions();
  // The chat view marks the target's line.
  renders_.request_render();
}

// A click on the message that is already the target clears it, so the same click switches the
// target on and off.
void ReplyComposer::click_message(const MsgPtr& m) {
  if (m && m == st_.target)
    set_target(nullptr);
  else
    set_target(m);
}

// Own messages and codes in NO_REPLY are ignored, leaving the current target as it was. The choice
// counts as manual, which keeps on_whisper_in from replacing it.
void ReplyComposer::reply_whisper(const MsgPtr& m) {
  if (!m || m->own || NO_REPLY.contains(m->code)) return;
  set_target(m, true, ReplyMode::whisper);
}

bool ReplyComposer::_can_switch(const Msg* m) const { return can_switch(m); }

// An incoming whisper takes over only when the target was not chosen by hand and is either absent
// or itself an incoming whisper. An automatic target of another kind therefore stays.
void ReplyComposer::on_whisper_in(const MsgPtr& m) {
  if (!st_.target_manual && (!st_.target || WHISPER_IN.contains(st_.target->code))) set_target(m, false);
}

// Updates of other messages are dropped. For the target, this is where suggestions held back by a
// pending translation get requested, hence _maybe_suggest before the redraw.
void ReplyComposer::on_message_updated(const MsgPtr& m) {
  if (!m || m != st_.target) return;
  _update_target_label();
  _maybe_suggest();
  render_suggestions();
}

// Only the chips depend on an arrived answer, so the header and mode row are left alone.
void ReplyComposer::on_suggested(const MsgPtr& m) {
  if (m && m == st_.target) render_suggestions();
}

// Does nothing without a target or when the mode is already set, so repeated reports from the game
// line cause no redraw. The header is redrawn too, since its channel label depends on the mode.
void ReplyComposer::set_reply_mode(ReplyMode mode) {
  if (!st_.target || st_.mode == mode) return;
  st_.mode = mode;
  _update_target_label();
}

// The line state is recorded whatever the key is; the mode changes only when game_line_mode names
// one for the current target, which may be null.
void ReplyComposer::_game_line(const std::string& key) {
  st_.game_line = game_line_after(key);
  if (const std::optional<ReplyMode> mode = game_line_mode(st_.target.get(), key)) set_reply_mode(*mode);
}

// Writes the header from st_ and then the mode row, so a caller that changed the target or mode
// needs this one call.
void ReplyComposer::_update_target_label() {
  if (!exists(w_.target_lbl)) return;
  Tk& tk = tk_;
  const TrPtr T = pipeline_.T();
  const Msg* m = st_.target.get();
  if (!m) {
    tk.call({w_.target_lbl, "configure", "-text", (*T)("reply_none"), "-fg", MUTED});
    // Only hidden, not destroyed: the other branch packs the same button again.
    tk.call({"pack", "forget", w_.clear_target_btn});
  } else {
    const std::string lang = m->lang ? lang_name(*m->lang, T->ui()) : std::string();
    // A whisper answer to a message that is no whisper shows the short label for code 3 instead of
    // the message's channel, since the reply will not go there. In the text below, the dot before
    // the language is left out when no language name is known.
    const std::string chan =
        st_.mode == ReplyMode::whisper && !whisperish(*m) ? T->short_label(3) : chan_label(*T, *m);
    tk.call({w_.target_lbl, "configure", "-text",
             (*T)("reply_to", {{"name", m->sender}, {"chan", chan}, {"lang", lang.empty() ? "" : " · " + lang}}),
             "-fg", ACCENT});
    // Packed before the language button from the right: it stands at the far right.
    tk.call({"pack", w_.clear_target_btn, "-side", "right", "-before", w_.lang_btn});
  }
  // Runs without a target too, which is how old mode buttons disappear.
  _render_mode_row();
}

// Rebuilds the two mode buttons from nothing on each call; the row stays empty when the target
// offers no choice.
void ReplyComposer::_render_mode_row() {
  if (!exists(w_.mode_row)) return;
  Tk& tk = tk_;
  for (const std::string& child : tk.call_list({"winfo", "children", w_.mode_row})) tk.call({"destroy", child});
  tk.call({w_.mode_row, "configure", "-height", 1});
  const Msg* m = st_.target.get();
  // The code below dereferences m, so it relies on can_switch turning down a null target.
  if (!can_switch(m)) return;
  const TrPtr T = pipeline_.T();
  const bool fonts = fonts_ready();
  // Until the named fonts are ready, no font option is passed and the widgets get their default
  // font.
  std::vector<std::string> font;
  if (fonts) font = {"-font", "f_small"};
  Words label{"label", w_.mode_row + ".lbl", "-text", (*T)("reply_mode_lbl"), "-bg", PANEL, "-fg", DIM};
  for (const std::string& f : font) label.emplace_back(f);
  tk.call(label);
  tk.call({"pack", w_.mode_row + ".lbl", "-side", "left", "-padx", tcl_list({"0", "6"})});
  const std::pair<ReplyMode, std::string> choices[] = {
      {ReplyMode::chan, chan_label(*T, *m)},
      {ReplyMode::whisper, (*T)("mode_whisper", {{"name", m->sender}})},
  };
  // The init capture mode = mode gives each button its own copy; C++17 does not allow a lambda to
  // capture a structured binding directly.
  for (const auto& [mode, text] : choices) {
    const bool current = mode == st_.mode;
    std::vector<std::string> extra{"-padx", "4"};
    extra.insert(extra.end(), font.begin(), font.end());
    const std::string b = flat_button(tk, w_.mode_row, (current ? "● " : "○ ") + text,
                                      [this, mode = mode] { set_reply_mode(mode); }, PANEL, current ? ACCENT : MUTED,
                                      TEXT, extra);
    tk.call({"pack", b, "-side", "left"});
  }
}

}  // namespace qm
