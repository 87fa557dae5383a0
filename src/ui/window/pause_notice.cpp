// The pause row is rebuilt from the pipeline's answer each time the pause state changes, so that
// its text and its resume button can never disagree with the state.
#include <algorithm>

#include "ui/window/main_window.h"
#include "settings/tables.h"
#include "app/hold_rules.h"

namespace qm {

void MainWindow::_update_pause_bar() {
  const std::string& pause_row = w_.pause_row;
  if (!exists(pause_row)) return;
  for (const std::string& child : tk_.call_list({"winfo", "children", pause_row})) tk_.call({"destroy", child});

  const PauseNotice notice = pipeline_.pause_notice();
  if (notice.key.empty()) {
    tk_.call({"pack", "forget", pause_row});
    return;
  }
  const std::string text =
      notice.key == "pause_cap" ? pipeline_.t(notice.key, {{"n", notice.n}}) : pipeline_.t(notice.key);
  const std::string bg = tk_.call({pause_row, "cget", "-bg"});
  const long long width = tk_.call_int({"winfo", "width", w_.rep});
  const std::string label = pause_row + ".text";
  tk_.call({"label", label, "-text", "⏸ " + text, "-bg", bg, "-fg", WARN, "-font", "f_small", "-anchor", "w",
              "-justify", "left", "-wraplength", std::max<long long>(200, width - 140)});
  tk_.call({"pack", label, "-side", "left", "-fill", "x", "-expand", true});
  if (notice.resume_button) {
    // A flat button: a label that acts on the press, gold at rest, TEXT under the pointer.
    const std::string button = pause_row + ".resume";
    tk_.call({"label", button, "-text", pipeline_.t("pause_resume"), "-bg", bg, "-fg", ACCENT, "-cursor", "hand2", "-font",
                "f_small", "-padx", 4});
    tk_.bind(button, "<Button-1>", [this] { pipeline_.resume_public(); });
    tk_.bind(button, "<Enter>", [this, button] { tk_.call({button, "configure", "-fg", TEXT}); });
    tk_.bind(button, "<Leave>", [this, button] { tk_.call({button, "configure", "-fg", ACCENT}); });
    tk_.call({"pack", button, "-side", "right"});
  }
  // A shown row stays where it is; a hidden one is packed last in the reply area.
  if (tk_.call({"winfo", "manager", pause_row}).empty())
    tk_.call({"pack", pause_row, "-fill", "x", "-padx", 10, "-pady", tcl_list({"0", "4"})});
}

}  // namespace qm
