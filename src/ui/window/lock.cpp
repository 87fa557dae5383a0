// The lock: a click on the lock button switches the setting and the window shows it at once.
// Dragging and resizing read the setting themselves.
#include "settings/tables.h"
#include "ui/window/lock_look.h"
#include "ui/window/main_window.h"
#include "ui/window/widgets.h"

namespace qm {

LockLook lock_look(bool locked) {
  if (locked) return {ACCENT, " ", "arrow", " ", "arrow", "tip_unlock"};
  return {MUTED, "\xE2\xA0\xBF" /* ⠿ */, "fleur", "\xE2\x97\xA2" /* ◢ */,
          WIN ? "size_nw_se" : "bottom_right_corner", "tip_lock"};
}

void MainWindow::toggle_lock() {
  pipeline_.set_lock(!setting_bool(pipeline_.settings(), "locked", false));
  _apply_lock();
}

void MainWindow::_apply_lock() {
  Tk& tk = tk_;
  const LockLook look = lock_look(setting_bool(pipeline_.settings(), "locked", false));
  set_flat_button_fg(tk, w_.btn_lock, std::string(look.lock_fg));
  tk.call({w_.handle, "configure", "-text", look.handle_text, "-cursor", look.handle_cursor});
  tk.call({w_.grip, "configure", "-text", look.grip_text, "-cursor", look.grip_cursor});
  const std::string tip = pipeline_.t(look.tip_key);
  // These replace the flat button's own hover handlers and those of the previous lock.
  tk.bind(w_.btn_lock, "<Enter>", [this, tip, button = w_.btn_lock] {
    tk_.call({button, "configure", "-fg", TEXT});
    _set_hint(tip);
  });
  tk.bind(w_.btn_lock, "<Leave>", [this, button = w_.btn_lock] {
    tk_.call({button, "configure", "-fg", flat_button_fg(tk_, button)});
    _set_hint("");
  });
}

}  // namespace qm
