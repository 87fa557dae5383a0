// Everything between a captured chat frame and its translation, kept free of Tk so that the whole
// road runs in tests without a window. A poll reports what changed instead of drawing it; the
// window's parts read through const accessors and change state only through the named operations
// below, which save the file where a change should outlast the run.
//
// Only the GUI thread touches a ChatPipeline. The background threads hold PipelineShared and the
// queues through shared_ptr, so they may still be finishing a job after it is gone.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/context.h"
#include "app/hold_rules.h"
#include "app/records.h"
#include "app/tab_keys.h"
#include "app/timers.h"
#include "app/worker.h"
#include "base/clock.h"
#include "base/queue.h"
#include "platform/platform.h"
#include "settings/error_log.h"
#include "settings/i18n.h"
#include "settings/settings_file.h"
#include "settings/startup.h"
#include "strip/quillmot_core.h"
#include "translation/translator.h"

namespace qm {

// Makes a back-end from the settings it is given: the only copy that carries the keys unprotected.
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
  bool demo = false;    // scripted chat, not the screen; the demo back-end if none is chosen
  bool ollama = false;  // the settings window offers the local model server
  ProgramPaths paths;   // data folder and the files in it, program folder with fonts and icons
  std::shared_ptr<Platform> platform;
  TranslatorFactory translator_factory;  // unset: translation switched off
  std::shared_ptr<Clock> clock;          // wall clock of the rules and logs; unset: the system's
  std::shared_ptr<ManualTimers> timers;  // unset: the toolkit's timers; set: the caller runs them
  std::shared_ptr<Clock> capture_clock;  // the capture thread's own; unset: the system's
  double status_period = 10.0;           // seconds between two readiness checks
  bool start_threads = true;             // false: a test takes the jobs off the queue itself

  static AppOptions from_start(const StartOptions& start, TranslatorFactory factory);
};

// Something a poll found that a part of the window acts on, in the order it was found.
struct PipelineEvent {
  enum class Kind {
    overlay_hide,  // the addon asks to hide the window
    overlay_show,  // ... and to show it again
    game_line,     // text: where the game's chat input is typing to; "off" when it is closed
    tr_request,    // the player wants a reply written in the game translated: sender names the chat
    whisper_in,    // msg: a whisper came in; the composer may answer it next
    translated,    // msg: its translation (or error) arrived
    suggested,     // msg: its reply suggestions (or error) arrived
    reply_done,    // a reply translation: ident (the request's), text, ok
  };
  PipelineEvent(Kind kind, MsgPtr msg = nullptr) : kind(kind), msg(std::move(msg)) {}

  Kind kind;
  MsgPtr msg;
  std::string sender;
  std::string text;
  long long ident = 0;
  bool ok = false;
};

struct PollChanges {
  std::vector<PipelineEvent> events;
  bool chat_changed = false;  // messages were added or changed: the chat view and tabs redraw
};

// Calls the pipeline makes into the parts above it while it works; App sets them.
struct PipelineHooks {
  // The user's original wording of an own line the game echoed back, if it was sent by the
  // reply composer.
  std::function<std::optional<std::string>(const std::string& text)> sent_original;
  // The pause notice's reason may have changed.
  std::function<void()> pause_changed;
  // Another tab became the active one: the chat view follows its newest line and draws it.
  std::function<void()> tab_selected;
};

// Most messages the pipeline keeps; the oldest go first.
inline constexpr std::size_t MAX_MSGS = 500;

class ChatPipeline {
 public:
  // Loads the settings and makes the back-end, but starts no thread or timer: the hooks come first.
  ChatPipeline(AppOptions options, Scheduler after);
  ~ChatPipeline();
  ChatPipeline(const ChatPipeline&) = delete;
  ChatPipeline& operator=(const ChatPipeline&) = delete;

  void set_hooks(PipelineHooks hooks) { hooks_ = std::move(hooks); }
  // The worker and status threads come first, so the first frames find someone to take their jobs.
  void start();

  // ---- what the parts read ----
  const AppOptions& options() const { return options_; }
  bool demo() const { return demo_; }
  Platform& platform() const { return *platform_; }
  Clock& clock() const { return *clock_; }
  // The settings record; it changes only through the operations below.
  const Settings& settings() const { return s_; }
  // The language the user reads and writes in; an empty my_lang falls back to the interface one.
  std::string my() const;
  TranslatorPtr translator() const { return shared_->translator.load(); }
  TrPtr T() const { return shared_->T.load(); }
  // The UI text of key in the current interface language.
  std::string t(std::string_view key, const TrValues& values = {}) const { return (*T())(key, values); }
  TranslatorStatus translator_status() const { return shared_->translator_status.load(); }
  // The back-end the settings file holds: "none" where demo mode runs the demo one in its place.
  std::string stored_translator() const {
    return demo_translator_ ? std::string("none") : setting_str(s_, "translator");
  }
  // The messages, newest last, at most MAX_MSGS.
  const MsgList& msgs() const { return msgs_; }
  MsgPtr _find_msg(long long id) const;
  // Per tab index, how many lines of other players came in while that tab was not shown.
  const std::map<long long, long long>& unread() const { return unread_; }
  // How many frames the poll has taken in during this run.
  long long received() const { return received_; }
  // Why public chat is not translated now, if it is not.
  PauseNotice pause_notice() const { return qm::pause_notice(s_, afk_, cap_paused_); }
  // The capture thread's time of its last decoded frame, nullopt without one.
  std::optional<double> last_ok() const;

  // ---- labels, filters and context ----
  bool tab_shows(const Msg& m, std::optional<long long> index = std::nullopt) const;
  OptContext context_for(const Msg* m, bool for_reply = false, bool include_self = false) const {
    return qm::context_for(msgs_, s_, m, for_reply, include_self);
  }
  std::string type_color(int code, std::optional<long long> chan_index = std::nullopt) const;
  std::string tab_title(const Json& tab) const;
  std::string chan_label(const Msg& m) const;

  // ---- tabs ----
  // Makes tab index the active one and clears its unread count, saves, releases the held lines it
  // shows, and tells the window (hooks.tab_selected).
  void select_tab(long long index);
  // Replaces the tab at index with tab, or appends it when index is none or past the end; then
  // selects it (which saves).
  void save_tab(std::optional<long long> index, const Json& tab);
  // Removes the tab at index unless it is the only one, drops every unread count and selects the
  // tab now at the active index, kept within the list.
  void delete_tab(long long index);
  // The key of the tab at index, and the index of the tab with key, while the program runs; they
  // follow each tab through the additions and deletions above.
  std::optional<TabKey> tab_key(std::size_t index);
  std::optional<std::size_t> tab_index(TabKey key);

  // ---- what the window keeps in the settings (each saves) ----
  void set_lock(bool locked);
  void set_mode(std::string mode);
  void store_geometry(std::string geometry);
  // The first-run panel was confirmed.
  void mark_onboarded();
  // The banner check ran on checked, a copy of the settings: its record of notices seen and of the
  // support request said is taken over; saved when a banner was shown.
  void keep_banner_record(const Settings& checked, bool shown);

  // ---- settings windows ----
  // The settings record shows look and sel from now on; the file keeps the look it held before
  // the first preview until an update carrying the look is applied.
  void preview_look(const Json& look, const Json& sel);
  // Puts the look of the last save back; false when no preview was shown.
  bool restore_saved_look();
  // A saved settings change: every key of update replaces the one in the settings (whole values),
  // the file is written, the text object follows ui_lang, the worker sees the own language anew,
  // and a cap switched off lifts the public pause. In demo mode an unset back-end stays the demo
  // one, as at start, and is saved as "none".
  void apply_settings_update(const Json& update);
  // Builds the back-end afresh from the settings, its status "tr_check", and checks it once now
  // on its own thread. A failure leaves the status alone, and an answer that comes after the
  // back-end was replaced again is dropped.
  void renew_translator();
  // A new capture thread on the monitor setting in place of the running one; none in demo mode.
  void restart_capture();
  void stop_capture();
  // Every message's reply suggestions go: they were made for another own language.
  void forget_suggestions();

  // ---- translation ----
  void queue_job(TranslationJob job) { shared_->jobs->put(std::move(job)); }
  // True when m was sent for translation.
  bool translate_now(const MsgPtr& m);
  // The user lifts the hourly cap's pause; the hour's count starts from nothing.
  void resume_public();

  // ---- queue poll and errors ----
  PollChanges poll_once();
  // Appends the failure being handled to errors.log; never fails.
  void _log_error() noexcept;
  // Appends an entry with a ready trace; never fails.
  void _log_error(const std::string& trace) noexcept;
  // Writes how often the entries that kept coming back came, once they have stopped.
  void flush_error_repeats() noexcept;

 private:
  friend struct ChatPipelineTestAccess;

  TranslatorPtr _make_translator() const;
  void set_T(TrPtr tr) { shared_->T.store(std::move(tr)); }
  // Makes my() visible to the worker; the poll and applying settings call it.
  void _publish_my();
  // Writes the settings whole; in demo mode the stored translator stays what it was, and while a
  // look preview is shown the file keeps the look of the last save.
  void save_settings();
  void _start_capture();
  void _start_demo();
  void _demo_feed(std::shared_ptr<const std::vector<DemoLine>> lines, std::size_t i);
  void notify_pause_changed();

  // ---- control lines, message records, the chat log ----
  bool _accept(const ChatFrame& m, PollChanges& changes);
  bool _meta(const std::string& text, PollChanges& changes);
  bool _is_me(const std::string& sender) const;
  void _log(const Msg& msg) noexcept;

  // ---- hold and pause rules ----
  bool should_translate(const Msg& m) const;
  std::optional<MsgState> _hold_state(const Msg& m);
  void _translate_later();
  void _release(const std::vector<MsgPtr>& held);
  // Puts the "in" job of m on jobs, with its context.
  void _queue_in(const Msg& m);

  AppOptions options_;
  const bool demo_;
  std::shared_ptr<Platform> platform_;
  std::shared_ptr<Clock> clock_;
  std::unique_ptr<ErrorLog> error_log_;
  Scheduler after_;
  PipelineHooks hooks_;
  std::shared_ptr<PipelineShared> shared_;
  std::shared_ptr<Queue<ChatFrame>> incoming_ = std::make_shared<Queue<ChatFrame>>();
  std::unique_ptr<CaptureThread> capture_;
  std::function<std::optional<double>()> last_ok_source_;  // tests script last_ok with it

  // Of these only s_ reaches the file, and only through save_settings().
  Settings s_;
  bool demo_translator_ = false;  // "demo" was put in for "none" and is never saved
  std::optional<std::pair<Json, Json>> saved_look_;  // look and sel of the file while s_ previews others
  MsgList msgs_;
  std::string own_name_;
  std::map<long long, long long> unread_;
  TabKeys tab_keys_;
  long long received_ = 0;
  bool afk_ = false;
  std::vector<double> pub_times_;
  bool cap_paused_ = false;
};

}  // namespace qm
