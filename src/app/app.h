// The application object: the one App of the running program. It owns the settings record, the UI
// text object, the active translation back-end, the message list, the three queues between the
// threads, the reply, tab and status state and the Tk root window.
//
// Declared here once, its members grouped by the subsystem that owns them; each subsystem defines
// its members in its own folder (src/app for the chat pipeline, src/ui/... for the window,
// src/dialogs for the dialogs). Logic that needs no widget lives in free functions beside it
// (control_lines.h, intake.h, hold_rules.h, context.h, labels.h, worker.h).
//
// Only the GUI thread uses an App. The background threads share only PipelineShared and the
// queues, which they own through shared_ptr, so they may still be busy when the App is gone.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/context.h"
#include "app/records.h"
#include "app/timers.h"
#include "app/worker.h"
#include "base/clock.h"
#include "base/queue.h"
#include "platform/platform.h"
#include "settings/i18n.h"
#include "settings/settings_file.h"
#include "settings/startup.h"
#include "settings/tables.h"
#include "strip/quillmot_core.h"
#include "tk/tk.h"
#include "translation/translator.h"

namespace qm {

// Builds the back-end from a copy of the settings with the keys in clear text.
using TranslatorFactory = std::function<TranslatorPtr(const Settings&)>;

// The canned chat feed of demo mode: (code, sender, text) in feeding order.
struct DemoLine {
  int code;
  std::string_view sender;
  std::string_view text;
};
extern const std::vector<DemoLine> DEMO_FEED;

// What the application needs from outside; tests pass fakes.
struct AppOptions {
  bool demo = false;    // canned feed instead of the screen, demo back-end when none is chosen
  bool ollama = false;  // the settings window offers the local model server
  ProgramPaths paths;   // data folder and the files in it, program folder with fonts and icons
  std::shared_ptr<Platform> platform;
  TranslatorFactory translator_factory;  // unset: translation switched off
  std::shared_ptr<Clock> clock;          // wall clock of the rules and logs; unset: the system's
  std::shared_ptr<ManualTimers> timers;  // unset: Tk's timers; set: the caller runs them
  std::shared_ptr<Clock> capture_clock;  // the capture thread's own; unset: the system's
  double status_period = 10.0;           // seconds between two readiness checks
  bool start_threads = true;             // false: a test takes the jobs off the queue itself

  static AppOptions from_start(const StartOptions& start, TranslatorFactory factory);
};

// The translucent window behind one window region (the appearance subsystem fills it in).
struct BackWindow {
  std::string path;
};

class App {
 public:
  explicit App(AppOptions options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // ---- Message intake and conversation state: start-up and shared state ----
  void run();
  // The user's own language: my_lang when set and not empty, else ui_lang.
  std::string my() const;
  TranslatorPtr _make_translator() const;
  void _start_capture();
  TranslatorPtr translator() const { return shared->translator.load(); }
  void set_translator(TranslatorPtr t) { shared->translator.store(std::move(t)); }
  TrPtr T() const { return shared->T.load(); }
  void set_T(TrPtr tr) { shared->T.store(std::move(tr)); }
  // The UI text of key in the current interface language.
  std::string t(std::string_view key, const TrValues& values = {}) const { return (*T())(key, values); }
  TranslatorStatus translator_status() const { return shared->translator_status.load(); }
  void set_translator_status(TranslatorStatus st) { shared->translator_status.store(std::move(st)); }
  // Makes my() visible to the worker; the poll and applying settings call it.
  void _publish_my();
  // Writes App.s whole; in demo mode the stored translator stays what it was.
  void save_settings();
  // One-shot timer on the GUI thread; a failure inside is logged and the loop goes on.
  AppTimer after(int ms, std::function<void()> fn, const std::string& where = "");

  AppOptions options;
  const bool demo;
  std::shared_ptr<Platform> platform;
  std::shared_ptr<Clock> clock;
  Settings s;
  bool _demo_translator = false;  // "demo" was put in for "none" and is never saved
  std::shared_ptr<PipelineShared> shared;
  std::shared_ptr<Queue<ChatFrame>> incoming = std::make_shared<Queue<ChatFrame>>();
  std::shared_ptr<Queue<TranslationJob>> jobs;
  std::shared_ptr<Queue<TranslationResult>> results;
  MsgList msgs;  // newest last, at most MAX_MSGS
  std::string own_name;
  MsgPtr target;
  OptText reply_lang;
  std::map<long long, long long> unread;  // tab index -> lines that arrived while another was active
  std::unique_ptr<CaptureThread> capture;
  bool collapsed = false;
  bool sugg_collapsed = false;
  std::string hover_hint;
  std::string link_key = "st_wait";
  std::string link_col = MUTED;
  bool _wheel_ok = true;
  long long received = 0;
  bool afk = false;
  std::vector<double> pub_times;
  bool cap_paused = false;
  std::deque<std::pair<std::string, std::string>> _sent_map;  // (normalised sent line, wording)
  std::map<std::string, std::string> _pending_orig;           // job kind -> the user's wording
  std::unique_ptr<Tk> root;
  std::map<std::string, BackWindow> _backs;

  static constexpr std::size_t MAX_MSGS = 500;
  static constexpr int POLL_MS = 60;

  // ---- Message intake: queue poll and result intake ----
  void _poll();
  void _poll_once();
  // Appends the failure being handled to errors.log; never fails.
  void _log_error() noexcept;
  // Appends an entry with a ready trace (the toolkit's route); never fails.
  void _log_error(const std::string& trace) noexcept;
  std::string _err_text(std::exception_ptr error) const { return err_text(error, *T()); }
  MsgPtr _find_msg(long long id) const;
  AppTimer _poll_job;

  // ---- Message intake: translation worker and status thread ----
  // The thread bodies work on what the threads share, never on the App.
  static void _worker(std::shared_ptr<PipelineShared> shared) { worker_loop(std::move(shared)); }
  static void _check_translator_loop(std::shared_ptr<PipelineShared> shared,
                                     const std::function<bool(double)>& wait, double period) {
    status_loop(std::move(shared), wait, period);
  }

  // ---- Message intake: addon control lines ----
  bool _meta(const std::string& text);

  // ---- Message intake: message records, intake and the chat log ----
  bool _accept(const ChatFrame& m);
  bool _is_me(const std::string& sender) const;
  void _log(const Msg& msg) noexcept;

  // ---- Message intake: demo feed ----
  void _start_demo();
  void _demo_feed(std::shared_ptr<const std::vector<DemoLine>> lines, std::size_t i);

  // ---- Message intake: translation hold and pause rules ----
  static std::string tr_key(const Msg& m);
  bool should_translate(const Msg& m) const;
  bool _always(const Msg& m) const;
  std::optional<std::string> _hold_state(const Msg& m);
  bool _pub_pause(const Msg& m);
  void resume_public();
  void _translate_later();
  void _release(const std::vector<MsgPtr>& held);
  void translate_now(const MsgPtr& m);
  // Puts the "in" job of m on jobs, with its context.
  void _queue_in(const Msg& m);

  // ---- Message intake: pause notice ----
  void _update_pause_bar();

  // ---- Message intake: conversation context ----
  static ConvKey conv_key(const Msg& m) { return qm::conv_key(m); }
  long long _ctx_size(bool dm, bool for_reply) const { return ctx_size(s, dm, for_reply); }
  OptContext _ctx_lines(const ConvKey& key, long long n, const Msg* before = nullptr,
                        bool include_self = false) const {
    return ctx_lines(msgs, key, n, before, include_self);
  }
  OptContext _public_ctx(const Msg& m, bool for_reply, bool include_self) const {
    return public_ctx(msgs, m, for_reply, include_self);
  }
  OptContext context_for(const Msg* m, bool for_reply = false, bool include_self = false) const {
    return qm::context_for(msgs, s, m, for_reply, include_self);
  }

  // ---- Message intake: message labels and colours ----
  std::string type_color(int code, std::optional<long long> chan_index = std::nullopt) const;
  std::string tab_title(const Json& tab) const;
  std::string chan_label(const Msg& m) const;

  // ---- Main window, widgets and notices ----
  void _place_window();
  void build_all();
  void _build_ui();
  void set_window_icon(const std::string& window);
  void dark_title_bar(const std::string& window);
  bool wheel_hover_enabled();
  // Starts the update check on its own thread (outside demo mode).
  void _check_update();
  void _open_update();
  void _tip(const std::string& widget, const std::string& text);
  void _set_hint(const std::string& text);
  std::string _wheel(long long delta);
  // Tk's %W %X %Y %b %D of a wheel event anywhere in the program.
  std::string _wheel_anywhere(const Args& e);
  std::string _round_arrow(const std::string& parent, const std::string& kind);
  void _show_onboarding();
  void show_banner(const std::string& text, const std::string& link = "", const std::string& url = "");
  void _hide_banner();
  void _banner_open();
  std::string donate_url() const;
  void _check_banners();
  void _on_rep_resize(int width);
  // Widgets (Tk paths), rebuilt whole by build_all.
  std::string _border, _inner, _wrap, head, handle, dot, title, _title_icon;
  std::string btn_collapse, btn_lock, btn_mode, tabbar, tabline, body, text, status_bar;
  std::string rep;        // the reply area
  std::string pause_row;  // the pause notice's row in rep; empty until built
  std::string target_lbl, clear_target_btn, lang_var, lang_btn, mode_row, sugg_frame, entry, copy_btn;
  std::string again_btn, result_lbl, grip, upd, status, banner, banner_x, banner_link, banner_text;
  bool follow = true;
  std::optional<std::string> _banner_url;
  // Set at most once by the update check's thread; read by the status tick.
  std::shared_ptr<class UpdateSlot> _update_info;
  AppTimer _onboard_job, _result_job;
  int _build_count = 0;
  // Used by the window and owned by the appearance, reply and dialog subsystems; least working
  // forms in src/ui/window/neighbours.cpp until those are built.
  void _apply_look();
  void _apply_lock();
  void _update_mode_btn();
  void toggle_mode();
  void toggle_lock();
  void toggle_collapse();
  void _sync_backs(bool force = false);
  void _drag_start(int x_root, int y_root);
  void _drag_move(int x_root, int y_root);
  void _resize_start(int x_root, int y_root);
  void _resize_move(int x_root, int y_root);
  void _remember_geometry();
  void open_settings();
  void set_reply_lang(OptText code);
  void do_reply();
  void _focus_entry();
  void copy_again();
  void _update_lang_btn();
  std::pair<int, int> _drag_off{0, 0};
  int _resize_x = 0, _resize_y = 0, _resize_w = 0, _resize_h = 0;  // where a resize started
  std::string _collapse_geometry;

  // ---- Chat view, tabs and status line ----
  bool tab_shows(const Msg& m, std::optional<long long> index = std::nullopt) const;
  void render();
  // follow = the view's bottom edge shows the end (the second yview fraction above 0.995).
  void _upd_follow();
  void rebuild_tabs();
  std::string _feed_bg() const;
  std::string _tab_widget(const std::string& parent, const struct TabView& tab);
  // x_root, y_root of the right click.
  void _tab_menu(const Args& xy, long long index);
  void select_tab(long long index);
  void save_tab(std::optional<long long> index, const Json& tab);
  void delete_tab(long long index);
  void message_menu(const Args& xy, long long id);
  // Pops menu up at the screen position and leaves the pointer grab to Tk (see message_menu).
  void _popup(const std::string& menu, const Args& xy);
  void _status_tick();
  void _render_status();
  // Reply composer calls the chat view makes (least working forms in src/ui/view until built).
  void click_message(const MsgPtr& m);
  void reply_whisper(const MsgPtr& m);
  bool _can_switch(const Msg* m) const;
  void _to_clipboard(const std::string& text);
  // The tab editor on tab index, or on a new tab (defined by the dialogs).
  void open_tab_editor(std::optional<long long> index);
  // What the chat view and the tab bar show now, and which message tags carry their bindings
  // (src/ui/view/view_state.h); redraws compare against it instead of starting afresh.
  std::shared_ptr<struct ViewState> _view;
  // Colour and link tags configured in the chat view: tag name -> its colour.
  std::map<std::string, std::string> _color_tags, _link_tags;
  std::string _msg_menu, _tab_menu_path;
  double _seen_addon = 0.0;
  // The capture thread's time of its last decoded frame, nullopt without one; unset: asks
  // `capture`. Tests put a scripted one in.
  std::function<std::optional<double>()> _last_ok_source;

  // ---- Reply composer ----
  void set_target(MsgPtr m, bool manual = true, std::optional<std::string> mode = std::nullopt);
  std::optional<std::string> _sent_original(const std::string& text) const;
  void _tr_request(const std::string& sender, const std::string& text);
  void _game_line(const std::string& key);
  void _reply_done(const std::string& value, bool ok, bool from_game = false);
  void _maybe_suggest();
  void render_suggestions();
  void _update_target_label();
  void _refocus_check();
  bool _target_manual = false;
  std::string reply_mode = "chan";
  OptText game_line;
  std::string _last_clip;

  // ---- Window appearance and overlay behaviour ----
  void load_bundled_fonts();
  void _resolve_font();
  void _apply_fonts();
  void _apply_sel();
  void _overlay_hide();
  void _overlay_show();
  void _set_noactivate(bool on);
  void _exclude_from_capture();
  void quit();
  bool _overlay_hidden = false;
  AppTimer _overlay_job;

  // ---- Settings and tab dialogs ----
  void apply_settings(const Json& update);
};

}  // namespace qm
