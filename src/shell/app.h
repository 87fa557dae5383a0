// The one place that knows every part. They are made here in the order they depend on each
// other and get one another by reference, so none of them builds or finds another; the poll and
// the once-a-second tick also run from here, as they reach all parts.
#pragma once
#include <memory>
#include <string>

#include "app/chat_pipeline.h"
#include "app/timers.h"
#include "dialogs/dialogs.h"
#include "tk/tk.h"
#include "ui/appearance/appearance.h"
#include "ui/reply/reply_composer.h"
#include "ui/view/chat_view.h"
#include "ui/window/main_window.h"

namespace qm {

class App : public RenderRequests {
 public:
  explicit App(AppOptions options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  void run();
  // A new language, look or font needs new widgets: the window is built afresh and restyled.
  void build_all();
  // The poll's timer body; a failing poll is logged and the next one is armed all the same.
  void _poll();
  void _poll_once();
  // The parts act on what the poll found; their redraw asks wait for the single redraw at the end.
  void hand_on(const PollChanges& changes);
  // Many asks, one redraw: inside a poll at its end, otherwise right after the current Tk event.
  void request_render() override;
  // One-shot timer on the GUI thread; a failure inside is logged and the loop goes on.
  AppTimer after(int ms, std::function<void()> fn, const std::string& where = "");

  ChatPipeline& pipeline() { return *pipeline_; }
  Tk& root() { return *root_; }
  MainWindow& window() { return *window_; }
  ChatView& view() { return *view_; }
  ReplyComposer& reply() { return *reply_; }
  Appearance& appearance() { return *appearance_; }
  Dialogs& dialogs() { return *dialogs_; }

  static constexpr int POLL_MS = 60;

 private:
  static constexpr int TICK_MS = 1000;

  // Like the poll, the tick keeps going after a failure, which is only logged.
  void _status_tick();
  void wire();
  void flush_render();
  void redraw();

  std::shared_ptr<ManualTimers> timers_;
  std::unique_ptr<ChatPipeline> pipeline_;
  std::unique_ptr<Tk> root_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<ReplyComposer> reply_;
  std::unique_ptr<ChatView> view_;
  std::unique_ptr<Appearance> appearance_;
  std::unique_ptr<Dialogs> dialogs_;
  AppTimer poll_job_;
  AppTimer tick_job_;
  bool render_wanted_ = false;
  bool handing_on_ = false;
  TimerHandle render_job_;
};

}  // namespace qm
