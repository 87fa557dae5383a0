// The reply area's widgets, built afresh with each main window; the rows are filled later by
// the rest of the composer.
#include <algorithm>

#include "base/pytext.h"
#include "settings/languages.h"
#include "settings/tables.h"
#include "ui/reply/reply_composer.h"
#include "ui/window/lang_labels.h"
#include "ui/window/widgets.h"
#include "ui/window/wrap_lengths.h"

namespace qm {

// References to tk, pipeline, window and renders are kept, so these four must outlive the
// composer. No widget is made here; the paths in w_ mean something only once build has run.
ReplyComposer::ReplyComposer(Tk& tk, ChatPipeline& pipeline, MainWindow& window, RenderRequests& renders,
                             Scheduler after)
    : tk_(tk), pipeline_(pipeline), window_(window), renders_(renders), after_(std::move(after)) {}

// Packs the rows from top to bottom in the order they are made: target, mode, suggestions, entry,
// result. The target label and the language caption are left blank, so whoever calls build has to
// have them written afterwards; _update_lang_btn does the caption.
void ReplyComposer::build(const std::string& rep) {
  Tk& tk = tk_;
  // A timer of the old reply area must not reach the new one.
  result_job_.cancel();
  result_job_ = AppTimer();
  fold_job_.cancel();
  fold_job_ = AppTimer();
  // Drops the paths of the previous build first, so that w_.rows holds just this build's frames
  // when restyle walks it.
  w_ = Widgets{};
  w_.rep = rep;
  const std::string target_row = rep + ".target";
  tk.call({"frame", target_row, "-bg", PANEL});
  w_.rows.push_back(target_row);
  tk.call({"pack", target_row, "-fill", "x", "-padx", 10, "-pady", tcl_list({"8", "2"})});
  w_.target_lbl = target_row + ".lbl";
  tk.call({"label", w_.target_lbl, "-text", "", "-bg", PANEL, "-fg", MUTED, "-anchor", "w"});
  tk.call({"pack", w_.target_lbl, "-side", "left", "-fill", "x", "-expand", 1});
  w_.clear_target_btn = flat_button(tk, target_row, "✕", [this] { set_target(nullptr); }, PANEL, MUTED, TEXT,
                                    {"-padx", "4"});
  // The leading "::" makes this a global Tcl variable: setting it changes the caption without
  // configuring the button. It outlives the old button, so it is emptied before the new one is
  // tied to it.
  w_.lang_var = "::qm_lang_caption";
  tk.call({"set", w_.lang_var, ""});
  w_.lang_btn = target_row + ".lang";
  tk.call({"menubutton", w_.lang_btn, "-textvariable", w_.lang_var, "-bg", PANEL, "-fg", MUTED, "-activebackground",
           LINE, "-activeforeground", TEXT, "-bd", 0, "-relief", "flat", "-cursor", "hand2", "-highlightthickness", 0});
  tk.call({"pack", w_.lang_btn, "-side", "right", "-padx", tcl_list({"6", "0"})});
  // Tk wants a menubutton's menu to be a child of that button. This also destroys the menu along
  // with the button.
  const std::string menu = w_.lang_btn + ".menu";
  tk.call({"menu", menu, "-tearoff", 0, "-bg", PANEL, "-fg", TEXT, "-activebackground", LINE, "-activeforeground",
           TEXT, "-bd", 0});
  // The first entry passes nullopt, which takes back a choice made by hand; reply_lang then goes
  // by the target's stored language.
  tk.call({menu, "add", "command", "-label", pipeline_.t("lang_auto_item"), "-command",
           tk.command([this] { set_reply_lang(std::nullopt); }, menu, "set_reply_lang")});
  tk.call({menu, "add", "separator"});
  const std::string ui = pipeline_.T()->ui();
  const std::vector<std::string> codes = reply_lang_order(ui);
  // The init capture gives each callback its own copy of the code, since the callback runs long
  // after the loop's pair is gone.
  for (const auto& [code, label] : lang_labels(tk, codes, ui, tk.call({menu, "cget", "-font"})))
    tk.call({menu, "add", "command", "-label", label, "-command",
             tk.command([this, code = code] { set_reply_lang(code); }, menu, "set_reply_lang")});
  tk.call({w_.lang_btn, "configure", "-menu", menu});
  w_.mode_row = rep + ".mode";
  tk.call({"frame", w_.mode_row, "-bg", PANEL});
  w_.rows.push_back(w_.mode_row);
  tk.call({"pack", w_.mode_row, "-fill", "x", "-padx", 10});
  // Of st_ just the mode is set back; the target, the game line and the chosen language outlive a
  // rebuild.
  st_.mode = ReplyMode::chan;
  w_.sugg_frame = rep + ".sugg";
  tk.call({"frame", w_.sugg_frame, "-bg", PANEL});
  w_.rows.push_back(w_.sugg_frame);
  tk.call({"pack", w_.sugg_frame, "-fill", "x", "-padx", 10});
  // Decides two things below: whether the entry row is packed and which hint the result line
  // starts with. The row's widgets are made either way, so their paths stay valid while it is
  // hidden.
  const bool show_entry = setting_bool(pipeline_.settings(), "show_entry", false);
  const std::string entry_row = rep + ".entryrow";
  tk.call({"frame", entry_row, "-bg", PANEL});
  w_.rows.push_back(entry_row);
  if (show_entry) tk.call({"pack", entry_row, "-fill", "x", "-padx", 10, "-pady", tcl_list({"4", "4"})});
  w_.entry = entry_row + ".entry";
  tk.call({"entry", w_.entry, "-bg", "#080d18", "-fg", TEXT, "-insertbackground", ACCENT, "-bd", 0,
           "-highlightthickness", 1, "-highlightbackground", "#5b6478", "-highlightcolor", ACCENT, "-relief", "flat"});
  tk.call({"pack", w_.entry, "-side", "left", "-fill", "x", "-expand", 1, "-ipady", 5});
  w_.copy_btn = entry_row + ".copy";
  tk.call({"label", w_.copy_btn, "-text", pipeline_.t("copy"), "-bg", BTN_BG, "-fg", BTN_FG, "-padx", 12, "-pady", 5,
           "-cursor", "hand2"});
  tk.call({w_.copy_btn, "configure", "-highlightthickness", 1, "-highlightbackground", BTN_EDGE});
  tk.call({"pack", w_.copy_btn, "-side", "left", "-padx", tcl_list({"6", "0"})});
  tk.bind(w_.entry, "<Return>", [this] { do_reply(); });
  tk.bind(w_.entry, "<Button-1>", [this] { _focus_entry(); });
  tk.bind(w_.copy_btn, "<Button-1>", [this] { do_reply(); });
  tk.bind(w_.copy_btn, "<Enter>", [this] { tk_.call({w_.copy_btn, "configure", "-bg", BTN_HOVER}); });
  tk.bind(w_.copy_btn, "<Leave>", [this] { tk_.call({w_.copy_btn, "configure", "-bg", BTN_BG}); });
  const std::string result_row = rep + ".result";
  tk.call({"frame", result_row, "-bg", PANEL});
  w_.rows.push_back(result_row);
  tk.call({"pack", result_row, "-fill", "x", "-padx", 10, "-pady", tcl_list({"0", "6"})});
  w_.again_btn = flat_button(tk, result_row, pipeline_.t("copy_again"), [this] { copy_again(); }, PANEL, GOLD_DIM,
                             ACCENT, {"-padx", "4"});
  w_.result_lbl = result_row + ".lbl";
  tk.call({"label", w_.result_lbl, "-text", pipeline_.t(show_entry ? "hint" : "hint_tr"), "-bg", PANEL, "-fg", MUTED,
           "-anchor", "w", "-justify", "left"});
  tk.call({"pack", w_.result_lbl, "-side", "left", "-fill", "x", "-expand", 1});
  // While the named fonts do not exist yet, the label keeps Tk's default font until set_fonts
  // gives it one.
  if (fonts_ready()) tk.call({w_.result_lbl, "configure", "-font", "f_small"});
  last_clip_.clear();
  // Tk fills in %w with the frame's new width in pixels. A missing or unreadable number counts as
  // 0, so the handler always gets an int.
  tk.bind(rep, "<Configure>", [this](const Args& a) {
    _on_rep_resize(static_cast<int>(py_int(a.empty() ? "" : a[0]).value_or(0)));
  }, {"%w"});
  window_._tip(w_.lang_btn, pipeline_.t("tip_lang"));
  window_._tip(w_.again_btn, pipeline_.t("tip_copy_again"));
}

void ReplyComposer::restyle(const RegionPaint& foot) {
  for (const std::string& row : w_.rows) repaint_tree(tk_, row, foot);
}

void ReplyComposer::set_fonts(const ReplyFonts& fonts) {
  // Skips a path whose widget does not exist, because configuring it would be a Tcl error.
  auto font_of = [&](const std::string& w, const std::string& font) {
    if (exists(w)) tk_.call({w, "configure", "-font", font});
  };
  font_of(w_.target_lbl, fonts.label);
  font_of(w_.lang_btn, fonts.label);
  font_of(w_.result_lbl, fonts.label);
  font_of(w_.entry, fonts.entry);  // also while show_entry keeps its row hidden
  font_of(w_.copy_btn, fonts.copy);
}

// A Tk label breaks its text at a fixed pixel length and does not follow its own width, so the
// length is worked out again at each resize.
void ReplyComposer::_on_rep_resize(int width) {
  Tk& tk = tk_;
  tk.call({w_.result_lbl, "configure", "-wraplength", result_wraplength(width)});
  // Looks at direct children alone, and only at labels: a frame has no -wraplength option, and
  // setting it there would be an error.
  for (const std::string& child : tk.call_list({"winfo", "children", w_.sugg_frame}))
    if (tk.call({"winfo", "class", child}) == "Label")
      tk.call({child, "configure", "-wraplength", suggestion_wraplength(width)});
}

// Called from the language menu, with nullopt for the automatic entry. The state is set first
// because _update_lang_btn reads it.
void ReplyComposer::set_reply_lang(OptText code) {
  st_.reply_lang = std::move(code);
  _update_lang_btn();
  // Suggestions worded in the old language would be of no use now.
  if (const MsgPtr& m = st_.target) {
    // Suggestions are kept on the message itself, so only the target's are dropped here. Both
    // fields go together, or the state would still speak of suggestions that are gone.
    m->suggestions.reset();
    m->sugg_state = SuggState::none;
  }
  _maybe_suggest();
  render_suggestions();
}

void ReplyComposer::_update_lang_btn() {
  if (!exists(w_.lang_btn)) return;
  const OptText& lang = st_.reply_lang;
  // An empty code counts as automatic, the same test that reply_lang makes, so caption and replies
  // agree.
  const bool picked = lang && !lang->empty();
  if (picked)
    tk_.call({"set", w_.lang_var, pipeline_.t("lang_btn", {{"lang", lang_name(*lang, pipeline_.T()->ui())}})});
  else
    tk_.call({"set", w_.lang_var, pipeline_.t("lang_auto_btn")});
  tk_.call({w_.lang_btn, "configure", "-fg", picked ? ACCENT : MUTED});
}

bool ReplyComposer::exists(const std::string& w) { return widget_exists(tk_, w); }

// Asks Tcl for the font list until both f_small and f_main are in it, then answers from the flag,
// which a rebuild does not reset.
bool ReplyComposer::fonts_ready() {
  // Named fonts are never deleted, so once there they stay.
  if (!fonts_ready_) {
    const std::vector<std::string> names = tk_.call_list({"font", "names"});
    fonts_ready_ = std::find(names.begin(), names.end(), "f_small") != names.end() &&
                   std::find(names.begin(), names.end(), "f_main") != names.end();
  }
  return fonts_ready_;
}

std::string ReplyComposer::foot_bg() const { return window_.region_bg(Region::foot); }

}  // namespace qm
