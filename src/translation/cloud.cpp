#include "translation/cloud.h"

#include <map>

#include "base/pytext.h"
#include "translation/answer_cleanup.h"
#include "translation/service_http.h"

namespace qm {
namespace {

const std::map<std::string, std::string, std::less<>> CLOUD_ERRORS{
    {"refused", "tr_refused"},
    {"rate_limited", "tr_cloud_busy"},
    {"provider_busy", "tr_cloud_busy"},
};

// A code with a line break inside is refused before sending like any failure to connect; the
// address is a setting.
constexpr ExchangeWording WORDING{
    .conn = "tr_cloud_conn", .plain_bad_address = true, .empty_answer_is_object = true};

// The error answer's word through CLOUD_ERRORS, else its detail, else the word (the status code
// when it has none).
TranslatorError relay_error(const Json& error, long status, std::string_view code) {
  std::string word = py_truthy_text(error, "error");
  if (word.empty()) word = std::to_string(status);
  if (auto it = CLOUD_ERRORS.find(word); it != CLOUD_ERRORS.end()) return TranslatorError(it->second);
  std::string detail = py_truthy_text(error, "detail");
  return TranslatorError("tr_cloud_err", Json{{"e", mask_secret(detail.empty() ? word : detail, code)}});
}

// A text or a list (context, avoid) as it is, null when there is none.
template <class T>
Json opt_json(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

}  // namespace

CloudTranslator::CloudTranslator(const OptText& url, const OptText& code, std::string version)
    : url_(without_trailing_slashes(py_strip(url.value_or("")))),
      code_(py_upper(py_strip(code.value_or("")))),
      version_(std::move(version)) {}

std::shared_ptr<const Json> CloudTranslator::quota() const {
  std::lock_guard lock(quota_mutex_);
  return quota_;
}

void CloudTranslator::set_quota(const Json& answer) {
  const Json* q = json_member(answer, "quota");
  if (!q || !q->is_object()) return;
  auto record = std::make_shared<const Json>(*q);  // built before the lock: readers never wait long
  std::lock_guard lock(quota_mutex_);
  quota_ = std::move(record);
}

Json CloudTranslator::_req(const std::string& method, const std::string& path,
                           const std::optional<Json>& body, double timeout) {
  if (code_.empty()) throw TranslatorError("tr_cloud_nocode");
  const HttpRequest request = json_request(method, url_ + path,
                                           {{"Content-Type", "application/json"},
                                            {"X-App-Version", version_},
                                            {"Authorization", "Bearer " + code_}},
                                           body, timeout);
  Json answer = service_exchange(request, WORDING, [this](const HttpResponse& response) {
    Json error = json_body(response.body).value_or(Json::object());
    set_quota(error);  // error answers carry the status record too
    return relay_error(error, response.status, code_);
  });
  // A body of another shape carries nothing the operations read.
  if (!answer.is_object()) answer = Json::object();
  set_quota(answer);
  return answer;
}

TranslateInResult CloudTranslator::translate_in(const std::string& text, const std::string& my,
                                                const OptContext& context) {
  Json body = Json::object();
  body["op"] = "in";
  body["text"] = text;
  body["my"] = my;
  body["context"] = opt_json(context);
  const Json answer = _req("POST", "/v1/translate", body);

  const std::string translation = py_strip(py_truthy_text(answer, "translation"));
  OptText lang;
  if (const Json* l = json_member(answer, "lang"); l && !l->is_null())
    lang = text_or_str(*l);
  if ((lang && *lang == my) || translation.empty() || translation == py_strip(text))
    return {std::nullopt, lang};
  return {translation, lang};
}

std::string CloudTranslator::translate_reply(const std::string& text, const OptText& lang,
                                             const OptText& sample, const std::string& my,
                                             const OptContext& context) {
  Json body = Json::object();
  body["op"] = "reply";
  body["text"] = text;
  body["lang"] = opt_json(lang);
  body["sample"] = opt_json(sample);
  body["my"] = my;
  body["context"] = opt_json(context);
  const Json answer = _req("POST", "/v1/translate", body);
  const std::string out = py_strip(clean_text(py_truthy_text(answer, "text")));
  // An empty reply would send a bare chat command as if it were the translation.
  if (out.empty()) throw TranslatorError("tr_cloud_err", Json{{"e", "empty"}});
  return out;
}

std::vector<Suggestion> CloudTranslator::suggest(const std::string& text, const OptText& lang,
                                                 const std::string& my, const OptContext& context,
                                                 const OptList& avoid, const OptText& tone) {
  Json body = Json::object();
  body["op"] = "suggest";
  body["text"] = text;
  body["lang"] = opt_json(lang);
  body["my"] = my;
  body["context"] = opt_json(context);
  body["avoid"] = opt_json(avoid);
  body["tone"] = opt_json(tone);
  const Json answer = _req("POST", "/v1/translate", body);

  std::vector<Suggestion> out;
  const Json* options = json_member(answer, "options");
  if (!options || !options->is_array()) return out;
  for (std::size_t i = 0; i < options->size() && i < 3; ++i) {
    const Json& option = (*options)[i];
    if (!option.is_object()) continue;
    std::string reply = py_truthy_text(option, "reply");
    if (reply.empty()) continue;
    out.push_back({std::move(reply), py_truthy_text(option, "mine")});
  }
  return out;
}

TranslatorStatus CloudTranslator::check() {
  if (code_.empty()) return {"tr_cloud_nocode", Json::object()};
  return {"tr_ready", Json::object()};
}

std::shared_ptr<const Json> relay_quota(const Translator& translator) {
  const auto* relay = dynamic_cast<const CloudTranslator*>(&translator);
  return relay ? relay->quota() : nullptr;
}

}  // namespace qm
