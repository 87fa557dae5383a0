// The capture loop (which edge to grab, how often, which frames are new) and the fast turn of each
// grab from BGRA into the decoder's RGB.
#include <algorithm>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <exception>
#include <thread>
#include <tuple>

#include "platform/platform.h"
#include "strip/quillmot_core.h"

namespace qm {

struct CaptureThread::State {
  std::shared_ptr<Queue<ChatFrame>> out;
  std::shared_ptr<Platform> platform;
  std::shared_ptr<Clock> clock;
  int monitor = 1;
  double period = 0.025;

  std::atomic<double> last_ok{0.0};
  Event stop;
  Event ended;
  std::atomic<bool> started{false};

  mutable std::mutex diag_mutex;
  std::string last_error;
  std::optional<std::string> band_name;
  std::optional<std::pair<int, int>> screen_size;

  void set_error(std::string text) {
    std::lock_guard<std::mutex> lock(diag_mutex);
    last_error = std::move(text);
  }
};

namespace {

using FrameKey = std::tuple<std::uint16_t, std::uint8_t, std::string, std::string>;

void run_loop(CaptureThread::State& s) {
  std::unique_ptr<CaptureContext> ctx;
  std::vector<ScreenRect> mons;
  try {
    ctx = s.platform ? s.platform->open_capture() : nullptr;
    if (ctx) mons = ctx->monitors();
  } catch (...) {
    return;
  }
  if (!ctx) return;
  // A hand-edited settings file may hold any number; one that names no monitor, negatives too,
  // means the first.
  const std::size_t idx =
      s.monitor >= 0 && static_cast<std::size_t>(s.monitor) < mons.size() ? static_cast<std::size_t>(s.monitor) : 1;
  if (idx >= mons.size()) return;  // a list without any monitor cannot be captured
  const ScreenRect mon = mons[idx];
  {
    std::lock_guard<std::mutex> lock(s.diag_mutex);
    s.screen_size = std::make_pair(mon.width, mon.height);
  }
  const std::vector<Band> bands = CaptureThread::_bands(mon);
  Clock& clock = *s.clock;

  std::size_t current = 0;
  std::optional<StripPos> hint;
  std::uint64_t probe = 0;
  std::optional<FrameKey> last_seq;
  // Locked or lost is judged on the monotonic clock, so that a change of the wall clock cannot
  // send the thread probing (or keep it on a dead band); last_ok stays wall-clock for the reader.
  std::optional<double> ok_at;

  while (!s.stop.is_set()) {
    const double t0 = clock.monotonic();
    const bool lost = !ok_at || (t0 - *ok_at) > 1.0;
    const std::size_t i = lost ? static_cast<std::size_t>(probe % 4) : current;
    const Band& band = bands[i];
    try {
      const BandImage img = CaptureThread::_grab(*ctx, band.region, band.transpose);
      ChatFrame frame = decode(img, i == current ? hint : std::nullopt);
      ok_at = clock.monotonic();
      s.last_ok.store(clock.now());
      current = i;
      hint = frame.pos;
      {
        std::lock_guard<std::mutex> lock(s.diag_mutex);
        if (s.band_name != band.name) s.band_name = band.name;
      }
      FrameKey key{frame.seq, frame.code, frame.sender, frame.text};
      if (key != last_seq) {
        last_seq = std::move(key);
        s.out->put(std::move(frame));
      }
    } catch (const DecodeError& e) {
      s.set_error(e.what());
      if (i == current) hint.reset();
      if (lost) ++probe;
    } catch (const std::exception& e) {
      s.set_error(std::string("захват экрана: ") + e.what());
      clock.sleep(0.5);
    } catch (...) {
      s.set_error("захват экрана: unknown error");
      clock.sleep(0.5);
    }
    const double pause = lost ? 0.15 : s.period;
    const double left = pause - (clock.monotonic() - t0);
    if (left > 0) clock.sleep(left);
  }
}

}  // namespace

CaptureThread::CaptureThread(std::shared_ptr<Queue<ChatFrame>> out_queue, std::shared_ptr<Platform> platform,
                             int monitor, double fps, std::shared_ptr<Clock> clock)
    : state_(std::make_shared<State>()) {
  state_->out = std::move(out_queue);
  if (!state_->out) state_->out = std::make_shared<Queue<ChatFrame>>();
  state_->platform = std::move(platform);
  state_->clock = clock ? std::move(clock) : system_clock();
  state_->monitor = monitor;
  state_->period = fps > 0 ? 1.0 / fps : 0.025;
}

CaptureThread::~CaptureThread() { state_->stop.set(); }

void CaptureThread::start() {
  if (state_->started.exchange(true)) return;
  std::thread([st = state_] {
    run_loop(*st);
    st->ended.set();
  }).detach();
}

void CaptureThread::stop() { state_->stop.set(); }

void CaptureThread::run() {
  run_loop(*state_);
  state_->ended.set();
}

double CaptureThread::last_ok() const { return state_->last_ok.load(); }
bool CaptureThread::wait_ended(double seconds) const { return state_->ended.wait_for(seconds); }

std::string CaptureThread::last_error() const {
  std::lock_guard<std::mutex> lock(state_->diag_mutex);
  return state_->last_error;
}
std::optional<std::string> CaptureThread::band_name() const {
  std::lock_guard<std::mutex> lock(state_->diag_mutex);
  return state_->band_name;
}
std::optional<std::pair<int, int>> CaptureThread::screen_size() const {
  std::lock_guard<std::mutex> lock(state_->diag_mutex);
  return state_->screen_size;
}
int CaptureThread::monitor() const { return state_->monitor; }
double CaptureThread::period() const { return state_->period; }

std::vector<Band> CaptureThread::_bands(const ScreenRect& m) {
  return {
      {"top", {m.left, m.top, m.width, BAND}, false},
      {"left", {m.left, m.top, BAND, m.height}, true},
      {"bottom", {m.left, m.top + m.height - BAND, m.width, BAND}, false},
      {"right", {m.left + m.width - BAND, m.top, BAND, m.height}, true},
  };
}

namespace {

// Four BGRA pixels into twelve RGB bytes, in registers: byte-wise copies of this hot loop would
// run several times slower.
inline void bgra4_to_rgb(const std::uint8_t* s, std::uint8_t* d) {
  std::uint64_t a, b;
  std::memcpy(&a, s, 8);
  std::memcpy(&b, s + 8, 8);
  // A little-endian B,G,R,A word byte-swapped and shifted holds R,G,B in its low three bytes.
  const std::uint64_t p0 = __builtin_bswap32(static_cast<std::uint32_t>(a)) >> 8;
  const std::uint64_t p1 = __builtin_bswap32(static_cast<std::uint32_t>(a >> 32)) >> 8;
  const std::uint64_t p2 = __builtin_bswap32(static_cast<std::uint32_t>(b)) >> 8;
  const std::uint32_t p3 = __builtin_bswap32(static_cast<std::uint32_t>(b >> 32)) >> 8;
  const std::uint64_t lo = p0 | (p1 << 24) | (p2 << 48);
  const std::uint32_t hi = static_cast<std::uint32_t>(p2 >> 16) | (p3 << 8);
  std::memcpy(d, &lo, 8);
  std::memcpy(d + 8, &hi, 4);
}

void bgra_to_rgb_scalar(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4, s += 16, d += 12) bgra4_to_rgb(s, d);
  for (; i < n; ++i, s += 4, d += 3) {
    d[0] = s[2];
    d[1] = s[1];
    d[2] = s[0];
  }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// One byte shuffle per four pixels; every x86-64 machine of the last fifteen years has SSSE3.
__attribute__((target("ssse3"))) void bgra_to_rgb_ssse3(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  std::size_t i = 0;
  // Each store writes 16 bytes of which 12 count; the next store overwrites the rest, and the
  // last group goes through the scalar path so that nothing is written past the end.
  for (; i + 6 <= n; i += 4, s += 16, d += 12)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                     _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), order));
  bgra_to_rgb_scalar(s, d, n - i);
}
#endif

void bgra_to_rgb_row(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) return bgra_to_rgb_ssse3(s, d, n);
#endif
  bgra_to_rgb_scalar(s, d, n);
}

}  // namespace

namespace {

BandImage to_band(const std::uint8_t* bgra, std::size_t w, std::size_t h, bool transpose) {
  if (!transpose) {
    BandImage img = BandImage::uninitialized(static_cast<int>(w), static_cast<int>(h));
    bgra_to_rgb_row(bgra, img.rgb.data(), w * h);
    return img;
  }
  // Row r of the result is screen column r, column c is screen row c: the strip drawn downward
  // then reads from left to right, and the decoder walks its rows in memory order. The 4-byte
  // pixels are turned first, four result rows at a time so that each is written in order, then
  // converted in one sequential pass while the turned copy is still cached.
  std::vector<std::uint32_t, DefaultInitAllocator<std::uint32_t>> turned;
  turned.resize(w * h);
  const auto* src = reinterpret_cast<const std::uint8_t*>(bgra);
  for (std::size_t r0 = 0; r0 < w; r0 += 4) {
    const std::size_t rn = std::min<std::size_t>(4, w - r0);
    std::size_t c = 0;
#if defined(__SSE2__)
    if (rn == 4) {
      for (; c + 4 <= h; c += 4) {
        const auto row = [&](std::size_t k) {
          return _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + ((c + k) * w + r0) * 4));
        };
        const __m128i a0 = row(0), a1 = row(1), a2 = row(2), a3 = row(3);
        const __m128i t0 = _mm_unpacklo_epi32(a0, a1), t1 = _mm_unpackhi_epi32(a0, a1);
        const __m128i t2 = _mm_unpacklo_epi32(a2, a3), t3 = _mm_unpackhi_epi32(a2, a3);
        std::uint32_t* d = turned.data() + r0 * h + c;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi64(t0, t2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + h), _mm_unpackhi_epi64(t0, t2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * h), _mm_unpacklo_epi64(t1, t3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * h), _mm_unpackhi_epi64(t1, t3));
      }
    }
#endif
    for (; c < h; ++c)
      for (std::size_t k = 0; k < rn; ++k) std::memcpy(&turned[(r0 + k) * h + c], src + (c * w + r0 + k) * 4, 4);
  }
  BandImage img = BandImage::uninitialized(static_cast<int>(h), static_cast<int>(w));
  bgra_to_rgb_row(reinterpret_cast<const std::uint8_t*>(turned.data()), img.rgb.data(), w * h);
  return img;
}

}  // namespace

BandImage CaptureThread::_grab(CaptureContext& ctx, const ScreenRect& region, bool transpose) {
  if (region.width < 0 || region.height < 0) throw PlatformError("negative grab size");
  const std::size_t w = static_cast<std::size_t>(region.width), h = static_cast<std::size_t>(region.height);
  BandImage img;
  ctx.grab_in_place(region, [&](const std::uint8_t* bgra) { img = to_band(bgra, w, h, transpose); });
  return img;
}

}  // namespace qm
