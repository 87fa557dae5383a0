// Least working forms until the window frame is built: lock, mode, collapse, drag and resize,
// the remembered geometry, and quitting.
#include <algorithm>

#include "settings/tables.h"
#include "ui/appearance/appearance.h"
#include "ui/window/placement.h"
#include "ui/window/widgets.h"

namespace qm {

void Appearance::_apply_lock() {
  const WindowWidgets& w = window_.widgets();
  Tk& tk = tk_;
  const bool locked = setting_bool(pipeline_.s, "locked", false);
  set_flat_button_fg(tk, w.btn_lock, locked ? ACCENT : MUTED);
  tk.call({w.handle, "configure", "-text", locked ? " " : "⠿", "-cursor", locked ? "arrow" : "fleur"});
  tk.call({w.grip, "configure", "-text", locked ? " " : "◢", "-cursor", locked ? "arrow" : "bottom_right_corner"});
  const std::string hint = pipeline_.t(locked ? "tip_unlock" : "tip_lock");
  tk.bind(w.btn_lock, "<Enter>", [this, hint, button = w.btn_lock] {
    tk_.call({button, "configure", "-fg", TEXT});
    window_._set_hint(hint);
  });
  tk.bind(w.btn_lock, "<Leave>", [this, button = w.btn_lock] {
    tk_.call({button, "configure", "-fg", flat_button_fg(tk_, button)});
    window_._set_hint("");
  });
}

void Appearance::_update_mode_btn() {
  const WindowWidgets& w = window_.widgets();
  tk_.call({w.btn_mode, "configure", "-text", pipeline_.t(setting_str(pipeline_.s, "mode") == "full" ? "mode_full" : "mode_compact"),
              "-font", tcl_list({setting_str(pipeline_.s, "font_family", FONT), "9"})});
}

void Appearance::toggle_mode() {
  pipeline_.s["mode"] = setting_str(pipeline_.s, "mode") == "full" ? "compact" : "full";
  pipeline_.save_settings();
  _update_mode_btn();
  view_.render();
}

void Appearance::toggle_lock() {
  pipeline_.s["locked"] = !setting_bool(pipeline_.s, "locked", false);
  pipeline_.save_settings();
  _apply_lock();
}

void Appearance::toggle_collapse() {
  const WindowWidgets& w = window_.widgets();
  Tk& tk = tk_;
  if (!window_.collapsed()) {
    _remember_geometry();
    collapse_geometry_ = tk.call({"wm", "geometry", "."});
    window_.set_collapsed(true);
    for (const std::string& region : {w.tabbar, w.tabline, w.body, w.rep, w.status_bar})
      tk.call({"pack", "forget", region});
    tk.call({"pack", "forget", w.banner});
    tk.call({"update", "idletasks"});
    const long long h = tk.call_int({"winfo", "reqheight", w.head}) + 2;
    const long long width = tk.call_int({"winfo", "width", "."});
    tk.call({"wm", "geometry", ".", std::to_string(width) + "x" + std::to_string(h)});
    tk.call({w.btn_collapse, "configure", "-text", "▢"});
  } else {
    window_.set_collapsed(false);
    tk.call({"pack", w.tabbar, "-fill", "x", "-after", w.head});
    tk.call({"pack", w.tabline, "-fill", "x", "-after", w.tabbar});
    tk.call({"pack", w.body, "-fill", "both", "-expand", 1});
    tk.call({"pack", w.rep, "-fill", "x"});
    tk.call({"pack", w.status_bar, "-fill", "x"});
    if (!collapse_geometry_.empty()) tk.call({"wm", "geometry", ".", collapse_geometry_});
    tk.call({w.btn_collapse, "configure", "-text", "—"});
  }
}

void Appearance::_drag_start(int x_root, int y_root) {
  drag_off_ = {x_root - static_cast<int>(tk_.call_int({"winfo", "rootx", "."})),
               y_root - static_cast<int>(tk_.call_int({"winfo", "rooty", "."}))};
}

void Appearance::_drag_move(int x_root, int y_root) {
  if (setting_bool(pipeline_.s, "locked", false)) return;
  tk_.call({"wm", "geometry", ".",
              "+" + std::to_string(x_root - drag_off_.first) + "+" + std::to_string(y_root - drag_off_.second)});
}

void Appearance::_resize_start(int x_root, int y_root) {
  resize_x_ = x_root;
  resize_y_ = y_root;
  resize_w_ = static_cast<int>(tk_.call_int({"winfo", "width", "."}));
  resize_h_ = static_cast<int>(tk_.call_int({"winfo", "height", "."}));
}

void Appearance::_resize_move(int x_root, int y_root) {
  if (setting_bool(pipeline_.s, "locked", false)) return;
  const int width = std::max(kMinWidth, resize_w_ + x_root - resize_x_);
  const int height = std::max(kMinHeight, resize_h_ + y_root - resize_y_);
  tk_.call({"wm", "geometry", ".", std::to_string(width) + "x" + std::to_string(height)});
}

void Appearance::_remember_geometry() {
  if (window_.collapsed()) return;
  pipeline_.s["geometry"] = tk_.call({"wm", "geometry", "."});
  pipeline_.save_settings();
}

void Appearance::quit() {
  pipeline_.stop_capture();
  tk_.quit();
}

}  // namespace qm
