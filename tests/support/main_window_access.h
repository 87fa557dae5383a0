// What tests reach of the main window beyond what the other parts call: its widgets, the banner
// bar and the update link its own timers and bindings drive, and the build count.
#pragma once
#include <memory>
#include <string>

#include "ui/window/main_window.h"

namespace qm {

struct MainWindowTestAccess {
  static const auto& widgets(const MainWindow& w) { return w.w_; }
  static void show_banner(MainWindow& w, const std::string& text, const std::string& link = "",
                          const std::string& url = "") {
    w.show_banner(text, link, url);
  }
  static void _hide_banner(MainWindow& w) { w._hide_banner(); }
  static bool banner_shown(const MainWindow& w) { return w.banner_shown(); }
  // A finding handed in without a check, and the click on the update link.
  static void set_update_info(MainWindow& w, std::shared_ptr<UpdateSlot> slot) { w.update_info_ = std::move(slot); }
  static void _open_update(MainWindow& w) { w._open_update(); }
  // The first-run panel at once, as its timer after a build would show it.
  static void _show_onboarding(MainWindow& w) { w._show_onboarding(); }
  // Grows with every build; timers armed for one build check it before they touch its widgets.
  static int build_count(const MainWindow& w) { return w.build_count_; }
};

// The part's widgets, for the tests that look at them or act on them.
inline const auto& widgets_of(const MainWindow& w) { return MainWindowTestAccess::widgets(w); }

}  // namespace qm
