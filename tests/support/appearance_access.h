// The appearance's private side, opened for tests that check its state rather than the screen.
#pragma once
#include <optional>

#include "ui/appearance/appearance.h"

namespace qm {

struct AppearanceTestAccess {
  static bool _layered(Appearance& a) { return a._layered(); }
  static const BackWindows& backs(const Appearance& a) { return *a.backs_; }
  // As if a click had fallen through the feed's hole at this screen position.
  static void _back_click(Appearance& a, int x_root, int y_root) { a._back_click(x_root, y_root); }
  static std::optional<unsigned long> _hwnd(Appearance& a) { return a._hwnd(); }
  static void _click_through(Appearance& a, bool on) { a._click_through(on); }
  // The style as last set successfully; false before the first change.
  static bool noactivate(const Appearance& a) { return a.noactivate_; }
  static bool overlay_hidden(const Appearance& a) { return a.overlay_.hidden(); }
};

}  // namespace qm
