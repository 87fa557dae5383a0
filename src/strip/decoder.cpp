// Reading one frame once the strip is placed: the ramp calibrates the colours, and the end marker
// corrects the block size until the checksum agrees.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "base/utf8.h"
#include "strip/decoder_internal.h"
#include "strip/quillmot_core.h"

namespace qm {

using strip_detail::kCutOff;
using strip_detail::sample;

namespace {

constexpr int kMaxTotal = 5 + MAX_PAYLOAD + 2;
constexpr const char* kNotFound = "полоска не найдена (нет заголовка в левом верхнем углу)";
constexpr const char* kBadSum = "контрольная сумма не сошлась";

// The calibration by channel, so that the nearest-level search runs over one contiguous row.
struct Levels {
  double v[3][16];
};

Levels by_channel(const Calibration& cal) {
  Levels lv{};
  for (int k = 0; k < 16; ++k)
    for (int c = 0; c < 3; ++c) lv.v[c][k] = cal[k][c];
  return lv;
}

// The nearest level per channel, the lowest on equal distances. Without branches (data nibbles
// are random, so jumps would mispredict) and with the three channels interleaved, so that their
// chains of comparisons overlap.
inline void nearest3(const Levels& lv, const double s[3], int out[3]) {
  double b0 = std::fabs(lv.v[0][0] - s[0]), b1 = std::fabs(lv.v[1][0] - s[1]), b2 = std::fabs(lv.v[2][0] - s[2]);
  int k0 = 0, k1 = 0, k2 = 0;
  for (int k = 1; k < 16; ++k) {
    const double d0 = std::fabs(lv.v[0][k] - s[0]), d1 = std::fabs(lv.v[1][k] - s[1]),
                 d2 = std::fabs(lv.v[2][k] - s[2]);
    const bool c0 = d0 < b0, c1 = d1 < b1, c2 = d2 < b2;
    k0 = c0 ? k : k0;
    b0 = c0 ? d0 : b0;
    k1 = c1 ? k : k1;
    b1 = c1 ? d1 : b1;
    k2 = c2 ? k : k2;
    b2 = c2 ? d2 : b2;
  }
  out[0] = k0;
  out[1] = k1;
  out[2] = k2;
}

// Two nibbles a byte, high first, three nibbles a block; false when a block is off the image. The
// spare nibbles of the last block are never matched to a level, as nothing reads them.
bool read_bytes(const BandImage& img, int y, int x0, double block, const Levels& lv, int nbytes, std::uint8_t* out) {
  const int need = 2 * nbytes;
  const int nblocks = (need + 2) / 3;
  int j = 0;
  for (int b = 0; b < nblocks; ++b) {
    double s[3];
    if (!sample(img, y, x0, block, HEADER_BLOCKS + b, s)) return false;
    int level[3];
    nearest3(lv, s, level);
    for (int c = 0; c < 3 && j < need; ++c, ++j) {
      const int v = level[c];
      if (j % 2 == 0)
        out[j / 2] = static_cast<std::uint8_t>(v << 4);
      else
        out[j / 2] = static_cast<std::uint8_t>(out[j / 2] | v);
    }
  }
  return true;
}

std::pair<int, int> fletcher(const std::uint8_t* p, std::size_t n) {
  int s1 = 0, s2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    s1 = (s1 + p[i]) % 255;
    s2 = (s2 + s1) % 255;
  }
  return {s1, s2};
}

bool trusted_hint(const BandImage& img, const StripPos& h) {
  return h.y >= 0 && h.y < img.height && h.x0 >= 0 && h.x0 < img.width && _is_magenta(img.px(h.y, h.x0)) &&
         _check_header(img, h.y, h.x0, h.block);
}

}  // namespace

std::pair<int, int> _fletcher16(std::span<const std::uint8_t> data) { return fletcher(data.data(), data.size()); }

std::array<double, 3> _sample(const BandImage& img, int y, int x0, double block, int i) {
  double s[3];
  if (!strip_detail::well_formed(img) || !sample(img, y, x0, block, i, s)) throw DecodeError(kCutOff);
  return {s[0], s[1], s[2]};
}

std::vector<std::uint8_t> _decode_with(const BandImage& img, int y, int x0, double block, const Calibration& cal,
                                       int nbytes_total) {
  const int n = nbytes_total > 0 ? nbytes_total : 5;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(n));
  const Levels lv = by_channel(cal);
  if (!strip_detail::well_formed(img) || !read_bytes(img, y, x0, block, lv, n, out.data())) throw DecodeError(kCutOff);
  return out;
}

ChatFrame decode(const BandImage& img, const std::optional<StripPos>& hint) {
  if (!strip_detail::well_formed(img)) throw DecodeError(kNotFound);
  const StripPos pos = hint && trusted_hint(img, *hint) ? *hint : find_strip(img);
  const int y = pos.y, x0 = pos.x0;
  const double block = pos.block;

  Levels lv;
  for (int k = 0; k < 16; ++k) {
    double s[3];
    if (!sample(img, y, x0, block, 2 + k, s)) throw DecodeError(kCutOff);
    for (int c = 0; c < 3; ++c) lv.v[c][k] = s[c];
  }

  std::uint8_t head[5];
  if (!read_bytes(img, y, x0, block, lv, 5, head)) throw DecodeError(kCutOff);
  if (head[0] != 1) throw DecodeError("неизвестная версия " + std::to_string(head[0]));
  const int length = head[3] + 256 * head[4];
  if (length > MAX_PAYLOAD || length < MIN_PAYLOAD) throw DecodeError("неверная длина " + std::to_string(length));
  const int total = 5 + length + 2;
  const int end_idx = HEADER_BLOCKS + (2 * total + 2) / 3;

  // The header's estimate may be off by 1/18 of a pixel per block, which adds up to several blocks
  // by the end of a long frame; magenta edges near the expected end marker give the true size.
  const double expected = x0 + end_idx * block;
  const int win = end_idx / 15 + 3;
  const double e = std::trunc(expected);
  const double lo_d = std::max(e - win, 1.0), hi_d = std::min(e + win, img.width - 1.0);
  std::array<int, 2 * (HEADER_BLOCKS + kMaxTotal) / 15 + 8> cands{};
  int ncands = 0;
  if (lo_d < hi_d) {
    const int lo = static_cast<int>(lo_d), hi = static_cast<int>(hi_d);
    bool prev = _is_magenta(img.px(y, lo - 1));
    for (int x = lo; x < hi; ++x) {
      const bool m = _is_magenta(img.px(y, x));
      if (m && !prev && ncands < static_cast<int>(cands.size())) cands[ncands++] = x;
      prev = m;
    }
  }
  std::stable_sort(cands.begin(), cands.begin() + ncands,
                   [&](int a, int b) { return std::fabs(a - expected) < std::fabs(b - expected); });

  std::array<double, 8> sizes{};
  int nsizes = 0;
  const double whole = std::nearbyint(block);
  if (std::fabs(block - whole) < 0.12) sizes[nsizes++] = whole;
  for (int k = 0; k < std::min(ncands, 6); ++k) sizes[nsizes++] = (cands[k] - x0) / static_cast<double>(end_idx);
  sizes[nsizes++] = block;

  std::string last_err = kBadSum;
  std::uint8_t data[kMaxTotal];
  for (int k = 0; k < nsizes; ++k) {
    if (!read_bytes(img, y, x0, sizes[k], lv, total, data)) {
      last_err = kCutOff;
      continue;
    }
    const auto [s1, s2] = fletcher(data, static_cast<std::size_t>(total - 2));
    if (s1 != data[total - 2] || s2 != data[total - 1]) continue;

    const std::uint8_t* payload = data + 5;
    const int slen = payload[1];
    const int split = std::min(2 + slen, length);
    ChatFrame f;
    f.pos = pos;
    f.seq = static_cast<std::uint16_t>(data[1] + 256 * data[2]);
    f.code = payload[0];
    f.sender = utf8_sanitize(std::string_view(reinterpret_cast<const char*>(payload) + 2, split - 2));
    f.text = utf8_sanitize(std::string_view(reinterpret_cast<const char*>(payload) + split, length - split));
    return f;
  }
  throw DecodeError(last_err);
}

}  // namespace qm
