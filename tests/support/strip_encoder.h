// A strip encoder for tests: builds byte frames, renders them as rows of coloured blocks into band
// images or onto a BGRA screen buffer (support/strip_window.h shows them on a real X server).
// Written from the frame format alone, so that decoder faults are not mirrored here.
// Header-only: the benchmarks and the fuzzer use it too and link no test library.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "strip/quillmot_core.h"

namespace qm::test {

inline std::pair<int, int> fletcher16(const std::vector<std::uint8_t>& bytes, std::size_t n) {
  unsigned a = 0, b = 0;
  for (std::size_t i = 0; i < n; ++i) {
    a = (a + bytes[i]) % 255u;
    b = (b + a) % 255u;
  }
  return {static_cast<int>(a), static_cast<int>(b)};
}

struct FrameSpec {
  int version = 1;
  std::uint16_t seq = 1;
  std::uint8_t code = 1;
  std::string sender;
  std::string text;
  int length = -1;    // the header's payload length; -1: the real one
  int slen = -1;      // the sender length byte; -1: the real one
  bool bad_sum = false;
};

// version, seq, length, payload (code, slen, sender, text), Fletcher-16 sums.
inline std::vector<std::uint8_t> frame_bytes(const FrameSpec& f) {
  std::vector<std::uint8_t> payload;
  payload.push_back(f.code);
  payload.push_back(static_cast<std::uint8_t>(f.slen >= 0 ? f.slen : static_cast<int>(f.sender.size())));
  payload.insert(payload.end(), f.sender.begin(), f.sender.end());
  payload.insert(payload.end(), f.text.begin(), f.text.end());
  const int length = f.length >= 0 ? f.length : static_cast<int>(payload.size());
  std::vector<std::uint8_t> out;
  out.reserve(payload.size() + 7);
  for (int v : {f.version, f.seq & 0xff, f.seq >> 8, length & 0xff, (length >> 8) & 0xff})
    out.push_back(static_cast<std::uint8_t>(v));
  for (std::uint8_t v : payload) out.push_back(v);
  auto [a, b] = fletcher16(out, out.size());
  if (f.bad_sum) a = (a + 1) % 255;
  out.push_back(static_cast<std::uint8_t>(a));
  out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

inline std::vector<std::uint8_t> frame_bytes(std::uint16_t seq, std::uint8_t code, std::string_view sender,
                                             std::string_view text) {
  FrameSpec f;
  f.seq = seq;
  f.code = code;
  f.sender = sender;
  f.text = text;
  return frame_bytes(f);
}

// A frame whose payload is exactly n bytes (n >= 2): a short sender and printable ASCII text.
inline FrameSpec frame_of_length(int n, std::uint16_t seq = 1) {
  FrameSpec f;
  f.seq = seq;
  f.code = static_cast<std::uint8_t>(1 + n % 50);
  const int slen = std::min(n - 2, 12);
  for (int i = 0; i < slen; ++i) f.sender.push_back(static_cast<char>('A' + (i * 7 + n) % 26));
  for (int i = 0; i < n - 2 - slen; ++i) f.text.push_back(static_cast<char>(' ' + (i * 31 + n * 3) % 95));
  return f;
}

using Rgb = std::array<std::uint8_t, 3>;
inline constexpr Rgb MAGENTA{255, 0, 255};
inline constexpr Rgb GREEN{0, 255, 0};
inline constexpr Rgb BLACK{0, 0, 0};

inline std::array<std::uint8_t, 16> default_ramp() {
  std::array<std::uint8_t, 16> r{};
  for (int k = 0; k < 16; ++k) r[k] = static_cast<std::uint8_t>(17 * k);
  return r;
}

struct StripStyle {
  double block = 4.0;
  int x0 = 10;         // column of block 0's left edge
  int y0 = 10;         // top row of the blocks
  int thickness = 0;   // rows; 0: the whole part of the block size
  std::array<std::uint8_t, 16> ramp = default_ramp();  // grey of ramp level k, also data level k
  bool end_marker = true;
  int rows() const { return thickness > 0 ? thickness : std::max(1, static_cast<int>(std::floor(block))); }
};

// The colour of every block: start marker, green, ramp, marker, data, end marker.
inline std::vector<Rgb> strip_blocks(const std::vector<std::uint8_t>& frame, const StripStyle& st) {
  std::vector<Rgb> blocks = {MAGENTA, GREEN};
  for (int k = 0; k < 16; ++k) blocks.push_back({st.ramp[k], st.ramp[k], st.ramp[k]});
  blocks.push_back(MAGENTA);
  std::vector<int> nib;
  for (std::uint8_t b : frame) {
    nib.push_back(b >> 4);
    nib.push_back(b & 15);
  }
  while (nib.size() % 3) nib.push_back(0);
  for (std::size_t i = 0; i < nib.size(); i += 3) blocks.push_back({st.ramp[nib[i]], st.ramp[nib[i + 1]], st.ramp[nib[i + 2]]});
  if (st.end_marker) blocks.push_back(MAGENTA);
  return blocks;
}

// Left edge of block i relative to x0.
inline int block_edge(const StripStyle& st, int i) { return static_cast<int>(std::floor(i * st.block)); }

// Paints blocks along a row of the band image, clipped to it.
inline void paint_blocks(BandImage& img, const std::vector<Rgb>& blocks, const StripStyle& st) {
  for (int i = 0; i < static_cast<int>(blocks.size()); ++i) {
    for (int x = st.x0 + block_edge(st, i); x < st.x0 + block_edge(st, i + 1); ++x) {
      for (int y = st.y0; y < st.y0 + st.rows(); ++y) {
        if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
        std::memcpy(img.px(y, x), blocks[i].data(), 3);
      }
    }
  }
}

inline void paint(BandImage& img, const std::vector<std::uint8_t>& frame, const StripStyle& st) {
  paint_blocks(img, strip_blocks(frame, st), st);
}

inline BandImage filled(int w, int h, Rgb colour) {
  BandImage img(w, h);
  for (std::size_t i = 0; i < img.rgb.size(); i += 3) std::memcpy(&img.rgb[i], colour.data(), 3);
  return img;
}

inline BandImage band_with(int w, int h, const std::vector<std::uint8_t>& frame, const StripStyle& st,
                           Rgb background = BLACK) {
  BandImage img = filled(w, h, background);
  paint(img, frame, st);
  return img;
}

// The strip alone, from column 0 and row 0, as wide as its blocks (and `min_width` at least).
inline BandImage strip_image(const std::vector<std::uint8_t>& frame, StripStyle st, int min_width = 0) {
  st.x0 = 0;
  st.y0 = 0;
  const auto blocks = strip_blocks(frame, st);
  BandImage img(std::max(block_edge(st, static_cast<int>(blocks.size())), min_width), st.rows());
  paint_blocks(img, blocks, st);
  return img;
}

enum class Edge { top, left, bottom, right };
inline const char* edge_name(Edge e) {
  switch (e) {
    case Edge::top: return "top";
    case Edge::left: return "left";
    case Edge::bottom: return "bottom";
    case Edge::right: return "right";
  }
  return "?";
}

// Where a strip image goes on the screen: horizontal along the top and bottom edges, running
// downward along the left and right ones. `along` is the offset of block 0 along the edge,
// `inset` the distance of the strip from the edge.
struct Placement {
  int left = 0, top = 0;  // screen position of the strip image's pixel (0, 0)
  bool transpose = false;
  int width = 0, height = 0;  // size on screen
};

inline Placement place_strip(const BandImage& strip, const ScreenRect& mon, Edge edge, int along, int inset) {
  Placement p;
  p.transpose = edge == Edge::left || edge == Edge::right;
  p.width = p.transpose ? strip.height : strip.width;
  p.height = p.transpose ? strip.width : strip.height;
  switch (edge) {
    case Edge::top: p.left = mon.left + along; p.top = mon.top + inset; break;
    case Edge::bottom: p.left = mon.left + along; p.top = mon.top + mon.height - inset - p.height; break;
    case Edge::left: p.left = mon.left + inset; p.top = mon.top + along; break;
    case Edge::right: p.left = mon.left + mon.width - inset - p.width; p.top = mon.top + along; break;
  }
  return p;
}

// The strip image as it appears on the screen, in BGRA rows of p.width pixels.
inline std::vector<std::uint8_t> screen_pixels(const BandImage& strip, const Placement& p) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(p.width) * p.height * 4, 255);
  for (int r = 0; r < strip.height; ++r)
    for (int c = 0; c < strip.width; ++c) {
      const int x = p.transpose ? r : c, y = p.transpose ? c : r;
      std::uint8_t* d = &out[(static_cast<std::size_t>(y) * p.width + x) * 4];
      const std::uint8_t* s = strip.px(r, c);
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  return out;
}

// A BGRA screen in memory; grabs read from it the way the X11 capture does (outside: black).
struct Screen {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bgra;

  Screen(int w, int h) : width(w), height(h), bgra(static_cast<std::size_t>(w) * h * 4, 0) {}
  void clear() { std::fill(bgra.begin(), bgra.end(), 0); }
  void put(const Placement& p, const std::vector<std::uint8_t>& px) {
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const int sx = p.left + x, sy = p.top + y;
        if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
        std::memcpy(&bgra[(static_cast<std::size_t>(sy) * width + sx) * 4], &px[(static_cast<std::size_t>(y) * p.width + x) * 4], 4);
      }
  }
  // Shows a frame along an edge of the whole screen.
  void show(const std::vector<std::uint8_t>& frame, const StripStyle& st, Edge edge, int along = 10, int inset = 10) {
    const BandImage strip = strip_image(frame, st);
    const Placement p = place_strip(strip, {0, 0, width, height}, edge, along, inset);
    put(p, screen_pixels(strip, p));
  }
  PixelImage grab(const ScreenRect& r) const {
    PixelImage img;
    img.width = r.width;
    img.height = r.height;
    img.bgra.assign(static_cast<std::size_t>(std::max(r.width, 0)) * std::max(r.height, 0) * 4, 0);
    const int x0 = std::max(r.left, 0), x1 = std::min(r.left + r.width, width);
    if (x0 >= x1) return img;
    for (int y = 0; y < r.height; ++y) {
      const int sy = r.top + y;
      if (sy < 0 || sy >= height) continue;
      std::memcpy(&img.bgra[(static_cast<std::size_t>(y) * r.width + (x0 - r.left)) * 4],
                  &bgra[(static_cast<std::size_t>(sy) * width + x0) * 4], static_cast<std::size_t>(x1 - x0) * 4);
    }
    return img;
  }
};

}  // namespace qm::test
