#include "app/worker.h"

#include <stdexcept>
#include <thread>

namespace qm {

std::string err_text(std::exception_ptr error, const Tr& T) noexcept {
  try {
    try {
      std::rethrow_exception(error);
    } catch (const TranslatorError& e) {
      try {
        return T.format(e.key, e.values());
      } catch (...) {
        // Unknown key or a placeholder without a value: the key still says what went wrong.
        return e.key.empty() ? std::string("?") : e.key;
      }
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "unknown error";
    }
  } catch (...) {
    return {};
  }
}

namespace {

TranslationResult carry_out(const TranslationJob& job, Translator& translator, const std::string& my) {
  TranslationResult r{job.kind, job.ident, std::string(), true};
  if (job.kind == JobKind::in) {
    r.value = translator.translate_in(job.text, my, job.context);
  } else if (job.kind == JobKind::suggest) {
    OptText lang;
    OptList avoid;
    OptText tone;
    if (const auto* triple = std::get_if<SuggestExtra>(&job.extra)) {
      lang = triple->lang;
      avoid = triple->avoid;
      tone = triple->tone;
    } else if (const auto* alone = std::get_if<OptText>(&job.extra)) {
      lang = *alone;
    } else if (!std::holds_alternative<std::monostate>(job.extra)) {
      throw std::invalid_argument("a suggestion job carries a language or (language, avoid, tone)");
    }
    r.value = translator.suggest(job.text, lang, my, job.context, avoid, tone);
  } else {
    const auto* pair = std::get_if<ReplyExtra>(&job.extra);
    if (!pair) throw std::invalid_argument("a reply job carries (language, sample)");
    r.value = translator.translate_reply(job.text, pair->lang, pair->sample, my, job.context);
  }
  return r;
}

}  // namespace

TranslationResult run_job(const TranslationJob& job, Translator& translator, const std::string& my,
                          const Tr& T) noexcept {
  try {
    return carry_out(job, translator, my);
  } catch (...) {
    TranslationResult r;
    r.ok = false;
    try {
      r.kind = job.kind;
      r.ident = job.ident;
    } catch (...) {
    }
    r.value = err_text(std::current_exception(), T);
    return r;
  }
}

void worker_loop(std::shared_ptr<PipelineShared> shared) {
  while (true) {
    TranslationJob job = shared->jobs->get();
    if (shared->stopping.is_set()) return;
    // Read once for this job: a back-end replaced meanwhile serves from the next job on.
    const TranslatorPtr translator = shared->translator.load();
    const std::string my = shared->my.load();
    const TrPtr T = shared->T.load();
    if (translator) {
      shared->results->put(run_job(job, *translator, my, *T));
    } else {
      shared->results->put({job.kind, job.ident, std::string("no translator"), false});
    }
  }
}

void install_translator(PipelineShared& shared, TranslatorPtr translator) {
  std::lock_guard lock(shared.backend_mutex);
  shared.translator.store(std::move(translator));
  shared.translator_status.store(TranslatorStatus{"tr_check", Json::object()});
}

void check_translator(PipelineShared& shared, bool quiet) {
  const TranslatorPtr translator = shared.translator.load();
  TranslatorStatus status;
  try {
    if (!translator) throw std::runtime_error("no translator");
    status = translator->check();
  } catch (...) {
    if (quiet) return;
    std::string text;
    try {
      std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
      text = e.what();
    } catch (...) {
      text = "unknown error";
    }
    status = TranslatorStatus::raw(text);
  }
  std::lock_guard lock(shared.backend_mutex);
  if (shared.translator.load() == translator) shared.translator_status.store(std::move(status));
}

void status_loop(std::shared_ptr<PipelineShared> shared, const std::function<bool(double)>& wait, double period) {
  while (!shared->stopping.is_set()) {
    check_translator(*shared);
    if (!wait(period)) return;
  }
}

void start_pipeline_threads(const std::shared_ptr<PipelineShared>& shared, double status_period) {
  std::thread(worker_loop, shared).detach();
  std::thread([shared, status_period] {
    status_loop(shared, [&shared](double s) { return !shared->stopping.wait_for(s); }, status_period);
  }).detach();
}

void stop_pipeline_threads(PipelineShared& shared) {
  shared.stopping.set();
  shared.jobs->put(TranslationJob{});  // wakes a worker waiting for a job
}

}  // namespace qm
