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

void throw_status_error(long code, const std::string& detail, const ServiceErrorKeys& keys,
                        bool out_of_credit, bool busy, Json busy_kw) {
  if (code == 401) throw TranslatorError(keys.bad_key);
  if (out_of_credit) throw TranslatorError(keys.credit);
  if (code == 403) throw TranslatorError(keys.forbidden);
  if (busy) throw TranslatorError(keys.busy, std::move(busy_kw));
  throw TranslatorError(keys.http, Json{{"code", code}, {"detail", utf8_cut(detail, 200)}});
}

}  // namespace qm
