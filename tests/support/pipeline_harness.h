// The chat pipeline with fakes and no window: a temporary data folder, a fake platform, a fake
// clock whose timers the test runs by hand, and a back-end the test scripts.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/chat_pipeline.h"
#include "base/exception_trace.h"
#include "platform/fake/fake_platform.h"
#include "support/chat_pipeline_access.h"
#include "support/fake_time.h"
#include "support/temp_dir.h"

namespace qm::test {

// A back-end whose operations the test sets; it records the jobs it was given.
class ScriptedTranslator : public Translator {
 public:
  bool on = true;
  std::function<TranslateInResult(const std::string& text, const OptContext& ctx)> on_in =
      [](const std::string& text, const OptContext&) { return TranslateInResult{"T(" + text + ")", std::nullopt}; };
  std::function<bool()> on_enabled;

  bool enabled() const override { return on_enabled ? on_enabled() : on; }
  TranslateInResult translate_in(const std::string& text, const std::string&, const OptContext& ctx) override {
    {
      std::lock_guard lock(m_);
      texts_.push_back(text);
    }
    return on_in(text, ctx);
  }
  std::string translate_reply(const std::string& text, const OptText&, const OptText&, const std::string&,
                              const OptContext&) override {
    return "R(" + text + ")";
  }
  std::vector<Suggestion> suggest(const std::string&, const OptText&, const std::string&, const OptContext&,
                                  const OptList&, const OptText&) override {
    return {{"reply", "mine"}};
  }
  TranslatorStatus check() override { return {"tr_ready", Json::object()}; }
  std::vector<std::string> texts() const {
    std::lock_guard lock(m_);
    return texts_;
  }

 private:
  mutable std::mutex m_;
  std::vector<std::string> texts_;
};

// What every test of the program's parts starts from: the data folder, the fakes, the files.
struct ProgramFixture {
  TempDir dir;
  std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(1'700'000'000.0);
  std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
  std::shared_ptr<ScriptedTranslator> translator = std::make_shared<ScriptedTranslator>();
  std::vector<Settings> factory_calls;  // the settings copies the back-end was built from
  TranslatorFactory factory = [this](const Settings& s) -> TranslatorPtr {
    factory_calls.push_back(s);
    return translator;
  };

  ProgramFixture() {
    platform->base_dir = dir.path().string();
    platform->prog_dir = (dir / "program").string();
    std::filesystem::create_directories(dir / "program");
  }

  ProgramPaths paths() const { return resolve_paths(dir / "program", dir.path()); }
  std::filesystem::path data() const { return dir / "QuillmotChat"; }

  void write_settings(const Json& s) {
    std::filesystem::create_directories(data());
    write_file(data() / "settings.json", s.dump(2));
  }

  AppOptions options(bool demo = false) {
    AppOptions o;
    o.demo = demo;
    o.paths = paths();
    o.platform = platform;
    o.translator_factory = factory;
    o.clock = clock;
    o.timers = timers;
    return o;
  }

  // Lets seconds of fake time pass (see run_fake_time); after_each runs after every round of
  // timers.
  void advance_timers(double seconds, const std::function<void()>& after_each = {}) {
    run_fake_time(
        *timers, [this] { return clock->now(); }, [this](double t) { clock->set(t); }, clock->now() + seconds,
        after_each);
  }

  Json saved_settings() const { return json_load(read_file(data() / "settings.json")).value_or(Json()); }
  std::string chat_log() const { return read_file(data() / "chat_log.txt"); }
  std::string error_log() const { return read_file(data() / "errors.log"); }
  int log_entries() const {
    const std::string log = error_log();
    int n = 0;
    for (std::size_t p = log.find("\n--- "); p != std::string::npos; p = log.find("\n--- ", p + 1)) ++n;
    return n;
  }

  // One chat frame as the capture thread would put it.
  static ChatFrame frame(int code, std::string sender, std::string text) {
    ChatFrame f;
    f.code = static_cast<std::uint8_t>(code);
    f.sender = std::move(sender);
    f.text = std::move(text);
    return f;
  }
};

// The pipeline alone; its timers run on the fake clock.
struct PipelineHarness : ProgramFixture {
  std::unique_ptr<ChatPipeline> pipe;
  PollChanges changes;  // what the last poll found

  ChatPipeline& start(bool demo = false, bool threads = true) {
    AppOptions o = options(demo);
    o.start_threads = threads;
    pipe = std::make_unique<ChatPipeline>(std::move(o), [this](int ms, std::function<void()> fn, const std::string& where) {
      auto guarded = [this, fn = std::move(fn), where] {
        try {
          fn();
        } catch (...) {
          pipe->_log_error(exception_trace(where, std::current_exception()));
        }
      };
      return AppTimer(timers, timers->add(clock->monotonic() + ms / 1000.0, std::move(guarded)));
    });
    pipe->start();
    return *pipe;
  }
  bool meta(const std::string& text) {
    changes = PollChanges{};
    return ChatPipelineTestAccess::meta(*pipe, text, changes);
  }
  void advance(double seconds) { advance_timers(seconds); }
};

}  // namespace qm::test
