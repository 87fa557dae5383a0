#include "translation/ollama.h"

#include "base/utf8.h"
#include "translation/answer_cleanup.h"
#include "translation/http_client.h"
#include "translation/service_http.h"

namespace qm {
namespace {

// Every failure without an answer, a malformed address too, reads as an unreachable server.
constexpr ExchangeWording WORDING{.conn = "tr_err_conn"};

}  // namespace

OllamaTranslator::OllamaTranslator(std::string model, std::string url)
    : model_(std::move(model)), url_(without_trailing_slashes(std::move(url))) {}

Json OllamaTranslator::_chat(const std::string& system, const std::string& user, bool as_json,
                             std::optional<double> timeout, int max_out) {
  Json body = Json::object();
  body["model"] = model_;
  body["stream"] = false;
  body["keep_alive"] = "30m";
  body["options"] = Json{{"temperature", as_json ? 0.3 : 0.2}, {"num_predict", max_out}};
  body["messages"] = Json::array({Json{{"role", "system"}, {"content", system}},
                                  Json{{"role", "user"}, {"content", user}}});
  if (as_json) body["format"] = "json";

  HttpRequest request = json_request("POST", url_ + "/api/chat", {{"Content-Type", "application/json"}}, body,
                                     timeout.value_or(CHAT_TIMEOUT));
  request.follow_redirects = true;  // nothing secret goes to a local model server
  const Json answer = service_exchange(request, WORDING, [](const HttpResponse& response) {
    return TranslatorError("tr_err_http", Json{{"code", response.status},
                                               {"detail", utf8_cut(utf8_sanitize(response.body), 200)}});
  });

  // A reply of another shape carries no usable content: the operations then see an empty answer.
  std::string content;
  if (const Json* message = json_member(answer, "message"))
    content = json_text_member(*message, "content").value_or("");
  return chat_answer(strip_think(content), as_json);
}

TranslatorStatus OllamaTranslator::check() {
  const TranslatorStatus not_running{"tr_no_ollama", Json::object()};
  std::vector<std::string> names;
  try {
    HttpRequest request;
    request.url = url_ + "/api/tags";
    request.timeout = CHECK_TIMEOUT;
    request.follow_redirects = true;
    HttpResponse response = http_exchange(request);
    if (!success_status(response.status)) return not_running;
    std::optional<Json> tags = json_body(response.body);
    if (!tags || !tags->is_object()) return not_running;
    if (const Json* models = json_member(*tags, "models")) {
      if (!models->is_array()) return not_running;
      for (const Json& m : *models) {
        if (!m.is_object()) return not_running;
        names.push_back(json_text_member(m, "name").value_or(""));
      }
    }
  } catch (const HttpError&) {
    return not_running;
  }

  // Cloud models run on the server's provider and are never listed as installed.
  if (py_lower(model_).find("cloud") != std::string::npos) return {"tr_ready", Json::object()};
  for (const std::string& name : names)
    if (name == model_ || name.substr(0, name.find(':')) == model_) return {"tr_ready", Json::object()};
  return {"tr_no_model", Json{{"m", model_}}};
}

}  // namespace qm
