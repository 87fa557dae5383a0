// The chat pipeline: from chat frames (the capture thread's, or the demo feed's) to message records
// with their translations. It owns the settings record, the UI text object, the active back-end,
// the message list, the three queues and the two background threads, and applies the addon's
// control lines and the hold and pause rules. It draws nothing: each poll returns what changed,
// and the window's parts take it from there.
//
// Only the GUI thread uses a ChatPipeline. The background threads share only PipelineShared and
// the queues, which they own through shared_ptr, so they may still be busy when it is gone.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/context.h"
#include "app/records.h"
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
    game_line,     // text: the chat the game's input line has open ("off": none)
    tr_request,    // a reply typed in the game: sender names the chat, text is the reply
    whisper_in,    // msg: an incoming whisper, which may become the reply target
    translated,    // msg: its translation (or error) arrived
    suggested,     // msg: its reply suggestions (or error) arrived
    reply_done,    // a reply translation: ident (the request's), text, ok, from_game
  };
  PipelineEvent(Kind kind, MsgPtr msg = nullptr) : kind(kind), msg(std::move(msg)) {}

  Kind kind;
  MsgPtr msg;
  std::string sender;
  std::string text;
  long long ident = 0;
  bool ok = false;
  bool from_game = false;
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
};

class ChatPipeline {
 public:
  // Loads the settings, makes the text object and the back-end; starts nothing yet.
  ChatPipeline(AppOptions options, Scheduler after);
  ~ChatPipeline();
  ChatPipeline(const ChatPipeline&) = delete;
  ChatPipeline& operator=(const ChatPipeline&) = delete;

  void set_hooks(PipelineHooks hooks) { hooks_ = std::move(hooks); }
  // The background threads, then the capture thread or, in demo mode, the demo feed.
  void start();

  // ---- shared state ----
  const AppOptions& options() const { return options_; }
  bool demo() const { return demo_; }
  Platform& platform() const { return *platform_; }
  const std::shared_ptr<Platform>& platform_ptr() const { return platform_; }
  Clock& clock() const { return *clock_; }
  // The user's own language: my_lang when set and not empty, else ui_lang.
  std::string my() const;
  TranslatorPtr _make_translator() const;
  TranslatorPtr translator() const { return shared_->translator.load(); }
  void set_translator(TranslatorPtr t) { shared_->translator.store(std::move(t)); }
  TrPtr T() const { return shared_->T.load(); }
  void set_T(TrPtr tr) { shared_->T.store(std::move(tr)); }
  // The UI text of key in the current interface language.
  std::string t(std::string_view key, const TrValues& values = {}) const { return (*T())(key, values); }
  TranslatorStatus translator_status() const { return shared_->translator_status.load(); }
  void set_translator_status(TranslatorStatus st) { shared_->translator_status.store(std::move(st)); }
  // Makes t the active back-end, its status "tr_check" until its first check answers.
  void install_translator(TranslatorPtr t) { qm::install_translator(*shared_, std::move(t)); }
  // One readiness check of the back-end now, on its own thread. A failure leaves the status alone,
  // and an answer that comes after the back-end was replaced again is dropped.
  void check_translator_soon();
  // Makes my() visible to the worker; the poll and applying settings call it.
  void _publish_my();
  // Writes s whole; in demo mode the stored translator stays what it was, and while a look preview
  // is shown the file keeps the look of the last save.
  void save_settings();
  // The back-end the settings file holds: "none" where demo mode runs the demo one in its place.
  std::string stored_translator() const { return demo_translator_ ? std::string("none") : setting_str(s, "translator"); }
  // Every key of update replaces the one in s (whole values). In demo mode an unset back-end stays
  // the demo one, as at start, and is saved as "none". An update that carries the look ends a
  // look preview: that look is the one to save.
  void merge_settings(const Json& update);

  // ---- the look preview of a settings window ----
  // s holds a previewed look from now on; the file keeps the look s held before the first preview.
  void begin_look_preview();
  // Puts the look of the last save back into s; false when no preview was shown.
  bool restore_saved_look();
  bool look_previewed() const { return saved_look_.has_value(); }
  Queue<ChatFrame>& incoming() { return *incoming_; }
  Queue<TranslationJob>& jobs() { return *shared_->jobs; }
  Queue<TranslationResult>& results() { return *shared_->results; }
  std::shared_ptr<PipelineShared> shared() const { return shared_; }

  // ---- the capture thread ----
  void _start_capture();
  void stop_capture();
  CaptureThread* capture() const { return capture_.get(); }
  // The capture thread's time of its last decoded frame, nullopt without one.
  std::optional<double> last_ok() const;
  // Tests put a scripted source of last_ok in place of the capture thread.
  void set_last_ok_source(std::function<std::optional<double>()> source) { last_ok_source_ = std::move(source); }

  // ---- queue poll and result intake ----
  PollChanges poll_once();
  // Appends the failure being handled to errors.log; never fails.
  void _log_error() noexcept;
  // Appends an entry with a ready trace; never fails.
  void _log_error(const std::string& trace) noexcept;
  // Writes how often the entries that kept coming back came, once they have stopped.
  void flush_error_repeats() noexcept;
  std::string _err_text(std::exception_ptr error) const { return err_text(error, *T()); }
  MsgPtr _find_msg(long long id) const;

  // ---- control lines, message records, the chat log ----
  bool _accept(const ChatFrame& m, PollChanges& changes);
  bool _meta(const std::string& text, PollChanges& changes);
  bool _is_me(const std::string& sender) const;
  void _log(const Msg& msg) noexcept;

  // ---- hold and pause rules ----
  static std::string tr_key(const Msg& m);
  bool tab_shows(const Msg& m, std::optional<long long> index = std::nullopt) const;
  bool should_translate(const Msg& m) const;
  bool _always(const Msg& m) const;
  std::optional<MsgState> _hold_state(const Msg& m);
  bool _pub_pause(const Msg& m);
  void resume_public();
  void _translate_later();
  void _release(const std::vector<MsgPtr>& held);
  // True when m was sent for translation.
  bool translate_now(const MsgPtr& m);
  // Puts the "in" job of m on jobs, with its context.
  void _queue_in(const Msg& m);

  // ---- conversation context ----
  OptContext context_for(const Msg* m, bool for_reply = false, bool include_self = false) const {
    return qm::context_for(msgs, s, m, for_reply, include_self);
  }

  // ---- labels and colours ----
  std::string type_color(int code, std::optional<long long> chan_index = std::nullopt) const;
  std::string tab_title(const Json& tab) const;
  std::string chan_label(const Msg& m) const;

  static constexpr std::size_t MAX_MSGS = 500;

  // The state the Parts name as the application's own: the settings record, the messages
  // (newest last, at most MAX_MSGS), the player's name, unread lines per tab index, frames
  // received, the away status and the public-chat pause.
  Settings s;
  MsgList msgs;
  std::string own_name;
  std::map<long long, long long> unread;
  long long received = 0;
  bool afk = false;
  std::vector<double> pub_times;
  bool cap_paused = false;

 private:
  void _start_demo();
  void _demo_feed(std::shared_ptr<const std::vector<DemoLine>> lines, std::size_t i);
  void notify_pause_changed();

  AppOptions options_;
  const bool demo_;
  std::shared_ptr<Platform> platform_;
  std::shared_ptr<Clock> clock_;
  std::unique_ptr<ErrorLog> error_log_;
  Scheduler after_;
  PipelineHooks hooks_;
  bool demo_translator_ = false;  // "demo" was put in for "none" and is never saved
  std::optional<std::pair<Json, Json>> saved_look_;  // look and sel of the file while s previews others
  std::shared_ptr<PipelineShared> shared_;
  std::shared_ptr<Queue<ChatFrame>> incoming_ = std::make_shared<Queue<ChatFrame>>();
  std::unique_ptr<CaptureThread> capture_;
  std::function<std::optional<double>()> last_ok_source_;
};

}  // namespace qm
