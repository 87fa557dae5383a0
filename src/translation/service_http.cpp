#include "translation/service_http.h"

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

std::optional<std::string> json_text_member(const Json& obj, std::string_view key) {
  const Json* v = json_member(obj, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

}  // namespace qm
