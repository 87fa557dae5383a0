// OpenAI's chat completions, and the services that copy them (llama.cpp's server, vLLM, LM Studio,
// OpenRouter). Copies differ in what they accept, so a request member one rejects is dropped or
// renamed for the rest of this object's life; busy answers are retried a few times.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/json.h"
#include "translation/ollama.h"

namespace qm {

inline constexpr char OPENAI_MODEL[] = "gpt-6-luna";

// The random part added to every wait before a retry, in seconds, 0 to 0.4.
using RetryJitter = std::function<double()>;

class OpenAITranslator : public OllamaTranslator {
 public:
  static constexpr char API[] = "https://api.openai.com/v1";
  static constexpr char API_HOST[] = "api.openai.com";
  static constexpr int RETRY_TRIES = 3;
  static constexpr double RETRY_BUDGET = 10.0;
  static constexpr double MAX_JITTER = 0.4;
  static constexpr double CHAT_TIMEOUT = 30.0;
  static constexpr double CHECK_TIMEOUT = 8.0;

  // The key loses surrounding white space; none or an empty model means OPENAI_MODEL; none or an
  // empty url means API. clock and jitter time the busy retries (defaults: the system clock and
  // a uniform draw).
  explicit OpenAITranslator(const OptText& api_key, const OptText& model = std::string(OPENAI_MODEL),
                            const OptText& url = std::nullopt, std::shared_ptr<Clock> clock = nullptr,
                            RetryJitter jitter = nullptr);

  // _request_once, tried again after a busy answer: at most RETRY_TRIES tries, and no wait that
  // ends more than RETRY_BUDGET after the first try began; then the busy error goes to the caller.
  Json _request(const std::string& path, const std::optional<Json>& body = std::nullopt,
                double timeout = CHAT_TIMEOUT) const;
  // One exchange with url + path: POST with a body, GET without. Returns the answer's JSON.
  Json _request_once(const std::string& path, const std::optional<Json>& body = std::nullopt,
                     double timeout = CHAT_TIMEOUT) const;
  Json _chat(const std::string& system, const std::string& user, bool as_json = false,
             std::optional<double> timeout = std::nullopt, int max_out = 800) override;
  TranslatorStatus check() override;

  // The self-repair state: low reasoning effort asked for; the member carrying the output limit.
  bool effort() const;
  std::optional<std::string> limit_param() const;

 private:
  std::string key_;  // never put into a text that leaves this object
  std::shared_ptr<Clock> clock_;
  RetryJitter jitter_;

  // Only _chat changes these; the lock keeps a second caller from reading them half-changed.
  mutable std::mutex repair_mutex_;
  bool effort_ = false;
  std::optional<std::string> limit_param_;
};

}  // namespace qm
