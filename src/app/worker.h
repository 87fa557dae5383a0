// The two background threads of the chat pipeline and what they share with the GUI thread: the
// translation worker (one job at a time from `jobs`, one result per job on `results`) and the
// status thread (the back-end's readiness, at once and then every 10 s).
//
// The threads own everything they use through shared_ptr, never the application object, so they
// may still be busy when the program quits.
#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "app/records.h"
#include "base/clock.h"
#include "base/locked.h"
#include "base/queue.h"
#include "settings/i18n.h"
#include "translation/translator.h"

namespace qm {

using TranslatorPtr = std::shared_ptr<Translator>;

// What the GUI thread and the background threads share.
struct PipelineShared {
  std::shared_ptr<Queue<TranslationJob>> jobs = std::make_shared<Queue<TranslationJob>>();
  std::shared_ptr<Queue<TranslationResult>> results = std::make_shared<Queue<TranslationResult>>();
  Locked<TranslatorPtr> translator;   // the active back-end
  TrHolder T{make_tr()};             // the UI text object
  Locked<std::string> my{"en"};       // the user's own language, as the GUI thread last published it
  Locked<TranslatorStatus> translator_status{TranslatorStatus{"tr_check", Json::object()}};
  Event stopping;                     // the application object is gone: end at the next chance
  // Held while the back-end is replaced together with its status, and while a check compares the
  // back-end it asked with the active one before it stores its answer.
  std::mutex backend_mutex;
};

// The text a failed job carries: a TranslatorError worded in T's language with its values, any
// other failure its message. An error that cannot be worded (unknown key, missing value) still
// gives a text: the key itself. Never throws.
std::string err_text(std::exception_ptr error, const Tr& T) noexcept;

// Carries out one job on the back-end and returns its result; every failure becomes an error
// result. Never throws.
TranslationResult run_job(const TranslationJob& job, Translator& translator, const std::string& my,
                          const Tr& T) noexcept;

// The worker's body: takes jobs until `stopping` is set (checked after each take).
void worker_loop(std::shared_ptr<PipelineShared> shared);

// Makes translator the active back-end, with the status "tr_check" until its first check answers.
void install_translator(PipelineShared& shared, TranslatorPtr translator);

// One readiness check of the back-end held now; a failure becomes (empty key, "raw" = message), or
// with quiet leaves the status alone. The answer is stored only while that back-end is still the
// active one: a slow answer of a replaced back-end never overwrites the status of its successor.
void check_translator(PipelineShared& shared, bool quiet = false);

// The status thread's body: a check, then wait(seconds) before the next; ends when wait returns
// false.
void status_loop(std::shared_ptr<PipelineShared> shared, const std::function<bool(double)>& wait,
                 double period = 10.0);

// Starts the two threads, detached: the worker first, then the status thread.
void start_pipeline_threads(const std::shared_ptr<PipelineShared>& shared, double status_period);

// Wakes the threads and lets them end; they touch nothing but `shared` meanwhile.
void stop_pipeline_threads(PipelineShared& shared);

}  // namespace qm
