// The main window: its first place on the screen and its widget tree, rebuilt whole whenever the
// interface language, the looks, the font family or the reply-entry switch change.
#include <filesystem>

#include "app/app.h"
#include "settings/languages.h"
#include "ui/window/placement.h"
#include "ui/window/widgets.h"
#include "ui/window/wheel.h"
#include "ui/window/wrap_lengths.h"

namespace qm {

namespace {

int to_int(const std::string& s) {
  try {
    return std::stoi(s);
  } catch (const std::logic_error&) {
    return 0;
  }
}

}  // namespace

void App::_place_window() {
  Tk& tk = *root;
  const int sw = static_cast<int>(tk.call_int({"winfo", "screenwidth", "."}));
  const int sh = static_cast<int>(tk.call_int({"winfo", "screenheight", "."}));
  std::vector<ScreenRect> monitors;
  try {
    if (std::unique_ptr<CaptureContext> cap = platform->open_capture()) {
      monitors = cap->monitors();
      if (!monitors.empty()) monitors.erase(monitors.begin());  // the bounding box of all
    }
  } catch (...) {
    monitors.clear();  // the screen itself stands in
  }
  const Json saved = s.contains("geometry") ? s["geometry"] : Json();
  tk.call({"wm", "geometry", ".", place_window_geometry(saved, sw, sh, monitors)});
}

void App::build_all() {
  Tk& tk = *root;
  for (auto& [name, back] : _backs) {
    try {
      tk.call({"destroy", back.path});
    } catch (...) {
      // The next one is destroyed all the same.
    }
  }
  _backs.clear();
  // Timers of the old widgets must not reach the new ones (or the destroyed ones).
  ++_build_count;
  _onboard_job.cancel();
  _result_job.cancel();
  _onboard_job = AppTimer();
  _result_job = AppTimer();
  for (const std::string& child : tk.call_list({"winfo", "children", "."})) tk.call({"destroy", child});

  for (const char* seq : {"<MouseWheel>", "<Button-4>", "<Button-5>"})
    tk.bind("all", seq, [this](const Args& e) { return _wheel_anywhere(e); }, {"%W", "%X", "%Y", "%b", "%D"});

  _build_ui();
  if (!setting_bool(s, "onboarded", false))
    _onboard_job = after(400, [this] { _show_onboarding(); }, "_show_onboarding");
  _apply_look();
  _apply_fonts();
  _apply_lock();
}

void App::_build_ui() {
  Tk& tk = *root;
  const std::string p = ".qm" + std::to_string(_build_count);  // fresh names: no stale path matches

  // Frame stack: a 1-pixel outer line, a 1-pixel inner line, the content.
  _border = p;
  tk.call({"frame", _border, "-bg", FRAME_OUT});
  tk.call({"pack", _border, "-fill", "both", "-expand", 1});
  _inner = _border + ".in";
  tk.call({"frame", _inner, "-bg", FRAME_IN});
  tk.call({"pack", _inner, "-fill", "both", "-expand", 1, "-padx", 1, "-pady", 1});
  _wrap = _inner + ".wrap";
  tk.call({"frame", _wrap, "-bg", BG});
  tk.call({"pack", _wrap, "-fill", "both", "-expand", 1, "-padx", 1, "-pady", 1});

  tk.bind(".", "<Configure>", [this] {
    if (!_backs.empty()) _sync_backs();
  });

  // Header.
  head = _wrap + ".head";
  tk.call({"frame", head, "-bg", PANEL});
  tk.call({"pack", head, "-fill", "x"});
  handle = head + ".handle";
  tk.call({"label", handle, "-text", "⠿", "-bg", PANEL, "-fg", MUTED, "-cursor", "fleur", "-padx", 6});
  tk.call({"pack", handle, "-side", "left"});
  dot = head + ".dot";
  tk.call({"label", dot, "-text", "●", "-bg", PANEL, "-fg", MUTED});
  tk.call({"pack", dot, "-side", "left", "-padx", tcl_list({"2", "4"})});
  title = head + ".title";
  tk.call({"label", title, "-text", " Quillmot Ruvi", "-bg", PANEL, "-fg", ACCENT});
  tk.call({"pack", title, "-side", "left"});
  try {
    const std::string img = tk.call(
        {"image", "create", "photo", "-file", (options.paths.icons_dir / "quillmot-20.png").string()});
    tk.call({title, "configure", "-image", img, "-compound", "left"});
    if (!_title_icon.empty()) tk.call({"image", "delete", _title_icon});
    _title_icon = img;
  } catch (...) {
    // The title keeps its text alone.
  }
  const std::string close = wow_close_button(tk, head, [this] { quit(); });
  tk.call({"pack", close, "-side", "right", "-padx", tcl_list({"2", "5"})});
  btn_collapse = flat_button(tk, head, collapsed ? "▢" : "—", [this] { toggle_collapse(); }, PANEL, MUTED, TEXT,
                             {"-padx", "8"});
  tk.call({"pack", btn_collapse, "-side", "right"});
  const std::string settings_btn =
      flat_button(tk, head, "⚙", [this] { open_settings(); }, PANEL, MUTED, TEXT, {"-padx", "8"});
  tk.call({"pack", settings_btn, "-side", "right"});
  btn_lock = flat_button(tk, head, "⚓", [this] { toggle_lock(); }, PANEL, MUTED, TEXT, {"-padx", "8"});
  tk.call({"pack", btn_lock, "-side", "right"});
  btn_mode = flat_button(tk, head, "", [this] { toggle_mode(); }, PANEL, MUTED, TEXT, {"-padx", "8"});
  tk.call({"pack", btn_mode, "-side", "right"});
  _update_mode_btn();
  tk.bind(handle, "<ButtonPress-1>", [this](const Args& a) { _drag_start(to_int(a[0]), to_int(a[1])); },
          {"%X", "%Y"});
  tk.bind(handle, "<B1-Motion>", [this](const Args& a) { _drag_move(to_int(a[0]), to_int(a[1])); }, {"%X", "%Y"});
  tk.bind(handle, "<ButtonRelease-1>", [this] { _remember_geometry(); });
  _tip(handle, t("tip_drag"));
  _tip(close, t("tip_close"));
  _tip(btn_collapse, t("tip_collapse"));
  _tip(settings_btn, t("tip_settings"));
  _tip(btn_mode, t("tip_mode"));

  // Chat area.
  const std::string fbg = _feed_bg();
  tabbar = _wrap + ".tabbar";
  tk.call({"frame", tabbar, "-bg", fbg});
  tk.call({"pack", tabbar, "-fill", "x"});
  tabline = _wrap + ".tabline";
  tk.call({"frame", tabline, "-bg", GOLD_EDGE, "-height", 1});
  tk.call({"pack", tabline, "-fill", "x"});
  body = _wrap + ".body";
  tk.call({"frame", body, "-bg", fbg});
  tk.call({"pack", body, "-fill", "both", "-expand", 1});
  text = body + ".text";
  tk.call({"text", text, "-bg", fbg, "-fg", TEXT, "-bd", 0, "-highlightthickness", 0, "-wrap", "word", "-height", 1,
           "-width", 10, "-padx", 12, "-pady", 8, "-cursor", "arrow", "-insertwidth", 0, "-spacing1", 1,
           "-spacing3", 1, "-selectbackground", SEL});
  const std::string arrows = body + ".arrows";
  tk.call({"frame", arrows, "-bg", fbg});
  tk.call({"pack", arrows, "-side", "right", "-fill", "y", "-padx", tcl_list({"0", "4"}), "-pady", 4});
  const std::string spacer = arrows + ".spacer";
  tk.call({"frame", spacer, "-bg", fbg});
  tk.call({"pack", spacer, "-side", "top", "-fill", "y", "-expand", 1});
  for (const auto& [kind, tip] : {std::pair{"up", "tip_up"}, {"down", "tip_down"}, {"bottom", "tip_bottom"}}) {
    const std::string b = _round_arrow(arrows, kind);
    tk.call({"pack", b, "-side", "top", "-pady", 1});
    _tip(b, t(tip));
  }
  tk.call({"pack", text, "-side", "left", "-fill", "both", "-expand", 1});
  follow = true;
  tk.bind(text, "<MouseWheel>", [this](const Args& a) { return _wheel(wheel_event_delta("", a[0])); }, {"%D"});
  tk.bind(text, "<Button-4>", [this] { return _wheel(120); });
  tk.bind(text, "<Button-5>", [this] { return _wheel(-120); });
  tk.bind(text, "<Configure>", [this] {
    if (follow) root->call({text, "see", "end"});
  });

  // Reply area.
  rep = _wrap + ".rep";
  tk.call({"frame", rep, "-bg", PANEL});
  tk.call({"pack", rep, "-fill", "x"});
  const std::string target_row = rep + ".target";
  tk.call({"frame", target_row, "-bg", PANEL});
  tk.call({"pack", target_row, "-fill", "x", "-padx", 10, "-pady", tcl_list({"8", "2"})});
  target_lbl = target_row + ".lbl";
  tk.call({"label", target_lbl, "-text", "", "-bg", PANEL, "-fg", MUTED, "-anchor", "w"});
  tk.call({"pack", target_lbl, "-side", "left", "-fill", "x", "-expand", 1});
  clear_target_btn = flat_button(tk, target_row, "✕", [this] { set_target(nullptr); }, PANEL, MUTED, TEXT,
                                 {"-padx", "4"});
  lang_var = "::qm_lang_caption";
  tk.call({"set", lang_var, ""});
  lang_btn = target_row + ".lang";
  tk.call({"menubutton", lang_btn, "-textvariable", lang_var, "-bg", PANEL, "-fg", MUTED, "-activebackground", LINE,
           "-activeforeground", TEXT, "-bd", 0, "-relief", "flat", "-cursor", "hand2", "-highlightthickness", 0});
  tk.call({"pack", lang_btn, "-side", "right", "-padx", tcl_list({"6", "0"})});
  const std::string menu = lang_btn + ".menu";
  tk.call({"menu", menu, "-tearoff", 0, "-bg", PANEL, "-fg", TEXT, "-activebackground", LINE, "-activeforeground",
           TEXT, "-bd", 0});
  tk.call({menu, "add", "command", "-label", t("lang_auto_item"), "-command",
           tk.command([this] { set_reply_lang(std::nullopt); }, menu, "set_reply_lang")});
  tk.call({menu, "add", "separator"});
  const std::string ui = T()->ui();
  const std::vector<std::string> codes = reply_lang_order(ui);
  for (const auto& [code, label] : lang_labels(tk, codes, ui, tk.call({menu, "cget", "-font"})))
    tk.call({menu, "add", "command", "-label", label, "-command",
             tk.command([this, code = code] { set_reply_lang(code); }, menu, "set_reply_lang")});
  tk.call({lang_btn, "configure", "-menu", menu});
  mode_row = rep + ".mode";
  tk.call({"frame", mode_row, "-bg", PANEL});
  tk.call({"pack", mode_row, "-fill", "x", "-padx", 10});
  reply_mode = "chan";
  sugg_frame = rep + ".sugg";
  tk.call({"frame", sugg_frame, "-bg", PANEL});
  tk.call({"pack", sugg_frame, "-fill", "x", "-padx", 10});
  const bool show_entry = setting_bool(s, "show_entry", false);
  const std::string entry_row = rep + ".entryrow";
  tk.call({"frame", entry_row, "-bg", PANEL});
  if (show_entry) tk.call({"pack", entry_row, "-fill", "x", "-padx", 10, "-pady", tcl_list({"4", "4"})});
  entry = entry_row + ".entry";
  tk.call({"entry", entry, "-bg", "#080d18", "-fg", TEXT, "-insertbackground", ACCENT, "-bd", 0,
           "-highlightthickness", 1, "-highlightbackground", "#5b6478", "-highlightcolor", ACCENT, "-relief", "flat"});
  tk.call({"pack", entry, "-side", "left", "-fill", "x", "-expand", 1, "-ipady", 5});
  copy_btn = entry_row + ".copy";
  tk.call({"label", copy_btn, "-text", t("copy"), "-bg", BTN_BG, "-fg", BTN_FG, "-padx", 12, "-pady", 5, "-cursor",
           "hand2"});
  tk.call({copy_btn, "configure", "-highlightthickness", 1, "-highlightbackground", BTN_EDGE});
  tk.call({"pack", copy_btn, "-side", "left", "-padx", tcl_list({"6", "0"})});
  tk.bind(entry, "<Return>", [this] { do_reply(); });
  tk.bind(entry, "<Button-1>", [this] { _focus_entry(); });
  tk.bind(copy_btn, "<Button-1>", [this] { do_reply(); });
  tk.bind(copy_btn, "<Enter>", [this] { root->call({copy_btn, "configure", "-bg", BTN_HOVER}); });
  tk.bind(copy_btn, "<Leave>", [this] { root->call({copy_btn, "configure", "-bg", BTN_BG}); });
  const std::string result_row = rep + ".result";
  tk.call({"frame", result_row, "-bg", PANEL});
  tk.call({"pack", result_row, "-fill", "x", "-padx", 10, "-pady", tcl_list({"0", "6"})});
  again_btn = flat_button(tk, result_row, t("copy_again"), [this] { copy_again(); }, PANEL, GOLD_DIM, ACCENT,
                          {"-padx", "4"});
  result_lbl = result_row + ".lbl";
  tk.call({"label", result_lbl, "-text", t(show_entry ? "hint" : "hint_tr"), "-bg", PANEL, "-fg", MUTED, "-anchor",
           "w", "-justify", "left"});
  tk.call({"pack", result_lbl, "-side", "left", "-fill", "x", "-expand", 1});
  _last_clip.clear();
  pause_row = rep + ".pause";
  tk.call({"frame", pause_row, "-bg", PANEL});
  tk.bind(rep, "<Configure>", [this](const Args& a) { _on_rep_resize(to_int(a[0])); }, {"%w"});
  _tip(lang_btn, t("tip_lang"));
  _tip(again_btn, t("tip_copy_again"));

  // Status bar.
  status_bar = _wrap + ".statusbar";
  tk.call({"frame", status_bar, "-bg", BG});
  tk.call({"pack", status_bar, "-fill", "x"});
  grip = status_bar + ".grip";
  tk.call({"label", grip, "-text", "◢", "-bg", BG, "-fg", MUTED, "-font",
           tcl_list({setting_str(s, "font_family", FONT), "11"})});
  tk.call({"pack", grip, "-side", "right", "-padx", tcl_list({"2", "3"})});
  tk.bind(grip, "<ButtonPress-1>", [this](const Args& a) { _resize_start(to_int(a[0]), to_int(a[1])); },
          {"%X", "%Y"});
  tk.bind(grip, "<B1-Motion>", [this](const Args& a) { _resize_move(to_int(a[0]), to_int(a[1])); }, {"%X", "%Y"});
  tk.bind(grip, "<ButtonRelease-1>", [this] { _remember_geometry(); });
  _tip(grip, t("tip_resize"));
  upd = status_bar + ".upd";
  tk.call({"label", upd, "-text", "", "-bg", BG, "-fg", ACCENT, "-cursor", "hand2"});
  tk.bind(upd, "<Button-1>", [this] { _open_update(); });
  status = status_bar + ".status";
  tk.call({"label", status, "-text", "", "-bg", BG, "-fg", MUTED, "-anchor", "w", "-width", 1});
  tk.call({"pack", status, "-side", "left", "-fill", "x", "-expand", 1, "-padx", 10, "-pady", 3});

  // Banner bar, hidden until a notice falls due.
  banner = _wrap + ".banner";
  tk.call({"frame", banner, "-bg", PANEL, "-highlightthickness", 1, "-highlightbackground", GOLD_DIM});
  banner_x = banner + ".x";
  tk.call({"label", banner_x, "-text", "×", "-bg", PANEL, "-fg", MUTED, "-cursor", "hand2", "-font",
           tcl_list({setting_str(s, "font_family", FONT), "12"})});
  tk.call({"pack", banner_x, "-side", "right", "-padx", tcl_list({"4", "8"})});
  tk.bind(banner_x, "<Button-1>", [this] { _hide_banner(); });
  banner_link = banner + ".link";
  tk.call({"label", banner_link, "-text", "", "-bg", PANEL, "-fg", ACCENT, "-cursor", "hand2"});
  tk.bind(banner_link, "<Button-1>", [this] { _banner_open(); });
  banner_text = banner + ".text";
  tk.call({"label", banner_text, "-text", "", "-bg", PANEL, "-fg", TEXT, "-anchor", "w", "-justify", "left"});
  tk.call({"pack", banner_text, "-side", "left", "-fill", "x", "-expand", 1, "-padx", tcl_list({"10", "4"}),
           "-pady", 6});
  tk.bind(banner_text, "<Configure>", [this](const Args& a) {
    root->call({banner_text, "configure", "-wraplength", banner_wraplength(to_int(a[0]))});
  }, {"%w"});
  _banner_url.reset();

  if (collapsed)
    for (const std::string& w : {tabbar, tabline, body, rep, status_bar}) tk.call({"pack", "forget", w});

  rebuild_tabs();
  _update_lang_btn();
  _update_target_label();
}

void App::_on_rep_resize(int width) {
  Tk& tk = *root;
  tk.call({result_lbl, "configure", "-wraplength", result_wraplength(width)});
  for (const std::string& child : tk.call_list({"winfo", "children", sugg_frame}))
    if (tk.call({"winfo", "class", child}) == "Label")
      tk.call({child, "configure", "-wraplength", suggestion_wraplength(width)});
}

}  // namespace qm
