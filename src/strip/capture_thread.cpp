// Capture thread: grabs the edge bands of one monitor, decodes them, queues new frames.
#include <cstring>
#include <exception>
#include <thread>
#include <tuple>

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
  // Out of range (and, since no other meaning is defined, negative): the first monitor.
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

// Four BGRA pixels into twelve RGB bytes.
inline void bgra4_to_rgb(const std::uint8_t* s, std::uint8_t* d) {
  std::uint32_t p[4];
  std::memcpy(p, s, 16);
  for (auto& v : p) v = __builtin_bswap32(v) >> 8;  // little-endian B,G,R,A -> R,G,B in the low bytes
  const std::uint32_t w[3] = {p[0] | (p[1] << 24), (p[1] >> 8) | (p[2] << 16), (p[2] >> 16) | (p[3] << 8)};
  std::memcpy(d, w, 12);
}

inline void bgra_to_rgb_row(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4, s += 16, d += 12) bgra4_to_rgb(s, d);
  for (; i < n; ++i, s += 4, d += 3) {
    d[0] = s[2];
    d[1] = s[1];
    d[2] = s[0];
  }
}

}  // namespace

BandImage CaptureThread::_grab(CaptureContext& ctx, const ScreenRect& region, bool transpose) {
  const PixelImage px = ctx.grab(region);
  const std::size_t w = static_cast<std::size_t>(std::max(px.width, 0));
  const std::size_t h = static_cast<std::size_t>(std::max(px.height, 0));
  if (px.width != region.width || px.height != region.height || px.bgra.size() != w * h * 4)
    throw PlatformError("the grabbed image does not match the requested rectangle");
  if (!transpose) {
    BandImage img(static_cast<int>(w), static_cast<int>(h));
    bgra_to_rgb_row(px.bgra.data(), img.rgb.data(), w * h);
    return img;
  }
  // Row r of the result is screen column r, column c is screen row c: the strip drawn downward
  // then reads from left to right, and the decoder walks its rows in memory order.
  BandImage img(static_cast<int>(h), static_cast<int>(w));
  for (std::size_t c = 0; c < h; ++c) {
    const std::uint8_t* s = px.bgra.data() + c * w * 4;
    std::uint8_t* d = img.rgb.data() + c * 3;
    for (std::size_t r = 0; r < w; ++r, s += 4, d += h * 3) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  }
  return img;
}

}  // namespace qm
