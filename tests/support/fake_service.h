// A scripted HTTP service on 127.0.0.1 that records every request: the stand-in for a model
// server, a model API or the relay in the back-end tests.
#pragma once
#include <httplib.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "support/local_server.h"

namespace qm::test {

struct SeenRequest {
  std::string method;
  std::string target;  // path with its query
  std::string body;
  httplib::Headers headers;  // names compare without case

  bool has(const std::string& name) const { return headers.find(name) != headers.end(); }
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
  Json json() const { return json_load(body).value_or(Json()); }
};

struct Answer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  std::function<void()> before;  // runs on the server thread before the answer goes out
  Event* hold = nullptr;         // when set, the answer waits (at most 10 s) until it is set
};

inline Answer raw_answer(int status, std::string body, std::string content_type = "application/json") {
  Answer a;
  a.status = status;
  a.body = std::move(body);
  a.content_type = std::move(content_type);
  return a;
}
inline Answer json_answer(int status, const Json& body) { return raw_answer(status, json_dump(body)); }

class FakeService {
 public:
  FakeService() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
    server_.server().Get(".*", handler);
    server_.server().Post(".*", handler);
  }

  // Answers for method and path (without query), served in order; the last one repeats.
  void on(const std::string& method, const std::string& path, std::vector<Answer> answers) {
    std::lock_guard lock(mutex_);
    script_[method + " " + path] = std::move(answers);
  }

  std::vector<SeenRequest> requests() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return seen_.size();
  }
  SeenRequest last() const {
    std::lock_guard lock(mutex_);
    return seen_.empty() ? SeenRequest{} : seen_.back();
  }

  std::string base() const { return server_.base(); }
  httplib::Server& server() { return server_.server(); }

 private:
  void serve(const httplib::Request& req, httplib::Response& res) {
    Answer answer = raw_answer(404, "{\"error\":\"no such route\"}");
    {
      std::lock_guard lock(mutex_);
      seen_.push_back({req.method, req.target, req.body, req.headers});
      auto it = script_.find(req.method + " " + req.path);
      if (it != script_.end() && !it->second.empty()) {
        std::size_t& n = served_[it->first];
        answer = it->second[std::min(n, it->second.size() - 1)];
        ++n;
      }
    }
    if (answer.before) answer.before();
    if (answer.hold) answer.hold->wait_for(10.0);
    res.status = answer.status;
    for (const auto& [name, value] : answer.headers) res.set_header(name.c_str(), value);
    res.set_content(answer.body, answer.content_type.c_str());
  }

  mutable std::mutex mutex_;
  std::map<std::string, std::vector<Answer>> script_;
  std::map<std::string, std::size_t> served_;
  std::vector<SeenRequest> seen_;
  LocalServer server_;  // last member: stops first, before the state its handler uses
};

}  // namespace qm::test
