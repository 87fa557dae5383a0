// One family for every window's fonts (FONT), so a change of font_family reaches dialogs too. It
// holds the fixed FONT until the appearance has resolved the setting; each widget reads it as it
// is built (the slider on every redraw), so a new family shows in whatever is built next. GUI
// thread only, hence no lock.
#pragma once
#include <string>

namespace qm {

const std::string& interface_font();
void set_interface_font(std::string family);

}  // namespace qm
