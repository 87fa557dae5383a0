// test-labels: threads
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/fake/fake_platform.h"
#include "strip/quillmot_core.h"
#include "support/fake_capture.h"
#include "support/strip_encoder.h"

namespace qm {
namespace {

using test::Edge;
using test::frame_bytes;
using test::StripStyle;

constexpr int kW = 800, kH = 600;  // small, so that repainting the screen costs little

// Sequence number and text are the only parts that vary, so two calls with the same arguments give
// equal frames. The tests on repeated frames depend on that.
std::vector<std::uint8_t> frame(std::uint16_t seq, std::string text = "hello") {
  return frame_bytes(seq, 1, "Sender", text);
}

// A frame whose block 18 starts one column late: a search estimates 73/18 for its block size,
// while the previous frame's position (size 4) still passes the header check and reads it.
void show_shifted(test::Screen& screen, const std::vector<std::uint8_t>& bytes, Edge edge) {
  const BandImage plain = test::strip_image(bytes, StripStyle{});
  BandImage strip(plain.width + 1, plain.height);
  // The new strip is one column wider. Columns 0 to 71 are copied as they are, column 72 repeats
  // column 71, and from 73 on each column comes from x - 1. The edge at 18 blocks of 4 pixels thus
  // moves from 72 to 73, and 73 / 18 is about 4.06 instead of 4.
  for (int y = 0; y < plain.height; ++y)
    for (int x = 0; x < strip.width; ++x) std::memcpy(strip.px(y, x), plain.px(y, x <= 72 ? std::min(x, 71) : x - 1), 3);
  const test::Placement p = test::place_strip(strip, {0, 0, screen.width, screen.height}, edge, 10, 10);
  screen.put(p, test::screen_pixels(strip, p));
}

// Runs CaptureThread against a painted screen and a fake clock. The capture and the thread share
// that clock, so the times stored with the grabs show exactly how long the thread paused between
// them. Members are built in the order of declaration, and fake takes clock, so clock has to stay
// above it. Tests with several cases replace fake and install it again to start with an empty list
// of grabs, while the clock and the queue carry on from case to case.
class CaptureThreadTest : public testing::Test {
 protected:
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<test::FakeCapture> fake = std::make_shared<test::FakeCapture>(clock, kW, kH);
  std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
  std::shared_ptr<Queue<ChatFrame>> queue = std::make_shared<Queue<ChatFrame>>();
  // Computed for the 800 by 600 screen, so band_of can name only the regions of a monitor with
  // that rectangle.
  std::vector<Band> bands = CaptureThread::_bands({0, 0, kW, kH});

  void SetUp() override { fake->install(*platform); }

  std::unique_ptr<CaptureThread> make(int monitor = 1, double fps = 40) {
    return std::make_unique<CaptureThread>(queue, platform, monitor, fps, clock);
  }

  // Runs the thread body here until `grabs` grabs have been made; `script` sets up the screen
  // before each one.
  void run(CaptureThread& ct, int grabs, std::function<void(int)> script = nullptr) {
    // Called before each grab, counted from 0. stop() is requested before the last grab, which
    // still takes place and ends the loop. A script may throw to simulate a failed grab, and that
    // attempt counts too, but it must not throw on the last one: stop() would be skipped and the
    // loop would go on.
    fake->before_grab = [&ct, grabs, script](int n, const ScreenRect&) {
      if (script) script(n);
      if (n == grabs - 1) ct.stop();
    };
    // Runs on the calling thread, so the results can be read afterwards without any waiting. A
    // failed ASSERT below leaves only this helper, not the test that called it.
    ct.run();
    ASSERT_EQ(static_cast<int>(fake->grabs().size()), grabs);
  }

  std::string band_of(const ScreenRect& r) const {
    for (const Band& b : bands)
      if (b.region == r) return b.name;
    return "?";
  }
  // Names the grabs from `from` up to but not including `to`; the default end is cut down to the
  // number of grabs made.
  std::vector<std::string> band_names(std::size_t from = 0, std::size_t to = SIZE_MAX) const {
    std::vector<std::string> out;
    const auto g = fake->grabs();
    for (std::size_t i = from; i < std::min(to, g.size()); ++i) out.push_back(band_of(g[i].region));
    return out;
  }
  // Pause between grab i - 1 and grab i, in seconds of the fake clock. i must be at least 1, since
  // an index of 0 would wrap around in g[i - 1].
  double gap(std::size_t i) const {
    const auto g = fake->grabs();
    return g[i].time - g[i - 1].time;
  }
  // Empties the queue as it reads, so call it once and keep the result. Loops over cases rely on
  // this to see only the frames of the current case.
  std::vector<ChatFrame> queued() { return queue->drain(); }
};

TEST_F(CaptureThreadTest, BandsOfAMonitor) {
  // A monitor left of and above the origin shows that the offsets are added. The bottom band
  // starts at -200 + 1080 - 80 = 800 and the right one at -1920 + 1920 - 80 = -80. The order of
  // the list matters as well, for it is the order in which a lost thread probes the edges.
  const auto b = CaptureThread::_bands({-1920, -200, 1920, 1080});
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b[0].name, "top");
  EXPECT_EQ(b[0].region, (ScreenRect{-1920, -200, 1920, 80}));
  EXPECT_FALSE(b[0].transpose);
  EXPECT_EQ(b[1].name, "left");
  EXPECT_EQ(b[1].region, (ScreenRect{-1920, -200, 80, 1080}));
  EXPECT_TRUE(b[1].transpose);
  EXPECT_EQ(b[2].name, "bottom");
  EXPECT_EQ(b[2].region, (ScreenRect{-1920, 800, 1920, 80}));
  EXPECT_FALSE(b[2].transpose);
  EXPECT_EQ(b[3].name, "right");
  EXPECT_EQ(b[3].region, (ScreenRect{-80, -200, 80, 1080}));
  EXPECT_TRUE(b[3].transpose);
}

TEST_F(CaptureThreadTest, GrabConvertsAndTransposes) {
  auto small = std::make_shared<test::FakeCapture>(clock, 200, 100);
  // Each pixel's colour tells its position, so a wrong offset, a swapped channel or a missed
  // transpose shows up in the values. Red can pass 255 and wraps: 199 + 99 = 298 is stored as 42.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      std::uint8_t* p = &small->screen.bgra[(static_cast<std::size_t>(y) * 200 + x) * 4];
      p[0] = static_cast<std::uint8_t>(x);      // blue
      p[1] = static_cast<std::uint8_t>(y);      // green
      p[2] = static_cast<std::uint8_t>(x + y);  // red
    }
  FakePlatform p;
  small->install(p);
  auto ctx = p.open_capture();
  const BandImage top = CaptureThread::_grab(*ctx, {10, 5, 100, 80}, false);
  ASSERT_EQ(top.width, 100);
  ASSERT_EQ(top.height, 80);
  // Row 3, column 7 of a grab that starts at (10, 5) is screen pixel (17, 8), so red is 25. The
  // result is indexed by row and then column, and its channels run red, green, blue.
  EXPECT_EQ(top.px(3, 7)[0], 17 + 8);  // red of screen (17, 8)
  EXPECT_EQ(top.px(3, 7)[1], 8);
  EXPECT_EQ(top.px(3, 7)[2], 17);
  const BandImage right = CaptureThread::_grab(*ctx, {120, 0, 80, 100}, true);
  ASSERT_EQ(right.width, 100);  // columns: screen rows
  ASSERT_EQ(right.height, 80);  // rows: screen columns
  // After transposing, row r is screen column 120 + r and column c is screen row c. For (5, 60)
  // that is pixel (125, 60): red 185, green 60, blue 125. The pair (79, 99) checks the far corner,
  // where red wraps.
  for (auto [r, c] : {std::pair{0, 0}, std::pair{79, 99}, std::pair{5, 60}}) {
    const std::uint8_t* px = right.px(r, c);
    EXPECT_EQ(px[0], static_cast<std::uint8_t>(120 + r + c));
    EXPECT_EQ(px[1], c);
    EXPECT_EQ(px[2], static_cast<std::uint8_t>(120 + r));
  }
}

// Every row length, so that the converter's groups of pixels and its tail are all checked.
TEST_F(CaptureThreadTest, GrabConvertsEveryLength) {
  auto small = std::make_shared<test::FakeCapture>(clock, 40, 11);
  // Steps of 7 repeat only after 256 bytes, while a row has 160, so no two bytes within a row are
  // equal and a pixel taken from the wrong place in it is noticed.
  for (std::size_t i = 0; i < small->screen.bgra.size(); ++i) small->screen.bgra[i] = static_cast<std::uint8_t>(i * 7 + 1);
  FakePlatform p;
  small->install(p);
  auto ctx = p.open_capture();
  for (bool transpose : {false, true})
    for (int w = 1; w <= 40; ++w)
      for (int h = 1; h <= (transpose ? 11 : 3); ++h) {
        // The region starts at 40 - w, so each row ends at the right edge of the screen. The
        // length varies along x, and for transposed grabs the height runs up to 11 as well,
        // because the two directions change places in the output.
        const BandImage img = CaptureThread::_grab(*ctx, {40 - w, 0, w, h}, transpose);
        // Three bytes per pixel with no padding at the end of a row.
        ASSERT_EQ(img.rgb.size(), static_cast<std::size_t>(w) * h * 3);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const std::uint8_t* s = &small->screen.bgra[(static_cast<std::size_t>(y) * 40 + 40 - w + x) * 4];
            const std::uint8_t* d = transpose ? img.px(x, y) : img.px(y, x);
            ASSERT_EQ(d[0], s[2]) << w << "x" << h << " at " << x << "," << y << (transpose ? " turned" : "");
            ASSERT_EQ(d[1], s[1]);
            ASSERT_EQ(d[2], s[0]);
          }
      }
}

TEST_F(CaptureThreadTest, GrabRejectsAnImageOfTheWrongSize) {
  // Claims the requested 80 by 80 pixels but delivers 12 bytes, where four bytes per pixel would
  // take 25600. The size has to be checked before converting, or the converter would read past the
  // end of the buffer.
  struct Short : CaptureContext {
    std::vector<ScreenRect> monitors() override { return {}; }
    PixelImage grab(const ScreenRect& r) override { return {r.width, r.height, std::vector<std::uint8_t>(12)}; }
  } ctx;
  EXPECT_THROW(CaptureThread::_grab(ctx, {0, 0, 80, 80}, false), PlatformError);
}

TEST_F(CaptureThreadTest, StartsLostProbesEachEdgeThenLocks) {
  fake->screen.show(frame(7), {}, Edge::right);
  auto ct = make();
  EXPECT_EQ(ct->last_ok(), 0.0);
  run(*ct, 10);
  // The strip is found on the fourth grab, at the right edge, and from then on that band alone is
  // grabbed.
  EXPECT_EQ(band_names(), (std::vector<std::string>{"top", "left", "bottom", "right", "right", "right", "right",
                                                    "right", "right", "right"}));
  // Gap 4 follows the successful grab but is still 0.15 s, because that cycle began as a lost one.
  // The faster pace, 1 / 40 = 0.025 s, starts with gap 5.
  for (std::size_t i = 1; i <= 4; ++i) EXPECT_NEAR(gap(i), 0.15, 1e-6) << i;  // lost: 0.15 s a cycle
  for (std::size_t i = 5; i < 10; ++i) EXPECT_NEAR(gap(i), 0.025, 1e-6) << i;
  const auto got = queued();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].seq, 7);
  EXPECT_EQ(got[0].sender, "Sender");
  EXPECT_EQ(got[0].text, "hello");
  EXPECT_EQ(ct->band_name(), "right");
  EXPECT_EQ(ct->screen_size(), std::make_pair(kW, kH));
  // last_ok moves on with each grab that reads a frame, also when the frame is unchanged and not
  // queued again. That is why it equals the time of the last grab although the queue received a
  // single frame.
  EXPECT_DOUBLE_EQ(ct->last_ok(), fake->grabs().back().time);
  EXPECT_TRUE(ct->wait_ended(0));
  EXPECT_EQ(fake->closed(), 1);
}

TEST_F(CaptureThreadTest, FpsSetsTheLockedPace) {
  fake->screen.show(frame(1), {}, Edge::top);
  auto ct = make(1, 10);
  run(*ct, 4);
  EXPECT_EQ(band_names(), (std::vector<std::string>(4, "top")));
  EXPECT_NEAR(gap(1), 0.15, 1e-6);  // the first cycle was still lost
  EXPECT_NEAR(gap(2), 0.1, 1e-6);
  EXPECT_NEAR(gap(3), 0.1, 1e-6);
}

TEST_F(CaptureThreadTest, HiddenStripKeepsTheBandForASecondThenProbesFromIt) {
  fake->screen.show(frame(1), {}, Edge::bottom);
  // The strip is found on grab 2 and disappears before grab 6, so grab 5 is the last good one. The
  // remaining grabs of the 80 leave room for the second of waiting and for several rounds through
  // the four edges.
  constexpr int kHideAt = 6, kGrabs = 80;
  auto ct = make();
  run(*ct, kGrabs, [&](int n) {
    if (n == kHideAt) fake->screen.clear();
  });
  const auto g = fake->grabs();
  const auto names = band_names();
  EXPECT_EQ(names[2], "bottom");  // found after top and left
  const double ok_time = g[kHideAt - 1].time;
  EXPECT_DOUBLE_EQ(ct->last_ok(), ok_time);
  std::size_t first_lost = 0;
  for (std::size_t i = kHideAt; i < g.size(); ++i) {
    // The same limit as the thread's: more than one second since the last good read. Up to then
    // the band and the quick pace must not change.
    const bool lost = (g[i].time - ok_time) > 1.0;
    if (!lost) {
      EXPECT_EQ(names[i], "bottom") << i;
      EXPECT_NEAR(gap(i), 0.025, 1e-6) << i;
      continue;
    }
    if (!first_lost) first_lost = i;
    // Probing starts at the band that was last read and goes on cyclically through top, left,
    // bottom, right, which puts a strip that reappears in its old place first.
    static const char* order[] = {"bottom", "right", "top", "left"};
    EXPECT_EQ(names[i], order[(i - first_lost) % 4]) << i;
    if (i > first_lost) {
      EXPECT_NEAR(gap(i), 0.15, 1e-6) << i;
    }
  }
  ASSERT_GT(first_lost, 0u);
  // Forty pauses of 0.025 s make exactly one second, so rounding decides whether the fortieth grab
  // after the last good one already counts as lost. Starting from grab 6, that gives 39 or 40
  // quick grabs.
  EXPECT_GE(first_lost - kHideAt, 39u);  // a second of cycles at 40 a second
  EXPECT_EQ(queued().size(), 1u);
  EXPECT_EQ(ct->last_error(), "полоска не найдена (нет заголовка в левом верхнем углу)");
}

TEST_F(CaptureThreadTest, QueuesOnlyChangesOfTheFrame) {
  // A frame is compared with the last one queued, not with all earlier ones, so A, B, A gives
  // three entries. Either a new sequence number or a new text is enough to make a difference. In
  // the last row the strip is away from grab 5 to grab 39, yet the same frame is not queued again
  // when it returns.
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::vector<std::uint8_t>>> script;  // from grab n on: this frame
    int grabs;
    std::vector<std::uint16_t> seqs;
  } cases[] = {
      {"one frame for 100 cycles", {{0, frame(5)}}, 100, {5}},
      {"A, B, A", {{0, frame(1)}, {10, frame(2)}, {20, frame(1)}}, 30, {1, 2, 1}},
      {"only seq differs", {{0, frame(1)}, {5, frame(2)}, {10, frame(3)}}, 15, {1, 2, 3}},
      {"only the text differs", {{0, frame(4, "a")}, {5, frame(4, "b")}}, 10, {4, 4}},
      {"hidden and shown again", {{0, frame(9)}, {5, {}}, {40, frame(9)}}, 80, {9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake = std::make_shared<test::FakeCapture>(clock, kW, kH);
    fake->install(*platform);
    auto ct = make();
    run(*ct, c.grabs, [&](int n) {
      // The screen changes only at the listed grabs and keeps its picture in between. An empty
      // byte list leaves it blank.
      for (const auto& [from, bytes] : c.script)
        if (n == from) {
          fake->screen.clear();
          if (!bytes.empty()) fake->screen.show(bytes, {}, Edge::top);
        }
    });
    std::vector<std::uint16_t> seqs;
    for (const ChatFrame& f : queued()) seqs.push_back(f.seq);
    EXPECT_EQ(seqs, c.seqs);
  }
}

// The hint is the position of the last frame read. The shifted strip shows whether it was used:
// with the hint it reads at block size 4, while a fresh search measures 73 / 18.
TEST_F(CaptureThreadTest, HintFromTheLastFrameOnlyWhileItsBandStillReads) {
  struct Case {
    const char* name;
    bool blank_between, fail_between;
    double block;  // of the second frame's position: 4 with the hint, 73/18 from a search
  } cases[] = {
      {"locked: the hint is used", false, false, 4.0},
      {"a decode error on the band drops it", true, false, 73 / 18.0},
      {"a failed grab keeps it", false, true, 4.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake = std::make_shared<test::FakeCapture>(clock, kW, kH);
    fake->install(*platform);
    auto ct = make();
    // Grab 0 reads a normal frame and sets the hint. Grab 1 shows the shifted strip, a blank
    // screen or a failure, depending on the row, and grab 2 shows the shifted strip in each of
    // them. In the first row the shifted frame is seen twice but queued once, so two frames are
    // expected throughout.
    run(*ct, 3, [&](int n) {
      fake->screen.clear();
      if (n == 0) fake->screen.show(frame(1), {}, Edge::top);
      if (n == 1 && c.fail_between) throw PlatformError("boom");
      if (n == 2 || (n == 1 && !c.blank_between)) show_shifted(fake->screen, frame(2), Edge::top);
    });
    const auto got = queued();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_DOUBLE_EQ(got[0].pos.block, 4.0);
    EXPECT_DOUBLE_EQ(got[1].pos.block, c.block);
    if (c.fail_between) {
      EXPECT_EQ(ct->last_error(), "захват экрана: boom");
      // A failed grab is followed by a pause of half a second, whatever pace was in force before.
      EXPECT_NEAR(gap(2), 0.5, 1e-6);
    }
  }
}

TEST_F(CaptureThreadTest, RepeatedGrabFailuresWhileLostStayOnTheBand) {
  fake->screen.show(frame(3), {}, Edge::left);
  auto ct = make();
  run(*ct, 8, [&](int n) {
    if (n < 5) throw PlatformError("screen gone");
  });
  // Grabs 0 to 4 fail and say nothing about the edge, so the thread stays on top. Grab 5 is the
  // first to succeed there; it finds no strip, and only then does the probing move on to left,
  // where grab 6 reads the frame.
  EXPECT_EQ(band_names(), (std::vector<std::string>{"top", "top", "top", "top", "top", "top", "left", "left"}));
  for (std::size_t i = 1; i <= 5; ++i) EXPECT_NEAR(gap(i), 0.5, 1e-6) << i;  // pause, same band
  EXPECT_NEAR(gap(6), 0.15, 1e-6);
  EXPECT_EQ(queued().size(), 1u);
}

TEST_F(CaptureThreadTest, MonitorChoice) {
  struct Case {
    int monitor;
    ScreenRect top_band;
  } cases[] = {
      {5, {0, 0, 1920, 80}},       // beyond the list: the first monitor
      {-1, {0, 0, 1920, 80}},      // negative: the first monitor too
      {0, {-1280, 0, 3200, 80}},   // the bounding box of all
      {2, {-1280, 0, 1280, 80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.monitor);
    fake = std::make_shared<test::FakeCapture>(clock, kW, kH);
    // Entry 0 is the box around all monitors, from x = -1280 to 1920 and thus 3200 wide; the real
    // monitors start at index 1. An index outside the list falls back to entry 1.
    fake->monitor_list = {{-1280, 0, 3200, 1080}, {0, 0, 1920, 1080}, {-1280, 0, 1280, 1024}};
    fake->install(*platform);
    auto ct = make(c.monitor);
    run(*ct, 1);
    EXPECT_EQ(fake->grabs()[0].region, c.top_band);
    EXPECT_EQ(ct->screen_size()->first, c.top_band.width);
  }
}

TEST_F(CaptureThreadTest, EndsAtOnceWhenTheScreenCannotBeOpened) {
  struct Case {
    const char* name;
    bool fail_open, fail_monitors, empty_list;
  } cases[] = {
      {"open fails", true, false, false},
      {"monitor list fails", false, true, false},
      {"no monitor in the list", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake = std::make_shared<test::FakeCapture>(clock, kW, kH);
    fake->fail_open = c.fail_open;
    fake->fail_monitors = c.fail_monitors;
    // A list holding nothing but the bounding box has no real monitor in it, which has to end the
    // thread just as an error does.
    if (c.empty_list) fake->monitor_list = {{0, 0, kW, kH}};
    fake->install(*platform);
    auto ct = make();
    // Called directly and without a stop request: run() has to return by itself, or the test would
    // hang here. A context that was opened before the failure must still be closed, hence the
    // comparison of the two counts.
    ct->run();
    EXPECT_TRUE(ct->wait_ended(0));
    EXPECT_TRUE(fake->grabs().empty());
    EXPECT_EQ(ct->last_ok(), 0.0);
    EXPECT_TRUE(queue->empty());
    EXPECT_EQ(fake->opened(), fake->closed());
  }
}

// The threads below run with a fake clock, so their sleeps cost no time; only the waits for
// them use real time, with generous limits.
TEST_F(CaptureThreadTest, StartAndStopOnItsOwnThread) {
  fake->screen.show(frame(11), {}, Edge::top);
  auto ct = make();
  ct->start();
  ct->start();  // a second start does nothing
  // Waiting for the frame also orders the two threads: last_ok can be checked right after it only
  // because the thread stores that time before it queues the frame.
  const auto got = queue->get_for(30);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->seq, 11);
  EXPECT_GT(ct->last_ok(), 0.0);
  ct->stop();
  ASSERT_TRUE(ct->wait_ended(30));
  // Checked after the thread has ended, so nothing can still change. One closed capture also shows
  // that the second start() did not bring up another thread.
  EXPECT_EQ(fake->closed(), 1);
  EXPECT_TRUE(queue->empty());  // the frame stayed on screen: queued once
}

TEST_F(CaptureThreadTest, TwoThreadsOnOneQueueAndStopByDropping) {
  fake->screen.show(frame(12), {}, Edge::bottom);
  {
    auto old_thread = make(1);
    auto new_thread = make(0);
    old_thread->start();
    new_thread->start();
    // Each thread remembers its own last frame, so the unchanged strip arrives once from each of
    // them, twice in all on the shared queue.
    for (int i = 0; i < 2; ++i) {
      const auto got = queue->get_for(30);
      ASSERT_TRUE(got);
      EXPECT_EQ(got->seq, 12);
    }
  }  // dropping the objects asks both threads to stop
  // The objects are gone, so wait_ended can no longer be asked; the count of closed captures shows
  // that both threads have finished. The deadline uses the real clock, because the fake one says
  // nothing about how long this test has waited.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (fake->closed() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(fake->closed(), 2);
}

}  // namespace
}  // namespace qm
