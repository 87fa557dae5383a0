// test-labels: threads
// The translation worker and the status thread: one result per job in job order, every failure an
// error result (also one that cannot be worded), a back-end replaced while a job runs, and the
// readiness checks.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>

#include "app/worker.h"
#include "support/gate.h"
#include "support/waits.h"

namespace qm {
namespace {

using test::Gate;

struct Call {
  std::string op, text;
  OptText lang, sample, tone;
  OptList avoid;
  std::string my;
  OptContext context;
};

// Records its calls; each operation runs the test's script.
class ScriptTranslator : public Translator {
 public:
  std::function<TranslateInResult(const std::string&)> on_in = [](const std::string& t) {
    return TranslateInResult{"[" + t + "]", std::string("de")};
  };
  std::function<std::string(const std::string&)> on_reply = [](const std::string& t) { return "<" + t + ">"; };
  std::function<TranslatorStatus()> on_check = [] { return TranslatorStatus{"tr_ready", Json::object()}; };
  std::string name;

  TranslateInResult translate_in(const std::string& text, const std::string& my, const OptContext& ctx) override {
    record({"in", text, std::nullopt, std::nullopt, std::nullopt, std::nullopt, my, ctx});
    return on_in(text);
  }
  std::string translate_reply(const std::string& text, const OptText& lang, const OptText& sample,
                              const std::string& my, const OptContext& ctx) override {
    record({"reply", text, lang, sample, std::nullopt, std::nullopt, my, ctx});
    return on_reply(text);
  }
  std::vector<Suggestion> suggest(const std::string& text, const OptText& lang, const std::string& my,
                                  const OptContext& ctx, const OptList& avoid, const OptText& tone) override {
    record({"suggest", text, lang, std::nullopt, tone, avoid, my, ctx});
    return {{"ok", "gut"}};
  }
  TranslatorStatus check() override { return on_check(); }

  std::vector<Call> calls() const {
    std::lock_guard lock(m_);
    return calls_;
  }

 private:
  void record(Call c) {
    std::lock_guard lock(m_);
    calls_.push_back(std::move(c));
  }
  mutable std::mutex m_;
  std::vector<Call> calls_;
};

TranslationJob job(JobKind kind, long long ident, std::string text, JobExtra extra = {},
                   OptContext ctx = std::nullopt) {
  return {kind, ident, std::move(text), std::move(extra), std::move(ctx)};
}

TEST(RunJob, EachKindCallsItsOperationWithTheJobsFields) {
  ScriptTranslator t;
  const Tr en("en");
  const ChatContext ctx{"Kira: hi"};

  TranslationResult r = run_job(job(JobKind::in, 7, "hola", {}, ctx), t, "en", en);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.kind, JobKind::in);
  EXPECT_EQ(r.ident, 7);
  EXPECT_EQ(std::get<TranslateInResult>(r.value), (TranslateInResult{"[hola]", "de"}));

  r = run_job(job(JobKind::suggest, 8, "t", OptText("de")), t, "en", en);
  EXPECT_TRUE(r.ok);
  r = run_job(job(JobKind::suggest, 9, "t", SuggestExtra{"fr", std::vector<std::string>{"a", "b"}, "funny"}), t, "en", en);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(std::get<std::vector<Suggestion>>(r.value), (std::vector<Suggestion>{{"ok", "gut"}}));
  r = run_job(job(JobKind::reply, 0, "thanks", ReplyExtra{"de", "Hallo"}, ctx), t, "ru", en);
  EXPECT_EQ(std::get<std::string>(r.value), "<thanks>");
  r = run_job(job(JobKind::reply_game, 0, "bye", ReplyExtra{std::nullopt, std::nullopt}), t, "ru", en);
  EXPECT_EQ(r.kind, JobKind::reply_game);
  EXPECT_TRUE(r.ok);

  const std::vector<Call> calls = t.calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].op, "in");
  EXPECT_EQ(calls[0].context, ctx);
  EXPECT_EQ(calls[1].op, "suggest");
  EXPECT_EQ(calls[1].lang, "de");
  EXPECT_EQ(calls[1].avoid, std::nullopt) << "a plain language: no avoid list, no tone";
  EXPECT_EQ(calls[1].tone, std::nullopt);
  EXPECT_EQ(calls[1].context, std::nullopt) << "no context field: none";
  EXPECT_EQ(calls[2].avoid, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(calls[2].tone, "funny");
  EXPECT_EQ(calls[3].op, "reply");
  EXPECT_EQ(calls[3].lang, "de");
  EXPECT_EQ(calls[3].sample, "Hallo");
  EXPECT_EQ(calls[3].my, "ru");
  EXPECT_EQ(calls[4].lang, std::nullopt);
}

TEST(RunJob, EveryFailureGivesAnErrorResult) {
  const Tr en("en");
  const Tr de("de");
  const struct {
    std::function<void()> fail;
    const Tr* tr;
    std::string text;
  } cases[] = {
      {[] { throw TranslatorError("tr_oa_busy"); }, &en, en("tr_oa_busy")},
      {[] { throw TranslatorError("tr_oa_busy"); }, &de, de("tr_oa_busy")},
      {[] { throw TranslatorError("tr_err_http", {{"code", 503}, {"detail", "down"}}); }, &en,
       "Ollama returned error 503: down"},
      // Cannot be worded: an unknown key, or a placeholder without its value.
      {[] { throw TranslatorError("no_such_key"); }, &en, "no_such_key"},
      {[] { throw TranslatorError("tr_err_http", {{"code", 500}}); }, &en, "tr_err_http"},
      {[] { throw std::runtime_error("boom"); }, &en, "boom"},
      {[] { throw 42; }, &en, "unknown error"},
  };
  for (const auto& c : cases) {
    ScriptTranslator t;
    t.on_in = [&](const std::string&) -> TranslateInResult {
      c.fail();
      return {};
    };
    const TranslationResult r = run_job(job(JobKind::in, 3, "x"), t, "en", *c.tr);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.kind, JobKind::in);
    EXPECT_EQ(r.ident, 3);
    EXPECT_EQ(std::get<std::string>(r.value), c.text);
  }
}

TEST(RunJob, MalformedExtraIsAnErrorResultNotACall) {
  ScriptTranslator t;
  const Tr en("en");
  TranslationResult r = run_job(job(JobKind::reply, 0, "x", OptText("de")), t, "en", en);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(std::get<std::string>(r.value).find("(language, sample)"), std::string::npos);
  r = run_job(job(JobKind::suggest, 5, "x", ReplyExtra{"de", std::nullopt}), t, "en", en);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(t.calls().empty());
}

struct Pipeline : ::testing::Test {
  std::shared_ptr<PipelineShared> shared = std::make_shared<PipelineShared>();
  // Where a test's back-end holds the running job. It outlives the worker, and it is opened before
  // the worker is joined, so that a test that fails early leaves no thread waiting at it.
  Gate gate;
  test::Thread worker;

  void start() {
    worker = test::Thread([s = shared] { worker_loop(s); });
  }
  TranslationResult next() { return test::next_of(*shared->results, "the worker's next result"); }
  void TearDown() override {
    gate.open();
    stop_pipeline_threads(*shared);
    if (worker.joinable()) worker.join("the worker to end after the stop");
  }
};

TEST_F(Pipeline, ResultsComeInJobOrderEvenWhenALaterJobIsFaster) {
  auto t = std::make_shared<ScriptTranslator>();
  t->on_in = [&](const std::string& text) {
    if (text == "first") gate.wait();
    return TranslateInResult{text, std::nullopt};
  };
  shared->translator.store(t);
  start();
  shared->jobs->put(job(JobKind::in, 1, "first"));
  shared->jobs->put(job(JobKind::in, 2, "second"));
  shared->jobs->put(job(JobKind::reply, 0, "quick", ReplyExtra{"de", std::nullopt}));
  EXPECT_TRUE(gate.wait_until_waiting()) << "the back-end call never came";
  EXPECT_TRUE(shared->results->empty()) << "nothing overtakes the running job";
  gate.open();
  EXPECT_EQ(next().ident, 1);
  EXPECT_EQ(next().ident, 2);
  const TranslationResult r = next();
  EXPECT_EQ(r.kind, JobKind::reply);
  EXPECT_EQ(std::get<std::string>(r.value), "<quick>");
}

TEST_F(Pipeline, WorkerGoesOnAfterAnErrorThatCannotBeWorded) {
  auto t = std::make_shared<ScriptTranslator>();
  t->on_in = [](const std::string& text) -> TranslateInResult {
    if (text == "bad") throw TranslatorError("tr_err_http", {{"code", 500}});  // "detail" is missing
    return {text, std::nullopt};
  };
  shared->translator.store(t);
  shared->T.store(make_tr("en"));
  start();
  shared->jobs->put(job(JobKind::in, 1, "bad"));
  shared->jobs->put(job(JobKind::in, 2, "good"));
  const TranslationResult bad = next();
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(std::get<std::string>(bad.value), "tr_err_http");
  const TranslationResult good = next();
  EXPECT_TRUE(good.ok);
  EXPECT_EQ(good.ident, 2);
}

TEST_F(Pipeline, BackEndReplacedWhileAJobRunsServesTheNextJob) {
  auto old_t = std::make_shared<ScriptTranslator>();
  auto new_t = std::make_shared<ScriptTranslator>();
  old_t->on_in = [&](const std::string& text) {
    gate.wait();
    return TranslateInResult{"old:" + text, std::nullopt};
  };
  new_t->on_in = [](const std::string& text) { return TranslateInResult{"new:" + text, std::nullopt}; };
  shared->translator.store(old_t);
  start();
  shared->jobs->put(job(JobKind::in, 1, "a"));
  EXPECT_TRUE(gate.wait_until_waiting()) << "the back-end call never came";
  // The GUI thread installs a new back-end and drops its own reference to the old one; the
  // running job keeps it alive.
  std::weak_ptr<ScriptTranslator> old_alive = old_t;
  shared->translator.store(new_t);
  old_t.reset();
  EXPECT_FALSE(old_alive.expired());
  shared->jobs->put(job(JobKind::in, 2, "b"));
  gate.open();
  EXPECT_EQ(std::get<TranslateInResult>(next().value).translation, "old:a");
  EXPECT_EQ(std::get<TranslateInResult>(next().value).translation, "new:b");
  EXPECT_EQ(new_t->calls().size(), 1u);
}

TEST_F(Pipeline, LanguageAndTextObjectAreReadPerJob) {
  auto t = std::make_shared<ScriptTranslator>();
  t->on_in = [](const std::string&) -> TranslateInResult { throw TranslatorError("tr_oa_busy"); };
  shared->translator.store(t);
  shared->my.store("de");
  shared->T.store(make_tr("en"));
  start();
  shared->jobs->put(job(JobKind::in, 1, "x"));
  EXPECT_EQ(std::get<std::string>(next().value), Tr("en")("tr_oa_busy"));
  shared->my.store("fr");
  shared->T.store(make_tr("ru"));
  shared->jobs->put(job(JobKind::in, 2, "y"));
  EXPECT_EQ(std::get<std::string>(next().value), Tr("ru")("tr_oa_busy"));
  const std::vector<Call> calls = t->calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].my, "de");
  EXPECT_EQ(calls[1].my, "fr");
}

TEST_F(Pipeline, StopEndsTheWorkerWithoutAResult) {
  auto t = std::make_shared<ScriptTranslator>();
  t->on_in = [&](const std::string& text) {
    gate.wait();
    return TranslateInResult{text, std::nullopt};
  };
  shared->translator.store(t);
  start();
  shared->jobs->put(job(JobKind::in, 1, "running"));
  EXPECT_TRUE(gate.wait_until_waiting()) << "the back-end call never came";
  shared->jobs->put(job(JobKind::in, 2, "queued"));
  stop_pipeline_threads(*shared);
  gate.open();
  worker.join("the worker to end after the stop");
  // The job under way hands in its result; the one still queued is never carried out.
  const std::vector<TranslationResult> results = shared->results->drain();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].ident, 1);
  EXPECT_EQ(t->calls().size(), 1u);
}

TEST(StatusLoop, ChecksAtOnceThenAfterEachWaitAndShowsFailuresRaw) {
  auto shared = std::make_shared<PipelineShared>();
  EXPECT_EQ(shared->translator_status.load(), (TranslatorStatus{"tr_check", Json::object()}));
  auto first = std::make_shared<ScriptTranslator>();
  auto second = std::make_shared<ScriptTranslator>();
  first->on_check = []() -> TranslatorStatus { throw std::runtime_error("connection refused"); };
  second->on_check = [] { return TranslatorStatus{"tr_demo", Json::object()}; };
  shared->translator.store(first);

  std::vector<double> waits;
  std::vector<TranslatorStatus> seen;
  // The wait sees the status each check left; the second wait installs another back-end, the
  // third ends the loop.
  status_loop(
      shared,
      [&](double seconds) {
        waits.push_back(seconds);
        seen.push_back(shared->translator_status.load());
        if (waits.size() == 1) shared->translator.store(second);
        return waits.size() < 2;
      },
      10.0);
  EXPECT_EQ(waits, (std::vector<double>{10.0, 10.0}));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], TranslatorStatus::raw("connection refused"));
  EXPECT_EQ(seen[1], (TranslatorStatus{"tr_demo", Json::object()}));
}

TEST(StatusCheck, ALateAnswerOfAReplacedBackEndIsDropped) {
  auto shared = std::make_shared<PipelineShared>();
  auto old_t = std::make_shared<ScriptTranslator>();
  auto new_t = std::make_shared<ScriptTranslator>();
  Gate answering;
  old_t->on_check = [&] {
    answering.wait();
    return TranslatorStatus{"tr_ready", Json::object()};
  };
  new_t->on_check = [] { return TranslatorStatus{"tr_demo", Json::object()}; };
  install_translator(*shared, old_t);
  test::Thread slow([&] { check_translator(*shared); });
  struct OpenAtTheEnd {  // before the thread is joined, also when the test fails
    Gate& g;
    ~OpenAtTheEnd() { g.open(); }
  } open_at_the_end{answering};
  EXPECT_TRUE(answering.wait_until_waiting()) << "the back-end call never came";
  install_translator(*shared, new_t);  // a settings change replaces the back-end meanwhile
  answering.open();
  slow.join("the check of the replaced back-end");
  EXPECT_EQ(shared->translator_status.load(), (TranslatorStatus{"tr_check", Json::object()}))
      << "the old back-end's answer is not the new one's status";
  check_translator(*shared);
  EXPECT_EQ(shared->translator_status.load(), (TranslatorStatus{"tr_demo", Json::object()}));
}

TEST(StatusCheck, AQuietCheckThatFailsLeavesTheStatus) {
  auto shared = std::make_shared<PipelineShared>();
  auto t = std::make_shared<ScriptTranslator>();
  t->on_check = []() -> TranslatorStatus { throw std::runtime_error("connection refused"); };
  install_translator(*shared, t);
  check_translator(*shared, true);
  EXPECT_EQ(shared->translator_status.load(), (TranslatorStatus{"tr_check", Json::object()}));
  check_translator(*shared);
  EXPECT_EQ(shared->translator_status.load(), TranslatorStatus::raw("connection refused"));
}

TEST(StatusLoop, ThreadsEndOnceStopped) {
  auto shared = std::make_shared<PipelineShared>();
  shared->translator.store(std::make_shared<NoTranslator>());
  start_pipeline_threads(shared, 10.0);
  // The status thread's first check needs no wait.
  test::poll_for([&] { return shared->translator_status.load().key != "tr_check"; },
                 "the status thread's first check");
  EXPECT_EQ(shared->translator_status.load().key, NoTranslator().check().key);
  std::weak_ptr<PipelineShared> alive = shared;
  stop_pipeline_threads(*shared);
  shared.reset();
  test::poll_for([&] { return alive.expired(); }, "both threads to end and let go of what they share");
}

}  // namespace
}  // namespace qm
