// Least working forms of what the main window calls in the appearance, reply and dialog parts of
// the program, until those are built; each keeps the name its owner will define.
#include <algorithm>

#include "app/app.h"
#include "ui/window/placement.h"
#include "ui/window/widgets.h"

namespace qm {

void App::_apply_look() {
  Tk& tk = *root;
  tk.call({_border, "configure", "-bg", FRAME_OUT});
  tk.call({_inner, "configure", "-bg", FRAME_IN});
}

void App::_apply_lock() {
  Tk& tk = *root;
  const bool locked = setting_bool(s, "locked", false);
  set_flat_button_fg(tk, btn_lock, locked ? ACCENT : MUTED);
  tk.call({handle, "configure", "-text", locked ? " " : "⠿", "-cursor", locked ? "arrow" : "fleur"});
  tk.call({grip, "configure", "-text", locked ? " " : "◢", "-cursor", locked ? "arrow" : "bottom_right_corner"});
  const std::string hint = t(locked ? "tip_unlock" : "tip_lock");
  tk.bind(btn_lock, "<Enter>", [this, hint] {
    root->call({btn_lock, "configure", "-fg", TEXT});
    _set_hint(hint);
  });
  tk.bind(btn_lock, "<Leave>", [this] {
    root->call({btn_lock, "configure", "-fg", flat_button_fg(*root, btn_lock)});
    _set_hint("");
  });
}

void App::_update_mode_btn() {
  root->call({btn_mode, "configure", "-text", t(setting_str(s, "mode") == "full" ? "mode_full" : "mode_compact"),
              "-font", tcl_list({setting_str(s, "font_family", FONT), "9"})});
}

void App::toggle_mode() {
  s["mode"] = setting_str(s, "mode") == "full" ? "compact" : "full";
  save_settings();
  _update_mode_btn();
  render();
}

void App::toggle_lock() {
  s["locked"] = !setting_bool(s, "locked", false);
  save_settings();
  _apply_lock();
}

void App::toggle_collapse() {
  Tk& tk = *root;
  if (!collapsed) {
    _remember_geometry();
    _collapse_geometry = tk.call({"wm", "geometry", "."});
    collapsed = true;
    for (const std::string& w : {tabbar, tabline, body, rep, status_bar}) tk.call({"pack", "forget", w});
    tk.call({"pack", "forget", banner});
    tk.call({"update", "idletasks"});
    const long long h = tk.call_int({"winfo", "reqheight", head}) + 2;
    const long long w = tk.call_int({"winfo", "width", "."});
    tk.call({"wm", "geometry", ".", std::to_string(w) + "x" + std::to_string(h)});
    tk.call({btn_collapse, "configure", "-text", "▢"});
  } else {
    collapsed = false;
    tk.call({"pack", tabbar, "-fill", "x", "-after", head});
    tk.call({"pack", tabline, "-fill", "x", "-after", tabbar});
    tk.call({"pack", body, "-fill", "both", "-expand", 1});
    tk.call({"pack", rep, "-fill", "x"});
    tk.call({"pack", status_bar, "-fill", "x"});
    if (!_collapse_geometry.empty()) tk.call({"wm", "geometry", ".", _collapse_geometry});
    tk.call({btn_collapse, "configure", "-text", "—"});
  }
}

void App::_sync_backs(bool) {}

void App::_drag_start(int x_root, int y_root) {
  _drag_off = {x_root - static_cast<int>(root->call_int({"winfo", "rootx", "."})),
               y_root - static_cast<int>(root->call_int({"winfo", "rooty", "."}))};
}

void App::_drag_move(int x_root, int y_root) {
  if (setting_bool(s, "locked", false)) return;
  root->call({"wm", "geometry", ".",
              "+" + std::to_string(x_root - _drag_off.first) + "+" + std::to_string(y_root - _drag_off.second)});
}

void App::_resize_start(int x_root, int y_root) {
  _resize_x = x_root;
  _resize_y = y_root;
  _resize_w = static_cast<int>(root->call_int({"winfo", "width", "."}));
  _resize_h = static_cast<int>(root->call_int({"winfo", "height", "."}));
}

void App::_resize_move(int x_root, int y_root) {
  if (setting_bool(s, "locked", false)) return;
  const int w = std::max(kMinWidth, _resize_w + x_root - _resize_x);
  const int h = std::max(kMinHeight, _resize_h + y_root - _resize_y);
  root->call({"wm", "geometry", ".", std::to_string(w) + "x" + std::to_string(h)});
}

void App::_remember_geometry() {
  if (collapsed) return;
  s["geometry"] = root->call({"wm", "geometry", "."});
  save_settings();
}

void App::open_settings() {}

void App::set_reply_lang(OptText code) {
  reply_lang = std::move(code);
  _update_lang_btn();
}

void App::do_reply() {}

void App::_focus_entry() { root->call({"focus", "-force", entry}); }

void App::copy_again() {
  if (_last_clip.empty()) return;
  root->call({"clipboard", "clear"});
  root->call({"clipboard", "append", "--", _last_clip});
  root->call({result_lbl, "configure", "-text", t("copied_again") + " " + _last_clip});
}

void App::_update_lang_btn() {
  if (reply_lang)
    root->call({"set", lang_var, t("lang_btn", {{"lang", lang_name(*reply_lang, T()->ui())}})});
  else
    root->call({"set", lang_var, t("lang_auto_btn")});
  root->call({lang_btn, "configure", "-fg", reply_lang ? ACCENT : MUTED});
}

}  // namespace qm
