// Start-up, wiring and the poll live together: the order of start-up is what lets every part be
// handed the others by reference.
#include "shell/app.h"

#include "settings/startup.h"
#include "ui/window/main_window.h"
#include "settings/tables.h"

namespace qm {

App::App(AppOptions options) : timers_(options.timers) {
  // The pipeline first: every other part reads settings and texts from it.
  pipeline_ = std::make_unique<ChatPipeline>(
      std::move(options), [this](int ms, std::function<void()> fn, const std::string& where) {
        return after(ms, std::move(fn), where);
      });
  ChatPipeline& p = *pipeline_;
  Scheduler scheduler = [this](int ms, std::function<void()> fn, const std::string& where) {
    return after(ms, std::move(fn), where);
  };

  // The fonts and the program's identity come before the toolkit, then the root window.
  Appearance::load_bundled_fonts(p.platform(), p.options().paths);
  set_app_id(p.platform());
  TkOptions tk_options;
  tk_options.error_sink = [&p](const std::string& trace) { p._log_error(trace); };
  root_ = std::make_unique<Tk>(std::move(tk_options));
  // Each part after those it calls, so that a reference never points at a part not yet made.
  window_ = std::make_unique<MainWindow>(*root_, p, scheduler);
  reply_ = std::make_unique<ReplyComposer>(*root_, p, *window_, *this, scheduler);
  view_ = std::make_unique<ChatView>(*root_, p, *window_, *reply_, *this, scheduler);
  appearance_ = std::make_unique<Appearance>(*root_, p, *window_, *view_, *reply_, *this, scheduler);
  dialogs_ = std::make_unique<Dialogs>(*root_, p, *window_, *reply_, *appearance_, *this, [this] { build_all(); },
                                       scheduler);
  wire();

  Tk& tk = *root_;
  window_->set_window_icon(".");
  appearance_->_resolve_font();
  tk.call({"wm", "title", ".", APP_TITLE});
  tk.call({".", "configure", "-bg", BG});
  tk.call({"wm", "attributes", ".", "-topmost", true});
  tk.call({"wm", "attributes", ".", "-alpha", 1.0});
  tk.call({"wm", "minsize", ".", 300, 180});
  if (!setting_bool(p.settings(), "frame")) {
    tk.call({"wm", "overrideredirect", ".", true});
  } else {
    after(50, [this] { window_->dark_title_bar("."); }, "dark_title_bar");
  }
  // With its window gone, to the window manager's close box or to another X client, the program
  // has nothing left to show, so both end it like the header's close button.
  tk.set_root_lost_handler([this] {
    pipeline_->_log_error("The main window was destroyed by another program; Quillmot ends.\n");
    appearance_->quit();
  });
  tk.call({"wm", "protocol", ".", "WM_DELETE_WINDOW", tk.command([this] { appearance_->quit(); }, "", "quit")});
  window_->_place_window();
  build_all();

  // Threads and timers only now: their first results need the widgets built above.
  p.start();
  poll_job_ = after(POLL_MS, [this] { _poll(); }, "_poll");
  tick_job_ = after(TICK_MS, [this] { _status_tick(); }, "_status_tick");
  if (!p.demo()) window_->_check_update();
  after(400, [this] { appearance_->_set_noactivate(setting_bool(pipeline_->settings(), "no_focus")); }, "_set_noactivate");
  tk.bind(".", "<FocusOut>", [this] { after(200, [this] { reply_->_refocus_check(); }, "_refocus_check"); }, {},
          true);
  if (setting_bool(p.settings(), "exclude_capture"))
    after(300, [this] { appearance_->_exclude_from_capture(); }, "_exclude_from_capture");
}

App::~App() {
  if (timers_) timers_->clear();
  // Tk goes first: its callbacks refer to the parts.
  root_.reset();
}

void App::wire() {
  WindowActions actions;
  actions.quit = [this] { appearance_->quit(); };
  actions.toggle_collapse = [this] { appearance_->toggle_collapse(); };
  actions.toggle_mode = [this] { appearance_->toggle_mode(); };
  actions.open_settings = [this] { dialogs_->open_settings(); };
  actions.drag_start = [this](int x, int y) { appearance_->_drag_start(x, y); };
  actions.drag_move = [this](int x, int y) { appearance_->_drag_move(x, y); };
  actions.resize_start = [this](int x, int y) { appearance_->_resize_start(x, y); };
  actions.resize_move = [this](int x, int y) { appearance_->_resize_move(x, y); };
  actions.remember_geometry = [this] { appearance_->_remember_geometry(); };
  actions.configure = [this] { appearance_->_configured(); };
  actions.build_reply = [this](const std::string& rep) { reply_->build(rep); };
  actions.build_view = [this](const ViewFrames& frames) { view_->build(frames); };
  actions.chat_width = [this] { return view_->chat_width(); };
  actions.show_hint = [this](const std::string& hint) { view_->show_hint(hint); };
  window_->set_actions(std::move(actions));

  view_->set_tab_editor([this](std::optional<long long> index) { dialogs_->open_tab_editor(index); });
  window_->set_region_bg([this](Region region) { return appearance_->_region_bg(region); });

  ReplyHooks reply_hooks;
  reply_hooks.set_noactivate = [this](bool on) { appearance_->_set_noactivate(on); };
  reply_->set_hooks(std::move(reply_hooks));

  PipelineHooks hooks;
  hooks.sent_original = [this](const std::string& text) { return reply_->_sent_original(text); };
  hooks.pause_changed = [this] { window_->_update_pause_bar(); };
  hooks.tab_selected = [this] { view_->tab_selected(); };
  pipeline_->set_hooks(std::move(hooks));
}

void App::run() { root_->mainloop(); }

void App::build_all() {
  appearance_->destroy_backs();
  window_->build_all();
  appearance_->_update_mode_btn();
  view_->rebuild_tabs();
  reply_->_update_lang_btn();
  reply_->_update_target_label();
  appearance_->_apply_look();
  appearance_->_apply_fonts();
  window_->_apply_lock();
  // Last, as the suggestion panel measures its text in the fonts just applied.
  reply_->render_suggestions();
}

void App::_poll() {
  try {
    _poll_once();
  } catch (...) {
    pipeline_->_log_error();
  }
  poll_job_ = after(POLL_MS, [this] { _poll(); }, "_poll");
}

void App::_poll_once() {
  appearance_->_overlay_poll();
  hand_on(pipeline_->poll_once());
}

void App::hand_on(const PollChanges& changes) {
  using Kind = PipelineEvent::Kind;
  // While the findings are handed on, redraw asks only wait for the one redraw at the end. The
  // flag is restored on any way out, so that a failing part cannot leave later asks waiting for
  // a poll end that never comes.
  struct Handing {
    bool& flag;
    const bool was;
    explicit Handing(bool& f) : flag(f), was(f) { flag = true; }
    ~Handing() { flag = was; }
  } handing{handing_on_};
  for (const PipelineEvent& e : changes.events) {
    switch (e.kind) {
      case Kind::overlay_hide: appearance_->_overlay_hide(); break;
      case Kind::overlay_show: appearance_->_overlay_show(); break;
      case Kind::game_line: reply_->_game_line(e.text); break;
      case Kind::tr_request: reply_->_tr_request(e.sender, e.text); break;
      case Kind::whisper_in: reply_->on_whisper_in(e.msg); break;
      case Kind::translated: reply_->on_message_updated(e.msg); break;
      case Kind::suggested: reply_->on_suggested(e.msg); break;
      case Kind::reply_done: reply_->_reply_done(e.ident, e.text, e.ok); break;
    }
  }
  if (changes.chat_changed) view_->rebuild_tabs();
  if (changes.chat_changed || render_wanted_) redraw();
}

void App::_status_tick() {
  try {
    view_->_link_tick();
    // Guarded apart, so that a failing step of another part does not hide the update link.
    try {
      appearance_->_keep_on_top();
      appearance_->_check_compositor();
      window_->_check_banners();
      pipeline_->flush_error_repeats();
    } catch (...) {
      pipeline_->_log_error();
    }
    window_->_show_update_link();
  } catch (...) {
    // A failed tick must not end the ticking.
    pipeline_->_log_error();
  }
  tick_job_ = after(TICK_MS, [this] { _status_tick(); }, "_status_tick");
}

void App::request_render() {
  render_wanted_ = true;
  if (handing_on_ || render_job_.pending()) return;
  // Tk's own timer even when a test drives the program's timers by hand: the redraw belongs to the
  // event being handled and must run before Tk waits for the next one.
  render_job_ = root_->after(0, [this] { flush_render(); }, "render");
}

void App::flush_render() {
  if (render_wanted_) redraw();
}

void App::redraw() {
  render_wanted_ = false;
  view_->render();
  // What the view drew may have filled or opened colour-key holes.
  appearance_->request_hole_cut();
}

AppTimer App::after(int ms, std::function<void()> fn, const std::string& where) {
  if (timers_) {
    auto guarded = [this, fn = std::move(fn), where] {
      try {
        fn();
      } catch (...) {
        pipeline_->_log_error(exception_trace(where, std::current_exception()));
      }
    };
    return AppTimer(timers_, timers_->add(pipeline_->clock().monotonic() + ms / 1000.0, std::move(guarded)));
  }
  TimerHandle handle = root_->after(ms, std::move(fn), where);
  return AppTimer([handle]() mutable { handle.cancel(); }, [handle] { return handle.pending(); });
}

}  // namespace qm
