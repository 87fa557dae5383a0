// Start-up of the chat pipeline, its shared state and the capture thread.
#include "app/chat_pipeline.h"

#include <thread>

#include "base/exception_trace.h"
#include "settings/error_log.h"
#include "settings/secret.h"
#include "settings/tables.h"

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

ChatPipeline::ChatPipeline(AppOptions opts, Scheduler after)
    : options_(std::move(opts)),
      demo_(options_.demo),
      platform_(options_.platform),
      clock_(or_system(options_.clock)),
      error_log_(std::make_unique<ErrorLog>(options_.paths.err_path, clock_)),
      after_(std::move(after)),
      shared_(std::make_shared<PipelineShared>()) {
  if (!platform_) throw std::invalid_argument("the application needs a platform");
  if (!options_.capture_clock) options_.capture_clock = system_clock();
  s_ = load_settings(options_.paths.settings_path, *platform_);
  if (demo_) demo_translator_ = use_demo_translator(s_);
  set_T(make_tr(setting_str(s_, "ui_lang")));
  _publish_my();
  shared_->translator.store(_make_translator());
}

ChatPipeline::~ChatPipeline() {
  stop_pipeline_threads(*shared_);
  stop_capture();
}

void ChatPipeline::start() {
  if (options_.start_threads) start_pipeline_threads(shared_, options_.status_period);
  if (demo_)
    _start_demo();
  else
    _start_capture();
}

std::string ChatPipeline::my() const {
  if (std::optional<std::string> m = setting_opt_str(s_, "my_lang"); m && !m->empty()) return *m;
  return setting_str(s_, "ui_lang");
}

void ChatPipeline::_publish_my() {
  std::string m = my();
  if (shared_->my.load() != m) shared_->my.store(std::move(m));
}

TranslatorPtr ChatPipeline::_make_translator() const {
  // Unprotected keys go into a copy that only the back-end keeps: were they in s_, the next save
  // would write them to disk in the clear.
  Settings copy = s_;
  copy["claude_key"] = unprotect(*platform_, setting_str(s_, "claude_key_enc", ""));
  copy["openai_key"] = unprotect(*platform_, setting_str(s_, "openai_key_enc", ""));
  copy["cloud_code"] = unprotect(*platform_, setting_str(s_, "cloud_code_enc", ""));
  copy["app_version"] = VERSION;
  if (!options_.translator_factory) return std::make_shared<NoTranslator>();
  TranslatorPtr t = options_.translator_factory(copy);
  return t ? t : std::make_shared<NoTranslator>();
}

void ChatPipeline::renew_translator() {
  qm::install_translator(*shared_, _make_translator());
  std::thread([shared = shared_] { check_translator(*shared, true); }).detach();
}

void ChatPipeline::_start_capture() {
  const long long monitor = setting_int(s_, "monitor");
  capture_ = std::make_unique<CaptureThread>(incoming_, platform_, static_cast<int>(monitor), 40.0,
                                             options_.capture_clock);
  capture_->start();
}

void ChatPipeline::stop_capture() {
  if (capture_) capture_->stop();
}

void ChatPipeline::restart_capture() {
  if (!capture_) return;
  capture_->stop();
  _start_capture();
}

std::optional<double> ChatPipeline::last_ok() const {
  if (last_ok_source_) return last_ok_source_();
  if (capture_) return capture_->last_ok();
  return std::nullopt;
}

void ChatPipeline::save_settings() {
  const SaveOptions options{demo_translator_};
  if (!saved_look_) {
    qm::save_settings(s_, options_.paths.settings_path, options);
    return;
  }
  Settings file = s_;
  file["look"] = saved_look_->first;
  file["sel"] = saved_look_->second;
  qm::save_settings(file, options_.paths.settings_path, options);
}

void ChatPipeline::notify_pause_changed() {
  if (hooks_.pause_changed) hooks_.pause_changed();
}

void ChatPipeline::_log_error() noexcept {
  try {
    _log_error(exception_trace("App", std::current_exception()));
  } catch (...) {
  }
}

void ChatPipeline::_log_error(const std::string& trace) noexcept { error_log_->append(trace); }

void ChatPipeline::flush_error_repeats() noexcept { error_log_->flush_repeats(); }

}  // namespace qm
