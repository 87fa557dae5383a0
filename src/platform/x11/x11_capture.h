// Screen capture through XCB (MIT-SHM when the server has it, RandR for the monitor list).
// XCB hands errors back as values, so a failed request becomes a PlatformError and never ends
// the process the way Xlib's default error handler would.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/platform.h"

namespace qm {

// A capture context that can lend its grabbed pixels without copying them out of the shared
// segment: the capture thread converts a band straight from there, which halves the memory it
// touches each cycle.
class InPlaceCapture {
 public:
  virtual ~InPlaceCapture() = default;
  // Grabs r (as CaptureContext::grab does) and calls `use` with its BGRA rows, r.width * 4 bytes
  // each, top-down; the pixels are valid during the call only. Throws PlatformError.
  virtual void grab_in_place(const ScreenRect& r, const std::function<void(const std::uint8_t* bgra)>& use) = 0;
};

// Opens its own connection to the X server (display: nullptr for DISPLAY); throws PlatformError
// when it cannot. allow_shm false forces the plain image request (tests compare both paths).
// The context must be used on one thread only.
std::unique_ptr<CaptureContext> open_x11_capture(const char* display = nullptr, bool allow_shm = true);

}  // namespace qm
