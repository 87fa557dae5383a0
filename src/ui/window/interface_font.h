// The family of every font the program's windows build (FONT). It starts as the fixed FONT and
// follows the font_family setting once the appearance resolves it, at start and after every
// saved settings change. Widgets read it when they are built (the slider at each redraw); only
// the GUI thread uses it.
#pragma once
#include <string>

namespace qm {

const std::string& interface_font();
void set_interface_font(std::string family);

}  // namespace qm
