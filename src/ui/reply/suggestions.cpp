// Ready-made replies in the partner's language spare the player from writing in a language they
// may not know; the chips are filled from the back-end and can be asked for again in another tone.
#include <algorithm>

#include "settings/tables.h"
#include "ui/reply/reply_composer.h"
#include "ui/window/widgets.h"

namespace qm {
namespace {

// One button of the tone row: key is looked up through pipeline_.t for the label, and tone travels
// with the click into regen_suggestions, where null has become an empty optional.
struct ToneButton {
  const char* key;
  const char* tone;  // null: plainly different options
};
constexpr ToneButton TONE_ROW[] = {
    {"regen_other", nullptr},
    {"regen_hint", "hint"},
    {"regen_firm", "firm"},
    {"regen_funny", "funny"},
};

}  // namespace

// The gate for the suggestion code here. True guarantees a target, so callers may dereference
// st_.target right after it without a check of their own. The setting counts as off when absent.
// The translator is fetched once into a local, so the null test and enabled() see the same object.
bool ReplyComposer::suggestions_active() const {
  if (!st_.target || !setting_bool(pipeline_.settings(), "suggest", false)) return false;
  const TranslatorPtr tr = pipeline_.translator();
  return tr && tr->enabled();
}

void ReplyComposer::_maybe_suggest() {
  if (!suggestions_active()) return;
  const MsgPtr& m = st_.target;
  // Once per message, and not before its translation: the suggestions should fit what was said.
  if (m->sugg_state != SuggState::none || m->state == MsgState::pending) return;
  // Marked before the job is queued, so a later update of the same message stops at the check
  // above and queues nothing twice. A failed attempt stays out as well, because its state is no
  // longer none; only regen_suggestions asks again.
  m->sugg_state = SuggState::pending;
  pipeline_.queue_job(
      TranslationJob{JobKind::suggest, m->id, m->text, JobExtra(_reply_lang()), pipeline_.context_for(m.get(), true)});
}

// Asks anew for the current target, whatever came of the last request unless it is still running.
// Unlike _maybe_suggest it does not look at the message's translation state, and its job carries
// the replies to avoid and the tone besides the language.
void ReplyComposer::regen_suggestions(OptText tone) {
  if (!suggestions_active()) return;
  const MsgPtr& m = st_.target;
  if (m->sugg_state == SuggState::pending) return;  // an answer is on its way already
  // The replies on show now go along as ones to avoid. The list stays empty when the message has
  // no suggestions, as after a first request that failed.
  std::vector<std::string> avoid;
  if (m->suggestions)
    for (const Suggestion& o : *m->suggestions) avoid.push_back(o.reply);
  m->sugg_state = SuggState::pending;
  pipeline_.queue_job(TranslationJob{JobKind::suggest, m->id, m->text,
                                     JobExtra(SuggestExtra{_reply_lang(), std::move(avoid), std::move(tone)}),
                                     pipeline_.context_for(m.get(), true)});
  // Redrawn at once so that the waiting text replaces the old chips while the job runs.
  render_suggestions();
}

// Empties the frame and fills it again from the target's state, so it can be called after any
// change. The branches run in order: nothing when inactive, folded or without fonts; the waiting
// text; the error with the tone row; otherwise the chips with the tone row.
void ReplyComposer::render_suggestions() {
  if (!exists(w_.sugg_frame)) return;
  Tk& tk = tk_;
  const std::string& f = w_.sugg_frame;
  for (const std::string& child : tk.call_list({"winfo", "children", f})) tk.call({"destroy", child});
  // Tk's packer does not shrink a frame that has lost its last child, so without this an emptied
  // frame would keep its old height. Once new children are packed, their size decides again.
  tk.call({f, "configure", "-height", 1});
  if (!suggestions_active() || !fonts_ready() || sugg_collapsed_) return;
  // A pointer of its own, not a reference to st_.target, so the whole redraw stays with one
  // message.
  const MsgPtr m = st_.target;
  // Wrap width in pixels: a window 600 wide gives 560, one 150 wide would give 110 and is raised
  // to 200. The floor also covers a window Tk has not laid out yet, which reports a width of 1.
  const int width = std::max<long long>(200, tk.call_int({"winfo", "width", w_.rep}) - 40);
  const std::string bg = foot_bg();

  // The second case is a message still being translated: _maybe_suggest has queued nothing for it
  // yet, but will once the translation is settled.
  if (m->sugg_state == SuggState::pending || (m->sugg_state == SuggState::none && m->state == MsgState::pending)) {
    const std::string wait = new_child(tk, f, "wait");
    tk.call({"label", wait, "-text", pipeline_.t("sugg_wait"), "-bg", bg, "-fg", DIM, "-font", "f_small", "-anchor",
             "w"});
    tk.call({"pack", wait, "-fill", "x", "-pady", tcl_list({"2", "0"})});
    return;
  }
  if (m->sugg_state == SuggState::error) {
    const std::string err = new_child(tk, f, "err");
    tk.call({"label", err, "-text", pipeline_.t("sugg_err") + m->error, "-bg", bg, "-fg", BAD, "-font", "f_small",
             "-anchor", "w", "-wraplength", width, "-justify", "left"});
    tk.call({"pack", err, "-fill", "x"});
    _regen_row(f);
    return;
  }
  if (m->suggestions) {
    for (const Suggestion& o : *m->suggestions) {
      // The chip shows the text in mine when there is one and falls back to the reply itself. The
      // tooltip below shows the reply in either case.
      const std::string shown = o.mine.empty() ? o.reply : o.mine;
      const std::string chip = new_child(tk, f, "chip");
      tk.call({"label", chip, "-text", "›  " + shown, "-bg", CHIP, "-fg", TEXT, "-font", "f_small", "-anchor", "w",
               "-justify", "left", "-padx", 8, "-pady", 3, "-cursor", "hand2", "-wraplength", width});
      tk.call({"pack", chip, "-fill", "x", "-pady", tcl_list({"2", "0"})});
      // The suggestion is captured by value: m->suggestions may be replaced while the chip still
      // exists, and a reference into it would then dangle.
      tk.bind(chip, "<Button-1>", [this, o] { pick_suggestion(o); });
      tk.bind(chip, "<Enter>", [this, chip] { tk_.call({chip, "configure", "-bg", LINE}); });
      tk.bind(chip, "<Leave>", [this, chip] { tk_.call({chip, "configure", "-bg", CHIP}); });
      window_._tip(chip, pipeline_.t("tip_copy_opt") + o.reply);
    }
  }
  _regen_row(f);
}

// Adds the row of tone buttons under f. The caller has just emptied f, so no earlier row remains
// beside it.
void ReplyComposer::_regen_row(const std::string& f) {
  Tk& tk = tk_;
  const std::string bg = foot_bg();
  const std::string row = new_child(tk, f, "regen");
  tk.call({"frame", row, "-bg", bg});
  tk.call({"pack", row, "-fill", "x", "-pady", tcl_list({"3", "0"})});
  // Dots go between buttons, not before the first: four buttons get three dots.
  bool first = true;
  for (const ToneButton& b : TONE_ROW) {
    if (!first) {
      const std::string dot = new_child(tk, row, "dot");
      tk.call({"label", dot, "-text", "·", "-bg", bg, "-fg", DIM, "-font", "f_small"});
      tk.call({"pack", dot, "-side", "left", "-padx", 2});
    }
    first = false;
    // Built before the lambda so that the click carries its own copy; an empty optional asks for
    // other options without naming a tone.
    const OptText tone = b.tone ? OptText(b.tone) : std::nullopt;
    const std::string button = flat_button(tk, row, pipeline_.t(b.key), [this, tone] { regen_suggestions(tone); }, bg,
                                           GOLD_DIM, ACCENT, {"-font", "f_small", "-padx", "2"});
    tk.call({"pack", button, "-side", "left"});
  }
  window_._tip(row, pipeline_.t("tip_regen"));
}

}  // namespace qm
