// What tests reach of the appearance beyond what the other parts call: what its bindings on the
// back windows do, the window styles it applied, and its back windows.
#pragma once
#include <optional>

#include "ui/appearance/appearance.h"

namespace qm {

struct AppearanceTestAccess {
  static bool _layered(Appearance& a) { return a._layered(); }
  static const BackWindows& backs(const Appearance& a) { return *a.backs_; }
  // Button 1 on the feed's back window at the screen position.
  static void _back_click(Appearance& a, int x_root, int y_root) { a._back_click(x_root, y_root); }
  static std::optional<unsigned long> _hwnd(Appearance& a) { return a._hwnd(); }
  static void _click_through(Appearance& a, bool on) { a._click_through(on); }
  // The last no-activate change that was applied (false until one was).
  static bool noactivate(const Appearance& a) { return a.noactivate_; }
  static bool overlay_hidden(const Appearance& a) { return a.overlay_.hidden(); }
};

}  // namespace qm
