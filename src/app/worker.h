// Every back-end call may wait seconds on the network, so none runs on the GUI thread: a worker
// takes translation jobs one at a time, and a status thread asks the back-end now and then whether
// it is ready.
//
// The threads own what they use through shared_ptr, never the application object, so a call still
// under way when the program quits touches nothing that is gone.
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

// Asks the active back-end whether it is ready and stores the answer as the status; quiet keeps
// a failure out of it. A slow answer from a back-end that was replaced meanwhile is dropped, or it
// would speak for its successor.
void check_translator(PipelineShared& shared, bool quiet = false);

// The status thread's body: a check, then wait(seconds) before the next; ends when wait returns
// false.
void status_loop(std::shared_ptr<PipelineShared> shared, const std::function<bool(double)>& wait,
                 double period = 10.0);

// Detached: they must not hold the program open at quit while a call waits on the network.
void start_pipeline_threads(const std::shared_ptr<PipelineShared>& shared, double status_period);

// Wakes the threads and lets them end; they touch nothing but `shared` meanwhile.
void stop_pipeline_threads(PipelineShared& shared);

}  // namespace qm
