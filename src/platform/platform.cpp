#include "platform/platform.h"

namespace qm {

void CaptureContext::grab_in_place(const ScreenRect& r, const std::function<void(const std::uint8_t* bgra)>& use) {
  if (r.width < 0 || r.height < 0) throw PlatformError("negative grab size");
  const PixelImage px = grab(r);
  const std::size_t bytes = static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) * 4;
  if (px.width != r.width || px.height != r.height || px.bgra.size() != bytes)
    throw PlatformError("the grabbed image does not match the requested rectangle");
  use(px.bgra.data());
}

}  // namespace qm
