// Window styles go through the platform layer, since each window system does them differently
// and some not at all.
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "ui/appearance/appearance.h"

namespace qm {

std::optional<unsigned long> Appearance::_hwnd() { return pipeline_.platform().window_handle(tk_, "."); }

void Appearance::_set_noactivate(bool on) {
  // Borderless, the window manager never focuses the window; framed, its WM_HINTS say so.
  try {
    if (pipeline_.platform().set_no_activate(tk_, ".", on)) noactivate_ = on;
  } catch (...) {
    // Nice to have, never worth stopping for.
  }
}

void Appearance::_exclude_from_capture() {
  try {
    // Not every window system can exclude a window from capture; then it stays visible to it.
    pipeline_.platform().exclude_from_capture(tk_, ".");
  } catch (...) {
  }
}

void Appearance::_click_through(bool on) {
  try {
    Platform& p = pipeline_.platform();
    bool ok = p.set_click_through(tk_, ".", on);
    // A back window at alpha 0 still takes the pointer; it lets it through as well.
    ok = backs_->set_click_through(on) && ok;
    if (!ok) throw std::runtime_error(std::string("click-through could not be switched ") + (on ? "on" : "off"));
  } catch (...) {
    pipeline_._log_error();
  }
}

void Appearance::_keep_on_top() {
  if (overlay_.hidden()) return;
  try {
    // While the main window itself holds the pointer grab (a posted menu of it) nothing moves. A
    // posted menu, and a dialog that holds the grab (the colour chooser), are among the windows
    // kept above the main window, so their grab does not stop the step.
    const std::string grab = tk_.call({"grab", "current"});
    if (!grab.empty() && tk_.call({"winfo", "toplevel", grab}) == ".") return;
    pipeline_.platform().keep_on_top(tk_, ".", own_windows());
  } catch (...) {
    // The next tick tries again.
  }
}

OwnWindows Appearance::own_windows() {
  OwnWindows own;
  own.below = backs_->paths();
  // The mapped toplevels of the program; its dialogs, a dialog's colour chooser and a posted menu
  // stay above the main window.
  for (const std::string& w : tk_.call_list({"wm", "stackorder", "."}))
    if (w != "." && std::find(own.below.begin(), own.below.end(), w) == own.below.end()) own.above.push_back(w);
  return own;
}

void Appearance::_toplevel_mapped(const std::string& window) {
  if (window == ".") return;
  try {
    // Every widget's <Map> comes here; a new dialog is the one to act on at once, as the window
    // manager puts it under the main window.
    if (tk_.call({"winfo", "toplevel", window}) != window || tk_.call({"winfo", "class", window}) == "Menu") return;
  } catch (...) {
    return;
  }
  const std::vector<std::string> backs = backs_->paths();
  if (std::find(backs.begin(), backs.end(), window) != backs.end()) return;
  _keep_on_top();
}

void Appearance::make_transient(const std::string& window) {
  // Tk withdraws a transient window whose master is withdrawn; a dialog opened while the hide has
  // withdrawn the main window is linked to it when the main window shows again.
  if (overlay_.withdrawn()) {
    unlinked_transients_.push_back(window);
    return;
  }
  tk_.call({"wm", "transient", window, "."});
}

void Appearance::unlink_transients() {
  for (const std::string& w : tk_.call_list({"winfo", "children", "."})) {
    try {
      if (tk_.call({"winfo", "toplevel", w}) != w || tk_.call({"wm", "transient", w}) != ".") continue;
      tk_.call({"wm", "transient", w, ""});
      unlinked_transients_.push_back(w);
    } catch (const TclError&) {
      // Not a window the window manager knows: nothing to keep up.
    }
  }
}

void Appearance::relink_transients() {
  for (const std::string& w : std::exchange(unlinked_transients_, {})) {
    try {
      if (tk_.call_int({"winfo", "exists", w}) != 0) tk_.call({"wm", "transient", w, "."});
    } catch (const TclError&) {
      // Closed meanwhile.
    }
  }
}

}  // namespace qm
