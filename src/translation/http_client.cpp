#include "translation/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

#include "base/utf8.h"

namespace qm {
namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool has_line_break(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

struct Transfer {
  HttpResponse response;
  bool too_large = false;
  double timeout = 60.0;
  curl_off_t last_down = -1, last_up = -1;
  std::chrono::steady_clock::time_point last_progress = std::chrono::steady_clock::now();
  bool stalled = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (t->response.body.size() + n > kMaxResponseBody) {
    t->too_large = true;
    return 0;  // aborts the transfer
  }
  t->response.body.append(data, n);
  return n;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string line(data, n);
  if (line.rfind("HTTP/", 0) == 0) {
    t->response.headers.clear();  // a new response (after 100 Continue, say)
    return n;
  }
  auto colon = line.find(':');
  if (colon == std::string::npos) return n;
  std::string name = ascii_lower(line.substr(0, colon));
  std::string value = line.substr(colon + 1);
  auto first = value.find_first_not_of(" \t");
  auto last = value.find_last_not_of(" \t\r\n");
  value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
  t->response.headers[name] = value;
  return n;
}

// The time-out counts from the last moment data moved, as a read time-out does.
int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  auto now = std::chrono::steady_clock::now();
  if (dlnow != t->last_down || ulnow != t->last_up) {
    t->last_down = dlnow;
    t->last_up = ulnow;
    t->last_progress = now;
    return 0;
  }
  if (std::chrono::duration<double>(now - t->last_progress).count() > t->timeout) {
    t->stalled = true;
    return 1;
  }
  return 0;
}

HttpFailure failure_of(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return HttpFailure::BadUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpFailure::Resolve;
    case CURLE_COULDNT_CONNECT:
      return HttpFailure::Refused;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpFailure::Timeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      return HttpFailure::Tls;
    case CURLE_TOO_MANY_REDIRECTS:
      return HttpFailure::Redirect;
    default:
      return HttpFailure::Network;
  }
}

}  // namespace

std::string HttpError::word() const {
  switch (kind_) {
    case HttpFailure::BadUrl: return "URL";
    case HttpFailure::BadHeader: return "header";
    case HttpFailure::Resolve: return "DNS";
    case HttpFailure::Refused: return "refused";
    case HttpFailure::Timeout: return "timeout";
    case HttpFailure::Tls: return "TLS";
    case HttpFailure::TooLarge: return "too-large";
    case HttpFailure::Redirect: return "redirect";
    case HttpFailure::Network: return "network";
  }
  return "network";
}

HttpResponse http_exchange(const HttpRequest& request) {
  std::string scheme = ascii_lower(request.url.substr(0, request.url.find("://")));
  if ((scheme != "http" && scheme != "https") || request.url.find("://") == std::string::npos)
    throw HttpError(HttpFailure::BadUrl, "only http and https addresses are allowed");
  if (has_line_break(request.url)) throw HttpError(HttpFailure::BadUrl, "line break in the address");
  // The texts name the header but never carry its value, which may be a key.
  for (const auto& [name, value] : request.headers) {
    if (has_line_break(name) || name.find(':') != std::string::npos)
      throw HttpError(HttpFailure::BadHeader, "invalid header name");
    if (has_line_break(value)) throw HttpError(HttpFailure::BadHeader, "line break in header " + name);
  }

  global_init();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw HttpError(HttpFailure::Network, "curl_easy_init failed");
  CURL* h = curl.get();

  Transfer t;
  t.timeout = request.timeout;
  curl_slist* headers = nullptr;
  // curl drops a header written "Name:" with nothing after it; "Name;" sends it with an empty value.
  for (const auto& [name, value] : request.headers)
    headers = curl_slist_append(headers, (value.empty() ? name + ";" : name + ": " + value).c_str());
  headers = curl_slist_append(headers, "Expect:");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers, curl_slist_free_all);

  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeout * 1000));
  // The stall time-out starts again with every byte; a server that trickles its answer would hold
  // the exchange for ever without an overall deadline.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout * 2000));
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  if (request.method == "POST") {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  } else if (request.method != "GET") {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  CURLcode code = curl_easy_perform(h);
  if (t.too_large) throw HttpError(HttpFailure::TooLarge, "the answer is too large");
  if (t.stalled) throw HttpError(HttpFailure::Timeout, "the server stopped answering");
  if (code != CURLE_OK) throw HttpError(failure_of(code), curl_easy_strerror(code));
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &t.response.status);
  return std::move(t.response);
}

}  // namespace qm
