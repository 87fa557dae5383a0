// test-labels: threads
#include "translation/http_client.h"

#include <gtest/gtest.h>
#include "support/local_server.h"

#include <chrono>
#include <thread>

namespace qm {
namespace {

using test::LocalServer;

HttpRequest get(const std::string& url, std::vector<std::pair<std::string, std::string>> headers = {},
                double timeout = 60.0) {
  HttpRequest r;
  r.url = url;
  r.headers = std::move(headers);
  r.timeout = timeout;
  return r;
}

TEST(HttpClient, PostsBodyAndHeadersAndReadsTheAnswer) {
  LocalServer s;
  std::string seen_body, seen_type, seen_expect = "unset", seen_key;
  s.server().Post("/echo", [&](const httplib::Request& req, httplib::Response& res) {
    seen_body = req.body;
    seen_type = req.get_header_value("Content-Type");
    if (req.has_header("Expect")) seen_expect = req.get_header_value("Expect");
    seen_key = req.get_header_value("x-api-key");
    res.status = 201;
    res.set_header("Retry-After", "7");
    res.set_content("{\"ok\":true}", "application/json");
  });
  HttpRequest r;
  r.method = "POST";
  r.url = s.url("/echo");
  r.headers = {{"Content-Type", "application/json"}, {"x-api-key", "k-123"}};
  r.body = std::string(70000, 'x');  // large enough that curl would ask for 100-continue
  HttpResponse a = http_exchange(r);
  EXPECT_EQ(a.status, 201);
  EXPECT_EQ(a.body, "{\"ok\":true}");
  EXPECT_EQ(a.header("retry-after"), "7");
  EXPECT_EQ(seen_body.size(), 70000u);
  EXPECT_EQ(seen_type, "application/json");
  EXPECT_EQ(seen_expect, "unset");
  EXPECT_EQ(seen_key, "k-123");
}

TEST(HttpClient, ErrorStatusIsAResponseNotAFailure) {
  LocalServer s;
  s.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("{\"error\":\"model not found\"}", "application/json");
  });
  HttpResponse a = http_exchange(get(s.url("/missing")));
  EXPECT_EQ(a.status, 404);
  EXPECT_EQ(a.body, "{\"error\":\"model not found\"}");
}

TEST(HttpClient, RedirectIsNotFollowedUnlessAsked) {
  LocalServer s;
  int hits = 0;
  s.server().Get("/from", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/to"); });
  s.server().Get("/to", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content("there", "text/plain");
  });
  HttpRequest keyed = get(s.url("/from"), {{"Authorization", "Bearer secret"}});
  HttpResponse a = http_exchange(keyed);
  EXPECT_EQ(a.status, 302);
  EXPECT_EQ(hits, 0);
  HttpRequest open = get(s.url("/from"));
  open.follow_redirects = true;
  EXPECT_EQ(http_exchange(open).body, "there");
  EXPECT_EQ(hits, 1);
}

struct RefusedCase {
  const char* name;
  HttpRequest request;
  HttpFailure kind;
};

TEST(HttpClient, RefusesBeforeSending) {
  LocalServer s;
  int hits = 0;
  s.server().Get("/x", [&](const httplib::Request&, httplib::Response&) { ++hits; });
  const RefusedCase cases[] = {
      {"line feed in a key", get(s.url("/x"), {{"x-api-key", "abc\nX-Evil: 1"}}), HttpFailure::BadHeader},
      {"carriage return", get(s.url("/x"), {{"Authorization", "Bearer abc\rb"}}), HttpFailure::BadHeader},
      {"file scheme", get("file:///etc/passwd"), HttpFailure::BadUrl},
      {"ftp scheme", get("ftp://127.0.0.1/x"), HttpFailure::BadUrl},
      {"no scheme", get("127.0.0.1:11434"), HttpFailure::BadUrl},
  };
  for (const auto& c : cases) {
    try {
      http_exchange(c.request);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const HttpError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.name;
      EXPECT_EQ(std::string(e.what()).find("abc"), std::string::npos) << c.name << ": header value leaked";
    }
  }
  EXPECT_EQ(hits, 0);
}

TEST(HttpClient, RefusedConnectionAndSlowServer) {
  try {
    http_exchange(get("http://127.0.0.1:" + std::to_string(test::unused_port()) + "/", {}, 2.0));
    ADD_FAILURE() << "no error";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.kind(), HttpFailure::Refused);
    EXPECT_EQ(e.word(), "refused");
  }

  LocalServer s;
  s.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    res.set_content("late", "text/plain");
  });
  HttpRequest r = get(s.url("/slow"), {}, 1.0);
  try {
    http_exchange(r);
    ADD_FAILURE() << "no time-out";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.kind(), HttpFailure::Timeout);
  }
}

TEST(HttpClient, AnAnswerThatTricklesInEndsAtTwiceTheTimeOut) {
  LocalServer s;
  s.server().Get("/trickle", test::trickle(std::chrono::milliseconds(300)));
  const auto start = std::chrono::steady_clock::now();
  try {
    http_exchange(get(s.url("/trickle"), {}, 1.0));
    ADD_FAILURE() << "no time-out";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.kind(), HttpFailure::Timeout);
    EXPECT_EQ(e.word(), "timeout");
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 1.5) << "data kept coming: only the overall deadline may end it";
  EXPECT_LT(seconds, 3.5);
}

TEST(HttpClient, BodyIsCapped) {
  LocalServer s;
  s.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(kMaxResponseBody + 10, 'a'), "text/plain");
  });
  try {
    http_exchange(get(s.url("/big")));
    ADD_FAILURE() << "no error";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.kind(), HttpFailure::TooLarge);
  }
}

}  // namespace
}  // namespace qm
