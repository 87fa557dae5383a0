// Strip decoding and screen capture. The grab benchmarks and the capture thread's CPU use the X
// server of DISPLAY (meant: Xvfb with a 3840x2160 screen) and are skipped without one.
//   BM_CaptureThreadCpu runs the capture thread locked on a strip for QM_BENCH_CPU_SECONDS
//   (default 10) and reports its own CPU time as a share of one core.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <thread>

#include "platform/platform.h"
#include "platform/x11/x11_platform.h"
#include "strip/quillmot_core.h"
#include "support/strip_encoder.h"
#include "support/strip_window.h"

namespace qm {
namespace {

constexpr int kBandW = 3840, kBand = 80;

std::vector<std::uint8_t> long_frame() { return test::frame_bytes(test::frame_of_length(600, 4242)); }

// The 600-byte frame at block 4, its end 10 columns from the right end of the band.
const BandImage& strip_band() {
  static const BandImage img = [] {
    const auto bytes = long_frame();
    test::StripStyle st;
    st.block = 4;
    st.x0 = kBandW - 10 - static_cast<int>(test::strip_blocks(bytes, st).size()) * 4;
    st.y0 = 38;
    return test::band_with(kBandW, kBand, bytes, st);
  }();
  return img;
}

void BM_DecodeHint(benchmark::State& state) {
  const BandImage& img = strip_band();
  const StripPos hint = decode(img).pos;
  for (auto _ : state) benchmark::DoNotOptimize(decode(img, hint));
}
BENCHMARK(BM_DecodeHint)->Unit(benchmark::kMicrosecond);

void BM_DecodeSearch(benchmark::State& state) {
  const BandImage& img = strip_band();
  for (auto _ : state) benchmark::DoNotOptimize(decode(img));
}
BENCHMARK(BM_DecodeSearch)->Unit(benchmark::kMicrosecond);

void expect_failure(benchmark::State& state, const BandImage& img) {
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(decode(img));
      state.SkipWithError("decoded a band that holds no strip");
      return;
    } catch (const DecodeError&) {
    }
  }
}

void BM_DecodeEmpty(benchmark::State& state) { expect_failure(state, BandImage(kBandW, kBand)); }
BENCHMARK(BM_DecodeEmpty)->Unit(benchmark::kMicrosecond);

void BM_DecodeMagentaNoise(benchmark::State& state) {
  BandImage img(kBandW, kBand);
  std::mt19937 rng(7);
  long edges = 0;
  for (int y = 0; y < kBand; ++y) {
    bool prev = false;
    for (int x = 0; x < kBandW; ++x) {
      const bool m = rng() % 2 == 0;
      if (m) std::memcpy(img.px(y, x), test::MAGENTA.data(), 3);
      edges += m && !prev;
      prev = m;
    }
  }
  state.counters["start_edges"] = static_cast<double>(edges);
  expect_failure(state, img);
}
BENCHMARK(BM_DecodeMagentaNoise)->Unit(benchmark::kMillisecond);

// A strip window at the top edge of the real screen and a capture context, or nothing.
struct Screen {
  std::unique_ptr<test::StripWindow> window;
  std::shared_ptr<Platform> platform;
  std::unique_ptr<CaptureContext> ctx;
  int width = 0;
};

bool open_screen(benchmark::State& state, Screen& s, bool with_strip, test::Edge edge = test::Edge::top) {
  if (!std::getenv("DISPLAY") || !(s.window = test::StripWindow::open())) {
    state.SkipWithError("no DISPLAY: needs an X server (Xvfb -screen 0 3840x2160x24)");
    return false;
  }
  s.platform = make_x11_platform();
  s.ctx = s.platform->open_capture();
  s.width = s.window->screen_width();
  if (with_strip) {
    test::StripStyle st;
    st.block = 4;
    // Along a vertical edge the 600-byte frame would not fit 2160 rows at block 4.
    s.window->show(edge == test::Edge::top ? long_frame() : test::frame_bytes(test::frame_of_length(300, 4243)), st,
                   edge, 20, 30);
  }
  return true;
}

void BM_Grab(benchmark::State& state) {
  Screen s;
  if (!open_screen(state, s, false)) return;
  const ScreenRect band{0, 0, kBandW, kBand};
  for (auto _ : state) benchmark::DoNotOptimize(s.ctx->grab(band));
  state.counters["screen_width"] = s.width;
}
BENCHMARK(BM_Grab)->Unit(benchmark::kMicrosecond);

void BM_CaptureCycle(benchmark::State& state) {
  Screen s;
  if (!open_screen(state, s, true)) return;
  const ScreenRect band{0, 0, s.width, kBand};
  const StripPos hint = decode(CaptureThread::_grab(*s.ctx, band, false)).pos;
  for (auto _ : state) benchmark::DoNotOptimize(decode(CaptureThread::_grab(*s.ctx, band, false), hint));
}
BENCHMARK(BM_CaptureCycle)->Unit(benchmark::kMicrosecond);

// The system clock, counting the capture thread's pauses: one a cycle while it keeps pace.
class CountingClock : public SystemClock {
 public:
  std::atomic<long> sleeps{0};
  void sleep(double seconds) override {
    sleeps.fetch_add(1);
    SystemClock::sleep(seconds);
  }
};

double thread_cpu_seconds(pthread_t t) {
  clockid_t id;
  timespec ts{};
  if (pthread_getcpuclockid(t, &id) != 0 || clock_gettime(id, &ts) != 0) return -1;
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Argument 0: the strip along the top edge; 1: along the left edge (transposed bands).
void BM_CaptureThreadCpu(benchmark::State& state) {
  Screen s;
  if (!open_screen(state, s, true, state.range(0) == 0 ? test::Edge::top : test::Edge::left)) return;
  const char* env = std::getenv("QM_BENCH_CPU_SECONDS");
  const double seconds = env ? std::atof(env) : 10.0;
  for (auto _ : state) {
    auto clock = std::make_shared<CountingClock>();
    auto queue = std::make_shared<Queue<ChatFrame>>();
    CaptureThread ct(queue, s.platform, 1, 40.0, clock);
    std::thread runner([&] { ct.run(); });
    // Measured from the first decoded frame on, so that only the locked state counts.
    if (!queue->get_for(10)) {
      ct.stop();
      runner.join();
      state.SkipWithError("the strip was not found on the screen");
      return;
    }
    const double cpu0 = thread_cpu_seconds(runner.native_handle());
    const long cycles0 = clock->sleeps.load();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu1 = thread_cpu_seconds(runner.native_handle());
    const long cycles1 = clock->sleeps.load();
    ct.stop();
    runner.join();
    state.counters["cpu_percent_of_core"] = 100.0 * (cpu1 - cpu0) / seconds;
    state.counters["cycles_per_s"] = static_cast<double>(cycles1 - cycles0) / seconds;
    state.counters["cpu_us_per_cycle"] = 1e6 * (cpu1 - cpu0) / static_cast<double>(std::max(1L, cycles1 - cycles0));
    state.counters["frames_queued"] = static_cast<double>(queue->size());
  }
}
BENCHMARK(BM_CaptureThreadCpu)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace qm

BENCHMARK_MAIN();
