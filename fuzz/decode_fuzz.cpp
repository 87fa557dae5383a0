// decode must return a frame or throw DecodeError for every band image of any size and content,
// and never read outside it. The input picks the band's size and a hint, then either fills the
// pixels directly or draws a strip of its own bytes (so that headers, lengths and sums are reached)
// and damages some pixels. Any other exception escapes and is reported as a crash.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "support/strip_encoder.h"
#include "strip/quillmot_core.h"

namespace {

struct Reader {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  int u16() { return byte() | (byte() << 8); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  const int mode = in.byte() % 3;
  const int w = in.u16() % 4000;
  const int h = in.byte() % 100;
  std::optional<qm::StripPos> hint;
  if (in.byte() & 1) hint = qm::StripPos{in.u16() % 4100 - 2, in.byte() % 110 - 5, (in.u16() - 1024) / 64.0};

  qm::BandImage img(w, h);  // the buffer is exactly as large as the image
  if (mode == 0) {
    const std::size_t n = std::min(in.n, img.rgb.size());
    if (n) std::memcpy(img.rgb.data(), in.p, n);
  } else {
    qm::test::StripStyle st;
    st.block = 1.0 + in.byte() / 32.0;
    st.x0 = in.byte();
    st.y0 = h ? in.byte() % h : 0;
    st.thickness = 1 + in.byte() % 10;
    st.end_marker = in.byte() & 1;
    const int damage = in.byte() % 16;
    std::vector<std::pair<std::size_t, std::uint8_t>> hits;
    for (int i = 0; i < damage; ++i) {
      const std::size_t at = static_cast<std::size_t>(in.u16()) * 16 + in.byte();
      hits.emplace_back(at, in.byte());
    }
    // The rest of the input is the frame: a valid one only when the fuzzer finds the sums.
    std::vector<std::uint8_t> frame(in.p, in.p + std::min<std::size_t>(in.n, 700));
    if (mode == 2 && frame.size() >= 7) {
      // Fix up version, length and sums so that the full read is reached more often.
      frame[0] = 1;
      const int length = static_cast<int>(frame.size()) - 7;
      frame[3] = static_cast<std::uint8_t>(length & 0xff);
      frame[4] = static_cast<std::uint8_t>(length >> 8);
      const auto [a, b] = qm::test::fletcher16(frame, frame.size() - 2);
      frame[frame.size() - 2] = static_cast<std::uint8_t>(a);
      frame[frame.size() - 1] = static_cast<std::uint8_t>(b);
    }
    qm::test::paint(img, frame, st);
    for (const auto& [at, v] : hits)
      if (!img.rgb.empty()) img.rgb[at % img.rgb.size()] = v;
  }

  try {
    const qm::ChatFrame f = qm::decode(img, hint);
    (void)f;
  } catch (const qm::DecodeError&) {
  }
  return 0;
}
