// What tests reach of a settings window beyond what the other parts call: its widgets.
#pragma once
#include "dialogs/settings_dialog.h"

namespace qm {

struct SettingsDialogTestAccess {
  static const SettingsWidgets& widgets(const SettingsDialog& d) { return d.w_; }
};

// The window's widgets, for the tests that look at them or act on them.
inline const SettingsWidgets& widgets_of(const SettingsDialog& d) { return SettingsDialogTestAccess::widgets(d); }

}  // namespace qm
