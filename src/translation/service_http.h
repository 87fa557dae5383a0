// What the HTTP back-ends share: one JSON exchange with its service, worded as each back-end's own
// errors, and the reading of answer bodies and error texts without ever letting a key or access
// code into a text that the user, a log or a status line may see.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "translation/http_client.h"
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

// A request to a JSON service: body, when given, serialised as JSON text.
HttpRequest json_request(std::string method, std::string url,
                         std::vector<std::pair<std::string, std::string>> headers,
                         const std::optional<Json>& body, double timeout);

// How a back-end words an exchange that left no answer it can read.
struct ExchangeWording {
  const char* conn;  // no answer, or a success answer that is not JSON; "e" names the failure
  // A header refused before sending, that is a key or code with a line break inside; none: conn.
  const char* refused_header = nullptr;
  // An address from the settings that is no http(s) address leaves as the plain HttpError, whose
  // text says what is wrong with it; otherwise it is worded as conn like any failure.
  bool plain_bad_address = false;
  bool empty_answer_is_object = false;  // a success answer without a body reads as {}
};

// The back-end's error for an answer with an error status.
using ErrorStatusWording = std::function<TranslatorError(const HttpResponse&)>;

// One exchange: the JSON of the success answer. Every other outcome raises the back-end's
// TranslatorError: an error status as error_status words it, the rest as wording says.
Json service_exchange(const HttpRequest& request, const ExchangeWording& wording,
                      const ErrorStatusWording& error_status);

// Where an error answer puts its message: only in error.message, or also as error itself.
enum class ErrorMessageAt { ErrorObject, ErrorObjectOrText };

// The message of an error answer, else its whole body as text; the secret masked in both (JSON
// escapes in the body could hide it from the first masking).
std::string error_message(std::string_view body, std::string_view secret, ErrorMessageAt at);

// The keys a keyed model service words its error answers with.
struct ServiceErrorKeys {
  const char* bad_key;    // 401
  const char* credit;     // out of credit, as the service says it
  const char* forbidden;  // 403
  const char* busy;       // the statuses the service calls busy
  const char* http;       // anything else: the code and the first 200 characters of detail
};

// The TranslatorError for an error answer, checked in this order: 401, out_of_credit, 403, busy
// (with busy_kw), else the code itself. detail must already be masked.
TranslatorError status_error(long code, const std::string& detail, const ServiceErrorKeys& keys,
                             bool out_of_credit, bool busy, Json busy_kw = Json::object());

// A readiness check by one request: "tr_ready" when probe returns, else the status of the
// TranslatorError it raised, so the status line says what a failed translation would say.
TranslatorStatus probe_status(const std::function<void()>& probe);

}  // namespace qm
