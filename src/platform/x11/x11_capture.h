// Screen capture through XCB (MIT-SHM when the server has it, RandR for the monitor list).
// XCB hands errors back as values, so a failed request becomes a PlatformError and never ends
// the process the way Xlib's default error handler would.
#pragma once
#include <memory>

#include "platform/platform.h"

namespace qm {

// Opens its own connection to the X server (display: nullptr for DISPLAY); throws PlatformError
// when it cannot. allow_shm false forces the plain image request (tests compare both paths).
// The context must be used on one thread only.
std::unique_ptr<CaptureContext> open_x11_capture(const char* display = nullptr, bool allow_shm = true);

}  // namespace qm
