// test-labels: gui threads
// End to end on the real X server: a window paints frames at each screen edge in turn, and a
// capture thread grabbing the real screen puts exactly those frames on its queue, once each.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/x11/x11_platform.h"
#include "strip/quillmot_core.h"
#include "support/strip_encoder.h"
#include "support/strip_window.h"

namespace qm {
namespace {

using test::Edge;

TEST(StripCapture, FramesAtEveryEdgeReachTheQueueOnceEach) {
  auto window = test::StripWindow::open();
  ASSERT_TRUE(window);

  struct Shown {
    Edge edge;
    std::vector<std::uint8_t> bytes;
    std::uint16_t seq;
    std::string text;
  };
  std::vector<Shown> sequence;
  std::uint16_t seq = 100;
  for (Edge edge : {Edge::top, Edge::left, Edge::bottom, Edge::right})
    for (int k = 0; k < 3; ++k) {
      ++seq;
      std::string text = std::string(test::edge_name(edge)) + " #" + std::to_string(k) + " " +
                         std::string(static_cast<std::size_t>(k * 40), 'x') + " Привет";
      sequence.push_back({edge, test::frame_bytes(seq, 1, "Jaina", text), seq, text});
    }
  test::StripStyle style;
  style.block = 3;
  // One window length per run, so that each new frame replaces the last in one request.
  int span = 0;
  for (const Shown& s : sequence)
    span = std::max(span, test::strip_image(s.bytes, style).width);

  auto queue = std::make_shared<Queue<ChatFrame>>();
  CaptureThread ct(queue, make_x11_platform());
  window->show(sequence[0].bytes, style, sequence[0].edge, 30, 20, span);
  ct.start();

  for (const Shown& s : sequence) {
    SCOPED_TRACE(testing::Message() << test::edge_name(s.edge) << " seq " << s.seq);
    window->show(s.bytes, style, s.edge, 30, 20, span);
    const auto got = queue->get_for(20);  // up to a second to lose the old edge, then probing
    ASSERT_TRUE(got) << "nothing decoded; last error: " << ct.last_error();
    EXPECT_EQ(got->seq, s.seq);
    EXPECT_EQ(got->sender, "Jaina");
    EXPECT_EQ(got->text, s.text);
    EXPECT_EQ(ct.band_name(), test::edge_name(s.edge));
  }
  // The last frame stays on screen for many more cycles and is not queued again.
  EXPECT_FALSE(queue->get_for(0.5));
  EXPECT_GT(ct.last_ok(), 0.0);
  ct.stop();
  EXPECT_TRUE(ct.wait_ended(10));
  window->hide();
}

}  // namespace
}  // namespace qm
