// Screen capture through XCB (MIT-SHM when the server has it, RandR for the monitor list).
#pragma once
#include <memory>

#include "platform/platform.h"

namespace qm {

// Opens its own connection to the X server of DISPLAY; throws PlatformError when it cannot.
std::unique_ptr<CaptureContext> open_x11_capture();

}  // namespace qm
