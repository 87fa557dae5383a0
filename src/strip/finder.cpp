// Finding the strip when no earlier frame says where it is, and the header test that also vets the
// decoder's hint.
#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "strip/decoder_internal.h"
#include "strip/quillmot_core.h"

namespace qm {

using strip_detail::sample;

namespace {

constexpr int kMaxStartEdges = 20000;

inline void mask_pixels(const std::uint8_t* p, std::uint8_t* out, int n) {
  for (int x = 0; x < n; ++x, p += 3) out[x] = static_cast<std::uint8_t>((p[0] > 170) & (p[2] > 170) & (p[1] < 90));
}

// A magenta pixel has two bytes above 170, so 16 pixels (48 bytes) without any such byte hold
// none: dark screen areas are passed over at the speed of a few vector compares.
void mask_row(const BandImage& img, int y, std::uint8_t* out) {
  const std::uint8_t* p = img.px(y, 0);
  const int w = img.width;
  int x = 0;
#if defined(__SSE2__)
  const __m128i limit = _mm_set1_epi8(static_cast<char>(170));
  const __m128i zero = _mm_setzero_si128();
  for (; x + 16 <= w; x += 16, p += 48) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i over = _mm_or_si128(_mm_or_si128(_mm_subs_epu8(a, limit), _mm_subs_epu8(b, limit)),
                                      _mm_subs_epu8(c, limit));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(over, zero)) == 0xFFFF)
      std::memset(out + x, 0, 16);
    else
      mask_pixels(p, out + x, 16);
  }
#endif
  mask_pixels(p, out + x, w - x);
}

}  // namespace

std::vector<std::uint8_t> _mask_magenta(const BandImage& img, int row, int rows) {
  if (!strip_detail::well_formed(img)) return {};
  const int a = std::clamp(row, 0, img.height);
  const int b = std::clamp(rows, 0, img.height - a) + a;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(b - a) * img.width);
  for (int y = a; y < b; ++y) mask_row(img, y, out.data() + static_cast<std::size_t>(y - a) * img.width);
  return out;
}

bool _is_green(const std::array<double, 3>& rgb) { return rgb[1] > 170 && rgb[0] < 90 && rgb[2] < 90; }

bool _ramp_ok(const std::array<double, 16>& ramp) {
  if (ramp[0] > 70 || ramp[15] < 180) return false;
  for (int k = 0; k < 15; ++k)
    if (!(ramp[k + 1] > ramp[k] + 3)) return false;
  return true;
}

bool _check_header(const BandImage& img, int y, int x0, double block) {
  if (!strip_detail::well_formed(img)) return false;
  double s[3];
  if (!sample(img, y, x0, block, 1, s) || !_is_green({s[0], s[1], s[2]})) return false;
  std::array<double, 16> ramp{};
  for (int k = 0; k < 16; ++k) {
    if (!sample(img, y, x0, block, 2 + k, s)) return false;
    ramp[k] = (s[0] + s[1] + s[2]) / 3.0;
  }
  return _ramp_ok(ramp);
}

StripPos find_strip(const BandImage& img, int search_w, int search_h) {
  if (!strip_detail::well_formed(img)) throw DecodeError("полоска не найдена (нет заголовка в левом верхнем углу)");
  const int H = img.height, W = img.width;
  const int sh = std::min(H, search_h), sw = std::min(W, search_w);
  // One row's mask at a time: the search only ever looks along the row of its start edge.
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(std::max(W, 0)));
  int tried = 0;
  for (int y = 0; y < sh; ++y) {
    const std::uint8_t* row = mask.data();
    mask_row(img, y, mask.data());
    for (int x0 = 0; x0 < sw; ++x0) {
      if (!row[x0]) {
        const void* next = std::memchr(row + x0, 1, static_cast<std::size_t>(sw - x0));
        if (!next) break;
        x0 = static_cast<int>(static_cast<const std::uint8_t*>(next) - row);
      }
      if (x0 > 0 && row[x0 - 1]) continue;
      if (++tried > kMaxStartEdges) throw DecodeError("полоска не найдена (слишком много пурпурного на экране)");
      int x = x0;
      while (x + 1 < W && row[x + 1]) ++x;
      const long long w1 = x - x0 + 1;
      const long long lo = x0 + 16 * w1 - 2;
      const long long hi = std::min<long long>(W, x0 + 19 * (w1 + 1) + 2);
      // The row to read: block 0 is walked down once per start edge, not once per candidate.
      int ym = -1;
      for (long long x18 = std::max<long long>(lo, x + 1); x18 < hi; ++x18) {
        if (!row[x18] || row[x18 - 1]) continue;
        const double block = static_cast<double>(x18 - x0) / 18.0;
        if (block < 0.8) continue;
        if (ym < 0) {
          int y1 = y;
          while (y1 + 1 < H && _is_magenta(img.px(y1 + 1, x0))) ++y1;
          ym = (y + y1) / 2;
        }
        if (_check_header(img, ym, x0, block)) return StripPos{x0, ym, block};
      }
      x0 = x;  // the rest of this run holds no start edge
    }
  }
  throw DecodeError("полоска не найдена (нет заголовка в левом верхнем углу)");
}

}  // namespace qm
