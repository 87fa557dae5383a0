// A model server with the Ollama API on 127.0.0.1: POST /api/chat answers with the content the
// test's function makes from the request body, GET /api/tags names one model. The routes are in
// place before its threads start. The function runs on the server's threads, several at once, and
// may take its time, as a slow model does: the bodies stay readable meanwhile.
#pragma once
#include <httplib.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "support/local_server.h"

namespace qm::test {

class OllamaServer {
 public:
  // content: the assistant's answer to one chat request, given its body and its number (from 1).
  using Content = std::function<std::string(const Json& body, std::size_t n)>;

  explicit OllamaServer(Content content) : content_(std::move(content)) {
    server_.Post("/api/chat", [this](const httplib::Request& req, httplib::Response& res) {
      std::size_t n = 0;
      {
        std::lock_guard lock(mutex_);
        bodies_.push_back(req.body);
        n = bodies_.size();
      }
      const std::string content = content_(json_load(req.body).value_or(Json()), n);
      Json answer = {{"model", "test-model"}, {"message", {{"role", "assistant"}, {"content", content}}}, {"done", true}};
      res.set_content(answer.dump(), "application/json");
    });
    server_.Get("/api/tags", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"models":[{"name":"test-model:latest"}]})", "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = listen_in_background(server_);
  }
  ~OllamaServer() { stop_listening(server_, thread_); }
  OllamaServer(const OllamaServer&) = delete;
  OllamaServer& operator=(const OllamaServer&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Points the settings s at this server: the ollama back-end, its address and its model.
  void use_in(Json& s) const {
    s["translator"] = "ollama";
    s["ollama_url"] = url();
    s["ollama_model"] = "test-model";
  }
  std::vector<std::string> bodies() const {
    std::lock_guard lock(mutex_);
    return bodies_;
  }

 private:
  Content content_;
  httplib::Server server_;
  int port_ = 0;
  Thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> bodies_;
};

// What the model of the reply tests answers: a chat line comes back in English from German, a
// request for reply options gets three, and a reply gets what reply makes of the request's user
// message (which holds the player's text).
inline std::string reply_model_answer(const Json& body, const std::function<std::string(const std::string& user)>& reply) {
  const std::string system = body["messages"][0]["content"].get<std::string>();
  const std::string user = body["messages"][1]["content"].get<std::string>();
  if (system.find("\"options\"") != std::string::npos)
    return Json{{"options",
                 {{{"reply", "Klar, wo bist du?"}, {"mine", "Sure, where are you?"}},
                  {{"reply", "Gleich, 5 Minuten"}, {"mine", "In a moment, 5 minutes"}},
                  {{"reply", "Heute nicht"}, {"mine", "Not today"}}}}}
        .dump();
  if (body.contains("format")) return Json{{"language", "German"}, {"translation", "EN: " + user.substr(0, 20)}}.dump();
  return reply(user);
}

}  // namespace qm::test
