// Start-up of the application object, its shared state and its timers.
#include "app/app.h"

#include "settings/error_log.h"
#include "settings/secret.h"

namespace qm {

AppOptions AppOptions::from_start(const StartOptions& start, TranslatorFactory factory) {
  AppOptions o;
  o.demo = start.demo;
  o.ollama = start.ollama;
  o.paths = start.paths;
  o.platform = start.platform;
  o.translator_factory = std::move(factory);
  return o;
}

namespace {

std::shared_ptr<Clock> or_system(std::shared_ptr<Clock> c) { return c ? std::move(c) : system_clock(); }

}  // namespace

App::App(AppOptions opts)
    : options(std::move(opts)),
      demo(options.demo),
      platform(options.platform),
      clock(or_system(options.clock)),
      shared(std::make_shared<PipelineShared>()),
      jobs(shared->jobs),
      results(shared->results) {
  if (!platform) throw std::invalid_argument("the application needs a platform");
  if (!options.capture_clock) options.capture_clock = system_clock();

  // Settings, text object and back-end.
  s = load_settings(options.paths.settings_path, *platform);
  if (demo) _demo_translator = use_demo_translator(s);
  set_T(make_tr(setting_str(s, "ui_lang")));
  _publish_my();
  set_translator(_make_translator());

  // State (the defaults above), then the window. _wheel_ok asks the system once.
  _wheel_ok = wheel_hover_enabled();
  load_bundled_fonts();
  set_app_id(*platform);
  TkOptions tk_options;
  tk_options.error_sink = [this](const std::string& trace) { _log_error(trace); };
  root = std::make_unique<Tk>(std::move(tk_options));
  set_window_icon(".");
  _resolve_font();
  _backs.clear();

  root->call({"wm", "title", ".", APP_TITLE});
  root->call({".", "configure", "-bg", BG});
  root->call({"wm", "attributes", ".", "-topmost", true});
  root->call({"wm", "attributes", ".", "-alpha", 1.0});
  root->call({"wm", "minsize", ".", 300, 180});
  if (!setting_bool(s, "frame")) {
    root->call({"wm", "overrideredirect", ".", true});
  } else {
    after(50, [this] { dark_title_bar("."); }, "dark_title_bar");
  }
  _place_window();
  build_all();

  // Background threads, the input, then the timers.
  if (options.start_threads) start_pipeline_threads(shared, options.status_period);
  if (demo)
    _start_demo();
  else
    _start_capture();
  _poll_job = after(POLL_MS, [this] { _poll(); }, "_poll");
  after(1000, [this] { _status_tick(); }, "_status_tick");
  if (!demo) _check_update();

  after(400, [this] { _set_noactivate(setting_bool(s, "no_focus")); }, "_set_noactivate");
  root->bind(".", "<FocusOut>", [this] { after(200, [this] { _refocus_check(); }, "_refocus_check"); }, {}, true);
  if (setting_bool(s, "exclude_capture")) after(300, [this] { _exclude_from_capture(); }, "_exclude_from_capture");
}

App::~App() {
  stop_pipeline_threads(*shared);
  if (capture) capture->stop();
  if (options.timers) options.timers->clear();
  // Tk goes first: its callbacks refer to this object.
  root.reset();
}

void App::run() { root->mainloop(); }

std::string App::my() const {
  if (std::optional<std::string> m = setting_opt_str(s, "my_lang"); m && !m->empty()) return *m;
  return setting_str(s, "ui_lang");
}

void App::_publish_my() {
  std::string m = my();
  if (shared->my.load() != m) shared->my.store(std::move(m));
}

TranslatorPtr App::_make_translator() const {
  // The keys in clear text exist only in this copy, which the back-end keeps; App.s never holds
  // them, so no save can write them.
  Settings copy = s;
  copy["claude_key"] = unprotect(*platform, setting_str(s, "claude_key_enc", ""));
  copy["openai_key"] = unprotect(*platform, setting_str(s, "openai_key_enc", ""));
  copy["cloud_code"] = unprotect(*platform, setting_str(s, "cloud_code_enc", ""));
  copy["app_version"] = VERSION;
  if (!options.translator_factory) return std::make_shared<NoTranslator>();
  TranslatorPtr t = options.translator_factory(copy);
  return t ? t : std::make_shared<NoTranslator>();
}

void App::_start_capture() {
  const long long monitor = setting_int(s, "monitor");
  capture = std::make_unique<CaptureThread>(incoming, platform, static_cast<int>(monitor), 40.0,
                                            options.capture_clock);
  capture->start();
}

void App::save_settings() {
  qm::save_settings(s, options.paths.settings_path, SaveOptions{_demo_translator});
}

AppTimer App::after(int ms, std::function<void()> fn, const std::string& where) {
  if (options.timers) {
    auto guarded = [this, fn = std::move(fn), where] {
      try {
        fn();
      } catch (...) {
        _log_error(exception_trace(where, std::current_exception()));
      }
    };
    return AppTimer(options.timers, options.timers->add(clock->monotonic() + ms / 1000.0, std::move(guarded)));
  }
  return AppTimer(root->after(ms, std::move(fn), where));
}

void App::_log_error() noexcept {
  try {
    _log_error(exception_trace("App", std::current_exception()));
  } catch (...) {
  }
}

void App::_log_error(const std::string& trace) noexcept {
  append_error_log(options.paths.err_path, trace, clock.get());
}

}  // namespace qm
