// What tests reach of the main window beyond what the other parts call: the banner bar and the
// update link its own timers and bindings drive, the follow state, and the build count.
#pragma once
#include <memory>
#include <string>

#include "ui/window/main_window.h"

namespace qm {

struct MainWindowTestAccess {
  static void show_banner(MainWindow& w, const std::string& text, const std::string& link = "",
                          const std::string& url = "") {
    w.show_banner(text, link, url);
  }
  static void _hide_banner(MainWindow& w) { w._hide_banner(); }
  static bool banner_shown(const MainWindow& w) { return w.banner_shown(); }
  // A finding handed in without a check, and the click on the update link.
  static void set_update_info(MainWindow& w, std::shared_ptr<UpdateSlot> slot) { w.update_info_ = std::move(slot); }
  static void _open_update(MainWindow& w) { w._open_update(); }
  static void _upd_follow(MainWindow& w) { w._upd_follow(); }
  // Grows with every build; timers armed for one build check it before they touch its widgets.
  static int build_count(const MainWindow& w) { return w.build_count_; }
};

}  // namespace qm
