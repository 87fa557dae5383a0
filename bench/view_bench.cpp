// The chat view is laid out again whole after every poll that changed something, up to 16 times a
// second, with up to 500 messages; a poll draws it once, however many of its lines retarget the
// reply. These measure the steps without a widget: the layout of 500
// mixed messages with translations, held and failed lines and item links, the edits that bring
// the drawn view up to date, and the tag ranges of a rewrite.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/app_harness.h"
#include "support/chat_pipeline_access.h"
#include "support/chat_view_access.h"
#include "support/reply_composer_access.h"

#include "app/records.h"
#include "platform/platform.h"
#include "platform/x11/x11_platform.h"
#include "settings/i18n.h"
#include "tk/tk.h"
#include "ui/view/layout.h"
#include "ui/view/tag_ranges.h"
#include "ui/view/view_update.h"

namespace {

std::vector<qm::Msg> mixed_messages() {
  static const int codes[] = {1, 3, 4, 7, 9, 5, 2, 20, 12, 8};
  using S = qm::MsgState;
  static const S states[] = {S::done, S::done, S::pending, S::none, S::skip,
                             S::error, S::paused, S::later, S::done, S::done};
  static const char* langs[] = {"de", "es", "fr", "ru", "en", "pt", "", "ko"};
  std::vector<qm::Msg> msgs;
  for (int i = 0; i < 500; ++i) {
    const int code = codes[i % 10];
    qm::Msg m(code, code == 20 ? "" : "Player" + std::to_string(i % 23) + "-Realm",
              "Suche Gruppe für [Die Todesminen] und [Linen Cloth] x20, wer hat Lust? " +
                  std::to_string(i),
              code == 4 || i % 17 == 0, std::nullopt, "", 0.0, "12:" + std::to_string(10 + i % 50));
    m.id = 1000 + i;
    if (i % 3 == 0) m.links = {{"[Linen Cloth]", "#ffffff"}, {"[Linen]", "#1eff00"}};
    if (i % 5 == 0) m.links.push_back({"[Die Todesminen]", "#a335ee"});
    if (m.code == 9) {
      m.chan_index = 2;
      m.chan_name = "Handel";
    }
    m.lang = langs[i % 8];
    m.state = states[i % 10];
    if (m.state == qm::MsgState::done)
      m.translation = i % 10 == 9 ? m.text
                                  : "Looking for a group for [Die Todesminen] and [Linen Cloth] "
                                    "x20, anyone interested? " + std::to_string(i);
    if (m.state == qm::MsgState::error) m.error = "the translation server answered 503";
    msgs.push_back(std::move(m));
  }
  return msgs;
}

qm::LayoutInput input(const std::vector<qm::Msg>& msgs, const qm::Tr& tr,
                      const qm::Settings& settings, bool full, std::size_t target = 250) {
  qm::LayoutInput in;
  for (const qm::Msg& m : msgs) in.visible.push_back(&m);
  in.any_messages = true;
  in.target = &msgs[target];
  in.full = full;
  in.tr = &tr;
  in.settings = &settings;
  return in;
}

const qm::Settings& settings() {
  static const qm::Settings s =
      qm::Json::parse(R"({"game_colors": {"7": "40fe40", "c2": "fec0c0", "3": "ff7fff"}})");
  return s;
}

void layout500(benchmark::State& state, bool full) {
  const auto msgs = mixed_messages();
  const qm::Tr tr("en");
  const qm::LayoutInput in = input(msgs, tr, settings(), full);
  std::size_t runs = 0;
  for (auto _ : state) {
    qm::ViewLayout out = qm::layout_view(in);
    runs = out.runs.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["runs"] = static_cast<double>(runs);
}

void BM_Layout500Full(benchmark::State& state) { layout500(state, true); }
void BM_Layout500Compact(benchmark::State& state) { layout500(state, false); }

// The layout plus the words of the single insert call the Tk writer makes from it.
void BM_Layout500FullWords(benchmark::State& state) {
  const auto msgs = mixed_messages();
  const qm::Tr tr("en");
  const qm::LayoutInput in = input(msgs, tr, settings(), true);
  for (auto _ : state) {
    qm::ViewLayout out = qm::layout_view(in);
    qm::Words words;
    words.reserve(3 + 2 * out.runs.size());
    words.emplace_back(".t");
    words.emplace_back("insert");
    words.emplace_back("end");
    for (qm::ViewRun& r : out.runs) {
      words.emplace_back(std::move(r.text));
      words.emplace_back(std::move(r.tags));
    }
    benchmark::DoNotOptimize(words);
  }
}

// What a poll usually changes: the oldest line drops, a new one arrives and a translation comes
// back; the layout of the new state plus the edits that bring the drawn one up to it.
void BM_LayoutAndPlan500Full(benchmark::State& state) {
  auto msgs = mixed_messages();
  const qm::Tr tr("en");
  const qm::ViewLayout drawn = qm::layout_view(input(msgs, tr, settings(), true));
  qm::Msg added = msgs.front();
  added.id = 1500;
  msgs.erase(msgs.begin());
  msgs.push_back(added);
  msgs[490].state = qm::MsgState::done;
  msgs[490].translation = "now translated";
  const qm::LayoutInput in = input(msgs, tr, settings(), true, 249);  // the same target record
  qm::ViewUpdate up;
  for (auto _ : state) {
    qm::ViewLayout next = qm::layout_view(in);
    up = qm::plan_view_update(drawn, next);
    benchmark::DoNotOptimize(up);
  }
  if (up.rewrite) state.SkipWithError("the edit plan fell back to a rewrite");
  state.counters["edits"] = static_cast<double>(up.edits.size());
}

// The tag ranges of a whole full layout, for a rewrite with one untagged insert.
void BM_TagRanges500Full(benchmark::State& state) {
  const auto msgs = mixed_messages();
  const qm::Tr tr("en");
  const qm::ViewLayout out = qm::layout_view(input(msgs, tr, settings(), true));
  for (auto _ : state) {
    std::string text = qm::joined_text(out.runs);
    auto ranges = qm::tag_ranges(out.runs, 1);
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(ranges);
  }
}

// The Tk writer on the X server: an application showing 500 mixed messages; each poll drops the
// oldest, adds a line and brings a translation back, then render brings the widget up to date
// and Tk draws it.
struct RenderBench {
  qm::test::AppHarness h;
  qm::App* app = nullptr;
  std::vector<qm::Msg> pool = mixed_messages();
  long long next_id = 5000;
  std::size_t next = 0;

  explicit RenderBench(bool full) {
    qm::Json s = qm::DEFAULTS();
    s["onboarded"] = true;
    s["mode"] = full ? "full" : "compact";
    s["geometry"] = "420x700+0+0";
    s["game_colors"] = settings()["game_colors"];
    h.write_settings(s);
    qm::AppOptions o = h.options();
    o.start_threads = false;
    h.app = std::make_unique<qm::App>(std::move(o));
    app = h.app.get();
    for (const qm::Msg& m : pool)
      qm::ChatPipelineTestAccess::msgs(app->pipeline()).push_back(std::make_shared<qm::Msg>(m));
    app->reply().set_target(app->pipeline().msgs()[250]);
    app->view().render();
    app->root().call({"update", "idletasks"});
  }
  void poll() {
    qm::ChatPipelineTestAccess::msgs(app->pipeline()).pop_front();
    auto m = std::make_shared<qm::Msg>(pool[next++ % pool.size()]);
    m->id = next_id++;
    qm::ChatPipelineTestAccess::msgs(app->pipeline()).push_back(m);
    qm::Msg& back = *app->pipeline().msgs()[480];
    back.state = back.state == qm::MsgState::done ? qm::MsgState::pending : qm::MsgState::done;
    back.translation = "translated again " + std::to_string(next_id);
  }
};

void render500(benchmark::State& state, bool full, bool rewrite) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs an X server (DISPLAY)");
    return;
  }
  RenderBench b(full);
  for (auto _ : state) {
    b.poll();
    if (rewrite) qm::ChatViewTestAccess::forget_drawn(b.app->view());
    b.app->view().render();
    b.app->root().call({"update", "idletasks"});
  }
}

void BM_Render500Full(benchmark::State& state) { render500(state, true, false); }
void BM_Render500Compact(benchmark::State& state) { render500(state, false, false); }
// A redraw that cannot edit (a layout switch, a rebuilt window) writes everything.
void BM_Render500FullRewrite(benchmark::State& state) { render500(state, true, true); }
void BM_Render500CompactRewrite(benchmark::State& state) { render500(state, false, true); }

// One poll that takes 20 incoming whispers while 500 messages are shown: each new whisper
// becomes the reply target in turn, and the chat view is drawn once for the whole poll.
void BM_PollTwentyWhispers(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs an X server (DISPLAY)");
    return;
  }
  RenderBench b(true);
  b.app->reply().set_target(nullptr);
  b.app->view().render();
  int n = 0;
  for (auto _ : state) {
    for (int i = 0; i < 20; ++i, ++n)
      qm::ChatPipelineTestAccess::incoming(b.app->pipeline()).put(qm::test::ProgramFixture::frame(
          3, "Whisperer" + std::to_string(n % 37) + "-Realm", "Hallo, hast du kurz Zeit? " + std::to_string(n)));
    b.app->_poll_once();
    b.app->root().call({"update", "idletasks"});
    qm::ChatPipelineTestAccess::jobs(b.app->pipeline()).drain();
  }
  if (b.app->pipeline().msgs().size() != 500) state.SkipWithError("the view does not hold 500 messages");
  const qm::MsgPtr& target = qm::ReplyComposerTestAccess::target_ptr(b.app->reply());
  if (!target || target != b.app->pipeline().msgs().back())
    state.SkipWithError("the newest whisper is not the reply target");
}

// A poll that takes one chat line into the default 480x400 window with its translucent feed, on
// the X11 platform: the chat view drawn once and the colour-key holes cut again once, at idle.
// Translucency needs a compositing manager on the display (xcompmgr); without one the feed is
// opaque and nothing is cut, which the label says.
void BM_ShapedPollAddsLine(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs an X server (DISPLAY)");
    return;
  }
  qm::test::AppHarness h;
  qm::Json s = qm::DEFAULTS();
  s["onboarded"] = true;
  s["geometry"] = "480x400+100+100";
  h.write_settings(s);
  qm::AppOptions o = h.options();
  o.platform = qm::make_x11_platform();
  o.start_threads = false;
  h.app = std::make_unique<qm::App>(std::move(o));
  qm::App& app = *h.app;
  for (int i = 0; i < 40; ++i)
    qm::ChatPipelineTestAccess::incoming(app.pipeline()).put(qm::test::ProgramFixture::frame(7, "Dwalin", "Wer kommt mit? " + std::to_string(i)));
  app._poll_once();
  app.root().update();
  const long long cuts_before = app.appearance().holes().cuts();
  int n = 0;
  for (auto _ : state) {
    qm::ChatPipelineTestAccess::incoming(app.pipeline()).put(
        qm::test::ProgramFixture::frame(7, "Player" + std::to_string(n % 17), "Suche Gruppe für die Minen " + std::to_string(n)));
    ++n;
    app._poll_once();
    app.root().update();
    state.PauseTiming();
    qm::ChatPipelineTestAccess::jobs(app.pipeline()).drain();
    state.ResumeTiming();
  }
  const bool layered = app.appearance().holes().layered();
  state.counters["cuts_per_poll"] =
      static_cast<double>(app.appearance().holes().cuts() - cuts_before) / static_cast<double>(std::max(n, 1));
  state.SetLabel(layered ? "layered" : "opaque: no compositing manager");
}

}  // namespace

BENCHMARK(BM_ShapedPollAddsLine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PollTwentyWhispers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render500Full)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render500Compact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render500FullRewrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render500CompactRewrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout500Full)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout500Compact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout500FullWords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutAndPlan500Full)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagRanges500Full)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
