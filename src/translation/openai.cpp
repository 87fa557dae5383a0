#include "translation/openai.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "base/pytext.h"
#include "translation/answer_cleanup.h"
#include "translation/service_http.h"

namespace qm {
namespace {

constexpr ServiceErrorKeys ERROR_KEYS{"tr_oa_badkey", "tr_oa_credit", "tr_oa_forbidden", "tr_oa_busy",
                                      "tr_oa_http"};
// A key with a line break inside is refused before anything is sent; the address is a setting.
constexpr ExchangeWording WORDING{
    .conn = "tr_oa_conn", .refused_header = "tr_oa_badkey", .plain_bad_address = true};

double uniform_jitter() {
  thread_local std::mt19937 engine{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, OpenAITranslator::MAX_JITTER)(engine);
}

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// Seconds from Retry-After; none when absent, empty or no number (an HTTP date, say).
Json retry_after(const std::string& header) {
  const std::optional<double> seconds = py_float(py_strip(header));
  if (!seconds || !std::isfinite(*seconds)) return nullptr;
  return *seconds;
}

}  // namespace

OpenAITranslator::OpenAITranslator(const OptText& api_key, const OptText& model, const OptText& url,
                                   std::shared_ptr<Clock> clock, RetryJitter jitter)
    : OllamaTranslator(FieldsAsGiven{}, model && !model->empty() ? *model : OPENAI_MODEL,
                       without_trailing_slashes(py_strip(url && !url->empty() ? *url : API))),
      key_(py_strip(api_key.value_or(""))),
      clock_(clock ? std::move(clock) : system_clock()),
      jitter_(jitter ? std::move(jitter) : RetryJitter(uniform_jitter)) {
  effort_ = contains(url_, API_HOST);
  limit_param_ = effort_ ? "max_completion_tokens" : "max_tokens";
}

bool OpenAITranslator::effort() const {
  std::lock_guard lock(repair_mutex_);
  return effort_;
}

std::optional<std::string> OpenAITranslator::limit_param() const {
  std::lock_guard lock(repair_mutex_);
  return limit_param_;
}

Json OpenAITranslator::_request_once(const std::string& path, const std::optional<Json>& body,
                                     double timeout) const {
  const HttpRequest request = json_request(body ? "POST" : "GET", url_ + path,
                                           {{"Authorization", "Bearer " + key_}, {"Content-Type", "application/json"}},
                                           body, timeout);
  return service_exchange(request, WORDING, [this](const HttpResponse& response) {
    const long code = response.status;
    const Json wait = retry_after(response.header("retry-after"));
    const std::string detail = error_message(response.body, key_, ErrorMessageAt::ErrorObjectOrText);
    const std::string low = py_lower(detail);
    const bool credit = code == 429 && (contains(low, "quota") || contains(low, "billing") || contains(low, "credit"));
    const bool busy = code == 429 || code == 500 || code == 502 || code == 503;
    return status_error(code, detail, ERROR_KEYS, credit, busy, Json{{"retry_after", wait}});
  });
}

Json OpenAITranslator::_request(const std::string& path, const std::optional<Json>& body,
                                double timeout) const {
  const double deadline = clock_->monotonic() + RETRY_BUDGET;
  for (int attempt = 0;; ++attempt) {
    try {
      return _request_once(path, body, timeout);
    } catch (const TranslatorError& e) {
      if (e.key != "tr_oa_busy" || attempt + 1 >= RETRY_TRIES) throw;
      double wait = std::min(4.0, 0.6 * std::pow(2.0, attempt));
      if (const Json* asked = json_member(e.kw, "retry_after"); asked && asked->is_number()) {
        const double seconds = asked->get<double>();
        if (seconds >= 0.0 && seconds <= 8.0) wait = seconds;
      }
      wait += std::clamp(jitter_(), 0.0, MAX_JITTER);
      if (clock_->monotonic() + wait > deadline) throw;
      clock_->sleep(wait);
    }
  }
}

Json OpenAITranslator::_chat(const std::string& system, const std::string& user, bool as_json,
                             std::optional<double> timeout, int max_out) {
  if (key_.empty()) throw TranslatorError("tr_oa_nokey");
  bool effort;
  std::optional<std::string> limit;
  {
    std::lock_guard lock(repair_mutex_);
    effort = effort_;
    limit = limit_param_;
  }

  Json body = Json::object();
  body["model"] = model_;
  body["messages"] = Json::array({Json{{"role", "system"}, {"content", system}},
                                  Json{{"role", "user"}, {"content", user}}});
  if (as_json) body["response_format"] = Json{{"type", "json_object"}};
  if (effort) body["reasoning_effort"] = "low";
  if (limit) body[*limit] = max_out;

  std::optional<Json> answer;
  for (int send = 0; send < 3 && !answer; ++send) {
    try {
      answer = _request("/chat/completions", body, timeout.value_or(CHAT_TIMEOUT));
    } catch (const TranslatorError& e) {
      const Json* code = json_member(e.kw, "code");
      if (e.key != "tr_oa_http" || !code || *code != 400) throw;
      const Json* detail_value = json_member(e.kw, "detail");
      const std::string detail = py_lower(detail_value ? text_or_str(*detail_value) : "");
      std::lock_guard lock(repair_mutex_);
      if (effort_ && contains(detail, "reasoning")) {
        effort_ = false;
        body.erase("reasoning_effort");
      } else if (limit_param_ && contains(detail, *limit_param_)) {
        body.erase(*limit_param_);
        const bool unsupported = contains(detail, "unsupported") || contains(detail, "not supported");
        if (unsupported && *limit_param_ == "max_completion_tokens") limit_param_ = "max_tokens";
        else limit_param_.reset();
        if (limit_param_) body[*limit_param_] = max_out;
      } else {
        throw;
      }
    }
  }
  if (!answer) throw TranslatorError("tr_oa_http", Json{{"code", 400}, {"detail", "request rejected"}});

  std::string content;
  Json first = Json::object();
  if (const Json* choices = json_member(*answer, "choices"); choices && choices->is_array() && !choices->empty())
    first = (*choices)[0];
  if (const Json* message = json_member(first, "message"))
    content = json_text_member(*message, "content").value_or("");
  return chat_answer(strip_think(content), as_json);
}

TranslatorStatus OpenAITranslator::check() {
  if (key_.empty()) return {"tr_oa_nokey", Json::object()};
  return probe_status([this] { _request("/models", std::nullopt, CHECK_TIMEOUT); });
}

}  // namespace qm
