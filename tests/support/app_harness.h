// The application object on the X server with fakes: a temporary data folder, a fake platform, a
// fake clock whose timers the test runs by hand, and a back-end the test scripts.
#pragma once
#include "shell/app.h"
#include "support/chat_pipeline_access.h"
#include "support/pipeline_harness.h"

namespace qm::test {

struct AppHarness : ProgramFixture {
  std::unique_ptr<App> app;

  // Every test that runs the application starts it here, on options made from this fixture's.
  App& start(AppOptions o) {
    app = std::make_unique<App>(std::move(o));
    return *app;
  }
  App& start(bool demo = false, bool threads = true) {
    AppOptions o = options(demo);
    o.start_threads = threads;
    return start(std::move(o));
  }

  // Lets seconds of fake time pass; Tk handles its events after each timer.
  void advance(double seconds) {
    advance_timers(seconds, [this] {
      if (app && app->root().root_alive()) app->root().update();
    });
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
    const bool changed = ChatPipelineTestAccess::meta(app->pipeline(), text, changes);
    app->hand_on(changes);
    return changed;
  }
};

}  // namespace qm::test
