// The real platform of this system (X11 and Linux). Only the program's entry and the tests that
// run on a real X server make it; everything else is handed a Platform.
#pragma once
#include <memory>

#include "platform/platform.h"

namespace qm {

std::shared_ptr<Platform> make_x11_platform();

}  // namespace qm
