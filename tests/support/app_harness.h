// The application object on the X server with fakes: a temporary data folder, a fake platform, a
// fake clock whose timers the test runs by hand, and a back-end the test scripts.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/app.h"
#include "platform/fake/fake_platform.h"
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

struct AppHarness {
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
  std::unique_ptr<App> app;

  AppHarness() {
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

  App& start(bool demo = false, bool threads = true) {
    AppOptions o = options(demo);
    o.start_threads = threads;
    app = std::make_unique<App>(std::move(o));
    return *app;
  }

  // Lets seconds of fake time pass: the clock jumps from one due timer to the next, so each runs
  // exactly at its time, and Tk handles its events after each.
  void advance(double seconds) {
    const double end = clock->now() + seconds;
    while (true) {
      const std::optional<double> due = timers->next_due();
      if (!due || *due > end) break;
      if (*due > clock->now()) clock->set(*due);
      timers->run_due(clock->monotonic());
      if (app && app->root().root_alive()) app->root().update();
    }
    if (end > clock->now()) clock->set(end);
  }

  // Runs the poll until pred holds, waiting in real time for the worker (at most ten seconds).
  bool poll_until(const std::function<bool()>& pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      app->_poll_once();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // An addon control line handed straight to the pipeline, and what it found handed on.
  bool meta(const std::string& text) {
    PollChanges changes;
    const bool changed = app->pipeline()._meta(text, changes);
    app->hand_on(changes);
    return changed;
  }

  Json saved_settings() const { return json_load(read_file(data() / "settings.json")).value_or(Json()); }
  std::string chat_log() const { return read_file(data() / "chat_log.txt"); }
  std::string error_log() const { return read_file(data() / "errors.log"); }

  // One chat frame as the capture thread would put it.
  static ChatFrame frame(int code, std::string sender, std::string text) {
    ChatFrame f;
    f.code = static_cast<std::uint8_t>(code);
    f.sender = std::move(sender);
    f.text = std::move(text);
    return f;
  }
};

}  // namespace qm::test
