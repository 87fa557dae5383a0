#include "platform/x11/x11_capture.h"

namespace qm {

std::unique_ptr<CaptureContext> open_x11_capture() { throw PlatformError("screen capture is not available"); }

}  // namespace qm
