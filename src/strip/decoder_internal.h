// Helpers shared by the decoder and the finder; not part of the module's interface.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "strip/quillmot_core.h"

namespace qm::strip_detail {

inline constexpr const char* kCutOff = "полоска обрезана справа";

// A band image whose buffer does not match its size is treated as holding no strip, so that no
// read can leave the buffer.
inline bool well_formed(const BandImage& img) {
  if (img.width < 0 || img.height < 0) return false;
  return img.rgb.size() >= static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 3;
}

// Nearest whole number, ties to even (Python's round). The library call is not inlined on
// baseline x86-64 and sits in the decoder's innermost loop, so the common range is done by the
// floating-point unit's own rounding.
inline double round_half_even(double c) {
  if (std::fabs(c) < 0x1p51) return c >= 0 ? (c + 0x1.8p52) - 0x1.8p52 : (c - 0x1.8p52) + 0x1.8p52;
  return std::nearbyint(c);
}

// floor(block / 4), at least 0 (also for NaN).
inline double sample_half(double block) {
  const double q = block / 4.0;
  if (!(q >= 1.0)) return 0.0;
  return q < 0x1p62 ? static_cast<double>(static_cast<std::int64_t>(q)) : std::floor(q);
}

// _sample without the exception, for the loops that try many blocks. Works in doubles so that no
// position, however odd, can overflow an index.
inline bool sample(const BandImage& img, int y, int x0, double block, int i, double out[3]) {
  const double c = x0 + (i + 0.5) * block;
  const double half = sample_half(block);
  if (!std::isfinite(c) || !std::isfinite(half) || img.width <= 0 || img.height <= 0) return false;
  const double cx = round_half_even(c);
  const double xlo = std::max(cx - half, 0.0), xhi = std::min(cx + half, img.width - 1.0);
  const double ylo = std::max(y - half, 0.0), yhi = std::min(y + half, img.height - 1.0);
  if (!(xlo <= xhi) || !(ylo <= yhi)) return false;
  const int xa = static_cast<int>(xlo), xb = static_cast<int>(xhi);
  const int ya = static_cast<int>(ylo), yb = static_cast<int>(yhi);
  std::uint64_t r = 0, g = 0, b = 0;
  for (int yy = ya; yy <= yb; ++yy) {
    const std::uint8_t* p = img.px(yy, xa);
    for (int xx = xa; xx <= xb; ++xx, p += 3) {
      r += p[0];
      g += p[1];
      b += p[2];
    }
  }
  const double n = static_cast<double>(xb - xa + 1) * static_cast<double>(yb - ya + 1);
  out[0] = static_cast<double>(r) / n;
  out[1] = static_cast<double>(g) / n;
  out[2] = static_cast<double>(b) / n;
  return true;
}

}  // namespace qm::strip_detail
