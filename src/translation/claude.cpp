#include "translation/claude.h"

#include "base/pytext.h"
#include "translation/answer_cleanup.h"
#include "translation/service_http.h"

namespace qm {
namespace {

const char JSON_ONLY[] = " Respond with the JSON object only, no other text.";
const char API_VERSION[] = "2023-06-01";  // the version of the API this back-end speaks

constexpr ServiceErrorKeys ERROR_KEYS{"tr_claude_badkey", "tr_claude_credit", "tr_claude_forbidden",
                                      "tr_claude_busy", "tr_claude_http"};
// A key with a line break inside is refused before anything is sent.
constexpr ExchangeWording WORDING{.conn = "tr_claude_conn", .refused_header = "tr_claude_badkey"};

}  // namespace

ClaudeTranslator::ClaudeTranslator(const OptText& api_key, const std::string& model, std::string base)
    : OllamaTranslator(FieldsAsGiven{}, model.empty() ? CLAUDE_MODEL : model, std::move(base)),
      key_(py_strip(api_key.value_or(""))) {}

Json ClaudeTranslator::_request(const std::string& path, const std::optional<Json>& body,
                                double timeout) const {
  const HttpRequest request = json_request(body ? "POST" : "GET", url_ + path,
                                           {{"x-api-key", key_},
                                            {"anthropic-version", API_VERSION},
                                            {"content-type", "application/json"}},
                                           body, timeout);
  return service_exchange(request, WORDING, [this](const HttpResponse& response) {
    const long code = response.status;
    const std::string detail = error_message(response.body, key_, ErrorMessageAt::ErrorObject);
    const bool credit = code == 400 && py_lower(detail).find("credit") != std::string::npos;
    return status_error(code, detail, ERROR_KEYS, credit, code == 429 || code == 529);
  });
}

Json ClaudeTranslator::_chat(const std::string& system, const std::string& user, bool as_json,
                             std::optional<double> timeout, int max_out) {
  if (key_.empty()) throw TranslatorError("tr_claude_nokey");
  Json body = Json::object();
  body["model"] = model_;
  body["max_tokens"] = max_out;
  body["temperature"] = as_json ? 0.3 : 0.2;
  body["system"] = as_json ? system + JSON_ONLY : system;
  body["messages"] = Json::array({Json{{"role", "user"}, {"content", user}}});

  const Json answer = _request("/messages", body, timeout.value_or(CHAT_TIMEOUT));
  std::string text;
  if (const Json* content = json_member(answer, "content"); content && content->is_array()) {
    for (const Json& block : *content)
      if (json_text_member(block, "type") == "text") text += json_text_member(block, "text").value_or("");
  }
  return chat_answer(py_strip(text), as_json);
}

TranslatorStatus ClaudeTranslator::check() {
  if (key_.empty()) return {"tr_claude_nokey", Json::object()};
  return probe_status([this] { _request("/models?limit=1", std::nullopt, CHECK_TIMEOUT); });
}

}  // namespace qm
