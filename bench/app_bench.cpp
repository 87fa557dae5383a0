// The 60 ms poll on the GUI thread: one poll that accepts a 255-character chat line (markup
// cleaning, link colours, language guess, channel prefix, hold rules, context, chat-log append)
// with 500 messages in the list, and a poll that finds both queues empty. Needs an X server for the
// application's root window. Targets: 200 microseconds and 20 microseconds.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "support/app_harness.h"
#include "support/chat_pipeline_access.h"

namespace qm {
namespace {

// 255 characters of chat text as the addon sends them, with one item link.
std::string long_line(const std::string& prefix) {
  std::string text = prefix + "WTS |cff0070dd|Hitem:2589::::::::60:::::|h[Crystal Vial]|h|r ";
  const std::string words = "cheap, whisper me for a price, also buying ore and herbs in bulk ";
  while (text.size() < 255) text += words;
  return text.substr(0, 255);
}

struct PollFixture {
  test::AppHarness h;
  App* app = nullptr;

  explicit PollFixture(int history_code) {
    Json s = DEFAULTS();
    s["pub_cap"] = 0;  // no hourly cap: every line takes the whole road to the worker's queue
    h.write_settings(s);
    app = &h.start(false, false);
    h.meta("ready:Bram");
    for (int i = 0; i < 500; ++i) {
      ChatPipelineTestAccess::incoming(app->pipeline()).put(test::AppHarness::frame(history_code, i % 3 ? "Kira-Realm" : "Bram", "earlier line " + std::to_string(i)));
      h.clock->advance(0.5);
    }
    app->_poll_once();
    ChatPipelineTestAccess::jobs(app->pipeline()).drain();
  }
};

void run_accepting_poll(benchmark::State& state, int code, const std::string& sender, const std::string& prefix,
                        int history_code) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs an X server (DISPLAY)");
    return;
  }
  PollFixture f(history_code);
  const ChatFrame frame = test::AppHarness::frame(code, sender, long_line(prefix));
  for (auto _ : state) {
    ChatPipelineTestAccess::incoming(f.app->pipeline()).put(frame);
    f.app->_poll_once();
    state.PauseTiming();
    f.h.clock->advance(0.5);  // a busy chat: two lines a second
    ChatPipelineTestAccess::jobs(f.app->pipeline()).drain();
    state.ResumeTiming();
  }
  if (f.app->pipeline().msgs().back()->state != qm::MsgState::pending) state.SkipWithError("the line did not reach the job queue");
}

// A numbered-channel line: prefix split, public hold rules, the speaker's lines of the last minute.
void BM_PollAcceptsChannelLine(benchmark::State& state) {
  run_accepting_poll(state, 9, "Thrallson-Realm", "[2|Trade - City: Ironforge] ", 9);
}
BENCHMARK(BM_PollAcceptsChannelLine)->Unit(benchmark::kMicrosecond);

// A whisper from a new partner among 500 lines of another conversation: the context walk visits
// the whole list.
void BM_PollAcceptsWhisperLine(benchmark::State& state) {
  run_accepting_poll(state, 3, "Stranger-Realm", "", 7);
}
BENCHMARK(BM_PollAcceptsWhisperLine)->Unit(benchmark::kMicrosecond);

void BM_IdlePoll(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs an X server (DISPLAY)");
    return;
  }
  PollFixture f(7);
  for (auto _ : state) f.app->_poll_once();
}
BENCHMARK(BM_IdlePoll)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm

BENCHMARK_MAIN();
