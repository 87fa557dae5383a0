// The pause notice in the reply area: why public chat is not translated, and the resume button.
#include <algorithm>

#include "app/app.h"
#include "app/hold_rules.h"

namespace qm {

void App::_update_pause_bar() {
  if (pause_row.empty() || !root || !root->call_int({"winfo", "exists", pause_row})) return;
  for (const std::string& child : root->call_list({"winfo", "children", pause_row})) root->call({"destroy", child});

  const PauseNotice notice = pause_notice(s, afk, cap_paused);
  if (notice.key.empty()) {
    root->call({"pack", "forget", pause_row});
    return;
  }
  const std::string text =
      notice.key == "pause_cap" ? t(notice.key, {{"n", notice.n}}) : t(notice.key);
  const std::string bg = root->call({pause_row, "cget", "-bg"});
  const long long width = root->call_int({"winfo", "width", rep});
  const std::string label = pause_row + ".text";
  root->call({"label", label, "-text", "⏸ " + text, "-bg", bg, "-fg", WARN, "-font", "f_small", "-anchor", "w",
              "-justify", "left", "-wraplength", std::max<long long>(200, width - 140)});
  root->call({"pack", label, "-side", "left", "-fill", "x", "-expand", true});
  if (notice.resume_button) {
    // A flat button: a label that acts on the press, gold at rest, TEXT under the pointer.
    const std::string button = pause_row + ".resume";
    root->call({"label", button, "-text", t("pause_resume"), "-bg", bg, "-fg", ACCENT, "-cursor", "hand2", "-font",
                "f_small", "-padx", 4});
    root->bind(button, "<Button-1>", [this] { resume_public(); });
    root->bind(button, "<Enter>", [this, button] { root->call({button, "configure", "-fg", TEXT}); });
    root->bind(button, "<Leave>", [this, button] { root->call({button, "configure", "-fg", ACCENT}); });
    root->call({"pack", button, "-side", "right"});
  }
  // A row already in the reply area keeps its place; only its contents were replaced.
  if (root->call({"winfo", "manager", pause_row}).empty())
    root->call({"pack", pause_row, "-fill", "x", "-padx", 10, "-pady", tcl_list({"0", "4"})});
}

}  // namespace qm
