// Pieces the HTTP back-ends share: reading answer bodies and error texts without ever letting a
// key or access code into a text that the user, a log or a status line may see.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "translation/translator.h"

namespace qm {

// A 2xx status. Redirects are not followed for requests with a key, so a 3xx counts as an error.
inline bool success_status(long status) { return status >= 200 && status < 300; }

// The answer body as JSON; none when it is not valid UTF-8 or not JSON.
std::optional<Json> json_body(std::string_view body);

// text with every occurrence of secret replaced by "***" (nothing when secret is empty).
std::string mask_secret(std::string text, std::string_view secret);

// An error body as text: undecodable bytes replaced, the secret masked.
std::string error_body_text(std::string_view body, std::string_view secret);

// s without its trailing "/" characters, so that paths follow a base address with one slash.
std::string without_trailing_slashes(std::string s);

// The keys a keyed model service words its error answers with.
struct ServiceErrorKeys {
  const char* bad_key;    // 401
  const char* credit;     // out of credit, as the service says it
  const char* forbidden;  // 403
  const char* busy;       // the statuses the service calls busy
  const char* http;       // anything else: the code and the first 200 characters of detail
};

// Raises the TranslatorError for an error answer, checked in this order: 401, out_of_credit,
// 403, busy (with busy_kw), else the code itself. detail must already be masked.
[[noreturn]] void throw_status_error(long code, const std::string& detail, const ServiceErrorKeys& keys,
                                     bool out_of_credit, bool busy, Json busy_kw = Json::object());

}  // namespace qm
