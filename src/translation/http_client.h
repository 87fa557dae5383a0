// One HTTP exchange per call over libcurl: http and https only, TLS verified, bodies capped,
// header values with line breaks refused before anything is sent.
#pragma once
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qm {

struct HttpRequest {
  std::string method = "GET";  // GET or POST
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  double timeout = 60.0;          // seconds for connecting and for any stall of the answer; the
                                  // whole exchange gets twice as long
  bool follow_redirects = false;  // off wherever a redirect could carry a key or code elsewhere
};

struct HttpResponse {
  long status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// Why an exchange got no HTTP answer. word() names it in one word for error texts.
enum class HttpFailure { BadUrl, BadHeader, Resolve, Refused, Timeout, Tls, TooLarge, Redirect, Network };

class HttpError : public std::runtime_error {
 public:
  HttpError(HttpFailure kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  HttpFailure kind() const { return kind_; }
  std::string word() const;

 private:
  HttpFailure kind_;
};

constexpr std::size_t kMaxResponseBody = 4 * 1024 * 1024;

// Any HTTP status is a response; only a missing answer throws HttpError. A redirect status that
// is not followed comes back as that status.
HttpResponse http_exchange(const HttpRequest& request);

}  // namespace qm
