#include "translation/service_http.h"

#include <utility>

#include "base/utf8.h"

namespace qm {

std::optional<Json> json_body(std::string_view body) {
  if (!utf8_valid(body)) return std::nullopt;
  return json_load(body);
}

std::string mask_secret(std::string text, std::string_view secret) {
  if (secret.empty()) return text;
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
    text.replace(at, secret.size(), "***");
  return text;
}

std::string error_body_text(std::string_view body, std::string_view secret) {
  return mask_secret(utf8_sanitize(body), secret);
}

std::string without_trailing_slashes(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

HttpRequest json_request(std::string method, std::string url,
                         std::vector<std::pair<std::string, std::string>> headers,
                         const std::optional<Json>& body, double timeout) {
  HttpRequest request;
  request.method = std::move(method);
  request.url = std::move(url);
  request.headers = std::move(headers);
  if (body) request.body = json_dump(*body);
  request.timeout = timeout;
  return request;
}

Json service_exchange(const HttpRequest& request, const ExchangeWording& wording,
                      const ErrorStatusWording& error_status) {
  HttpResponse response;
  try {
    response = http_exchange(request);
  } catch (const HttpError& e) {
    if (e.kind() == HttpFailure::BadUrl && wording.plain_bad_address) throw;
    if (e.kind() == HttpFailure::BadHeader && wording.refused_header) throw TranslatorError(wording.refused_header);
    throw TranslatorError(wording.conn, Json{{"e", e.word()}});
  }

  if (!success_status(response.status)) throw error_status(response);
  if (response.body.empty() && wording.empty_answer_is_object) return Json::object();
  std::optional<Json> answer = json_body(response.body);
  if (!answer) throw TranslatorError(wording.conn, Json{{"e", "JSON"}});
  return std::move(*answer);
}

std::string error_message(std::string_view body, std::string_view secret, ErrorMessageAt at) {
  const std::string text = error_body_text(body, secret);
  std::string message = text;
  if (std::optional<Json> parsed = json_load(text)) {
    if (const Json* error = json_member(*parsed, "error")) {
      if (error->is_string() && at == ErrorMessageAt::ErrorObjectOrText) message = error->get<std::string>();
      else if (auto inner = json_text_member(*error, "message")) message = *inner;
    }
  }
  return mask_secret(std::move(message), secret);
}

TranslatorError status_error(long code, const std::string& detail, const ServiceErrorKeys& keys,
                             bool out_of_credit, bool busy, Json busy_kw) {
  if (code == 401) return TranslatorError(keys.bad_key);
  if (out_of_credit) return TranslatorError(keys.credit);
  if (code == 403) return TranslatorError(keys.forbidden);
  if (busy) return TranslatorError(keys.busy, std::move(busy_kw));
  return TranslatorError(keys.http, Json{{"code", code}, {"detail", utf8_cut(detail, 200)}});
}

TranslatorStatus probe_status(const std::function<void()>& probe) {
  try {
    probe();
    return {"tr_ready", Json::object()};
  } catch (const TranslatorError& e) {
    return e.status();
  }
}

}  // namespace qm
