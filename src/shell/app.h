// The application object: the composition root of the running program. It owns the chat
// pipeline, the Tk root and the parts of the window, wires them together, runs the 60 ms poll and
// hands on what each poll found, and starts everything in its order.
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
  // Destroys and builds every widget of the main window, then styles it.
  void build_all();
  // One poll: the pipeline's work, then its findings handed to the parts, and one redraw.
  // The poll's timer body: one poll, any failure logged, then armed again.
  void _poll();
  void _poll_once();
  // Hands what a poll found to the parts that act on it, then redraws once.
  void hand_on(const PollChanges& changes);
  // A part asks for the chat view to be redrawn: once at the end of the poll being handed on,
  // or, outside a poll, once when the events of the moment are handled.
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

  // The once-a-second timer body: each part's periodic step, any failure logged, then armed again.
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
