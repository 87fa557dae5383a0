// test-labels: threads
// The OpenAI-compatible back-end against a stand-in that answers as the chat-completions API and
// its copies do: the request it builds, the documented error answers, the busy retries timed on a
// fake clock, and the repair of requests that a service rejects.
#include "translation/openai.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_service.h"
#include "support/translator_checks.h"
#include "support/waits.h"
#include "translation/prompts.h"

namespace qm {
namespace {

using test::Answer;
using test::error_of;
using test::FakeService;
using test::json_answer;
using test::raw_answer;

// The echo test spells the last character of this key as the JSON escape for "f", so a key with
// another ending needs another escape there.
const std::string KEY = "sk-proj-Secret0123456789abcdef";

// A fake clock that remembers every sleep.
class SleepLog : public FakeClock {
 public:
  // The inner block releases the mutex before the base class runs, so the base call is not made
  // while this lock is held. The wait is logged first and is therefore on record by the time the
  // fake clock deals with it.
  void sleep(double seconds) override {
    {
      std::lock_guard lock(mutex_);
      sleeps_.push_back(seconds);
    }
    FakeClock::sleep(seconds);
  }
  // Returns a copy taken under the lock, so a test can walk through the list while a translator on
  // another thread still adds to it.
  std::vector<double> sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<double> sleeps_;
};

// Builds a successful chat answer around one assistant message. The content is a Json value and
// not a string so that a test can also send null, as the answer-shape test does.
Answer completion(const Json& content) {
  return json_answer(200, Json{{"id", "chatcmpl-B9MBs8CjcvOU2jLn4n570S5qMJKcT"},
                               {"object", "chat.completion"},
                               {"created", 1741569952},
                               {"model", "gpt-4.1-2025-04-14"},
                               {"choices", Json::array({{{"index", 0},
                                                         {"message", {{"role", "assistant"},
                                                                      {"content", content},
                                                                      {"refusal", nullptr},
                                                                      {"annotations", Json::array()}}},
                                                         {"logprobs", nullptr},
                                                         {"finish_reason", "stop"}}})},
                               {"usage", {{"prompt_tokens", 19}, {"completion_tokens", 10}, {"total_tokens", 29}}},
                               {"service_tier", "default"}});
}

// Builds an error in the service's nested form, with the text under "error" and "message". Type
// and code are Json values so that they can be null as well as text, and both matter because the
// quota case is told apart from a plain rate limit partly by them.
Answer api_error(int status, const std::string& msg, const Json& type = "invalid_request_error",
                 const Json& code = nullptr, const std::string& retry_after = "") {
  Answer a = json_answer(status, Json{{"error", {{"message", msg}, {"type", type}, {"param", nullptr}, {"code", code}}}});
  // An empty string means no header at all, while "0" is a real value and is sent. The retry table
  // relies on that difference: without the header the first wait is 0.6 plus jitter, with "0" it
  // is the jitter alone.
  if (!retry_after.empty()) a.headers = {{"Retry-After", retry_after}};
  return a;
}

// A 503 answer, which the translator retries. When it is the only answer scripted for a route, the
// fake service gives it again for every further request, so one entry is enough to use up all
// tries.
Answer busy(const std::string& retry_after = "") {
  return api_error(503, "The server is overloaded or not ready yet.", "server_error", nullptr, retry_after);
}

// Shared ground for the tests: one fake service, one fake clock that logs its waits, and a fixed
// jitter in place of a random one, so that waits can be compared with exact numbers. GoogleTest
// builds a new fixture for each test, so routes, request counts and sleeps start empty every time.
struct OpenAIFixture : ::testing::Test {
  std::shared_ptr<SleepLog> clock = std::make_shared<SleepLog>();
  // Added to each wait before a retry. The translators from make() read it through the fixture at
  // the time of the wait, so a test may set it before or after building one.
  double jitter = 0.25;
  FakeService s;

  // A compatible service under /v1, or the official address when the base names its host.
  OpenAITranslator make(const std::string& path = "/v1", const OptText& key = KEY) {
    // The jitter callback captures the fixture and not the number, so the translator must not
    // outlive the fixture. Translators held as locals of a test body meet this, since they are
    // destroyed first.
    return OpenAITranslator(key, std::string("gpt-test"), s.base() + path, clock, [this] { return jitter; });
  }
  // The fake service listens on a local address, so the official host name is put into the path.
  // That is enough for the translator to treat the address as official, and the routes of such
  // tests start with /api.openai.com/v1.
  OpenAITranslator official() { return make("/api.openai.com/v1"); }
  // Parses the body of each request in the order of arrival, so index 0 is the first send and the
  // repaired sends follow it.
  std::vector<Json> bodies() const {
    std::vector<Json> out;
    for (const auto& r : s.requests()) out.push_back(r.json());
    return out;
  }
};

// Construction accepts a missing key without an error; the lack is reported only when the
// translator is used. The test also fixes how the address decides the two settings that vary:
// reasoning effort and the name of the output limit.
TEST(OpenAIBackend, ConstructorDefaults) {
  OpenAITranslator plain(std::nullopt);
  EXPECT_EQ(plain.url(), "https://api.openai.com/v1");
  EXPECT_EQ(plain.model(), "gpt-6-luna");
  EXPECT_TRUE(plain.effort());
  EXPECT_EQ(plain.limit_param(), "max_completion_tokens");

  // Empty strings for model and address count as not given, so both fall back to the defaults and
  // do not produce an empty model name or URL.
  OpenAITranslator empty(std::string("k"), std::string(""), std::string(""));
  EXPECT_EQ(empty.url(), OpenAITranslator::API);
  EXPECT_EQ(empty.model(), "gpt-6-luna");

  // Blanks around the address and all slashes at its end are removed, three of them here, so that
  // a path can be appended with a single slash. The address is not the official one, hence no
  // effort and the older limit name.
  OpenAITranslator local(std::string("k"), std::string("qwen3"), std::string("  http://127.0.0.1:8080/v1/// "));
  EXPECT_EQ(local.url(), "http://127.0.0.1:8080/v1");
  EXPECT_FALSE(local.effort());
  EXPECT_EQ(local.limit_param(), "max_tokens");

  // The host test is case-sensitive.
  EXPECT_FALSE(OpenAITranslator(std::string("k"), std::nullopt, std::string("https://API.OPENAI.COM/v1")).effort());
  // The official name counts even when it stands in the path of another host. The fixture's
  // official() depends on this.
  EXPECT_TRUE(OpenAITranslator(std::string("k"), std::nullopt, std::string("https://proxy/api.openai.com/")).effort());
}

TEST_F(OpenAIFixture, CompatibleServiceGetsMaxTokensAndNoReasoningEffort) {
  s.on("POST", "/v1/chat/completions", {completion("{\"language\": \"German\", \"translation\": \"Hello!\"}")});
  // Key and address are deliberately untidy: blanks around the key and two slashes after /v1. The
  // checks below expect the bare key in the header and a target with single slashes.
  OpenAITranslator t = OpenAITranslator("  " + KEY + " ", std::string("gpt-test"), s.base() + "/v1//", clock);
  // The model names the language in English words and the result carries the code, so "German"
  // arrives as "de".
  EXPECT_EQ(t.translate_in("Hallo!", "en"), (TranslateInResult{"Hello!", "de"}));

  const auto req = s.last();
  EXPECT_EQ(req.target, "/v1/chat/completions");
  EXPECT_EQ(req.header("Authorization"), "Bearer " + KEY);
  EXPECT_EQ(req.header("Content-Type"), "application/json");
  // The whole body is compared and not just chosen members, so an additional one such as
  // reasoning_effort or temperature makes the test fail too.
  const Json expected = {
      {"model", "gpt-test"},
      {"messages",
       Json::array({{{"role", "system"}, {"content", ModelTranslator::incoming_system("en")}},
                    {{"role", "user"}, {"content", with_context("Hallo!", std::nullopt, "Message to translate")}}})},
      {"response_format", {{"type", "json_object"}}},
      {"max_tokens", 800}};
  EXPECT_EQ(json_dump(req.json()), json_dump(expected));
}

TEST_F(OpenAIFixture, OfficialAddressAsksForLowEffortAndMaxCompletionTokens) {
  // The answer is plain text because a reply is requested without JSON. For the same reason the
  // body must not contain response_format.
  s.on("POST", "/api.openai.com/v1/chat/completions", {completion("Klar!")});
  OpenAITranslator t = official();
  EXPECT_EQ(t.translate_reply("sure", "de", std::nullopt, "en"), "Klar!");
  const Json body = s.last().json();
  EXPECT_FALSE(body.contains("response_format"));
  EXPECT_FALSE(body.contains("temperature"));
  EXPECT_FALSE(body.contains("max_tokens"));
  EXPECT_EQ(body["reasoning_effort"], "low");
  // 700 is the output limit of a reply. On the official address it travels under the newer name,
  // and max_tokens has to be absent rather than sent beside it.
  EXPECT_EQ(body["max_completion_tokens"], 700);
}

TEST_F(OpenAIFixture, SuggestAsksForAJsonObjectWithTheSuggestLimit) {
  s.on("POST", "/v1/chat/completions", {completion("{\"options\": [{\"reply\": \"Klar!\", \"mine\": \"Sure!\"}]}")});
  OpenAITranslator t = make();
  EXPECT_EQ(t.suggest("Hilfst du?", "de", "en", std::nullopt, std::nullopt, "short"),
            (std::vector<Suggestion>{{"Klar!", "Sure!"}}));
  const Json body = s.last().json();
  EXPECT_EQ(body["response_format"], (Json{{"type", "json_object"}}));
  // Each operation brings its own limit: 800 for an incoming message, 700 for a reply and 1200 for
  // suggestions.
  EXPECT_EQ(body["max_tokens"], 1200);
  EXPECT_EQ(body["messages"][0]["content"], ModelTranslator::suggest_system("de", "en", std::nullopt, "short"));
}

// A successful answer without usable content gives an empty text and no exception. It is left to
// the operations to decide what an empty answer means, for instance a format error for a reply.
TEST_F(OpenAIFixture, AnswerShapes) {
  struct Case {
    const char* name;
    Answer answer;
    Json expected;
  } cases[] = {
      {"reasoning block removed", completion("<think>\nhm\n</think>\n\n Hello "), "Hello"},
      {"no choices", json_answer(200, Json{{"object", "chat.completion"}}), ""},
      {"empty choices", json_answer(200, Json{{"choices", Json::array()}}), ""},
      {"null content", completion(nullptr), ""},
      {"choice not an object", json_answer(200, Json{{"choices", {"x"}}}), ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Registering the same route again replaces its earlier answers, so each case meets only its
    // own answer although the service is shared by the loop.
    s.on("POST", "/v1/chat/completions", {c.answer});
    OpenAITranslator t = make();
    EXPECT_EQ(t._chat("s", "u"), c.expected);
  }
}

// Key problems are found before any request. _chat throws the error key, while check returns the
// same key as a status, so a caller of check needs no exception handling for them.
TEST_F(OpenAIFixture, WithoutAKeyOrWithABrokenOneNothingIsSent) {
  // Absent, empty and blank keys are the same case, because blanks are trimmed before the test for
  // emptiness.
  for (const OptText& key : {OptText{}, OptText{""}, OptText{" \t "}}) {
    OpenAITranslator t = make("/v1", key);
    EXPECT_EQ(test::error_key([&] { t._chat("s", "u"); }), "tr_oa_nokey");
    EXPECT_EQ(t.check(), (TranslatorStatus{"tr_oa_nokey", Json::object()}));
  }
  // A line break inside the key would end the Authorization header and begin another one. Trimming
  // does not help, as the break is not at an end, so the key is refused as a whole, and the error
  // must not quote it.
  OpenAITranslator broken = make("/v1", std::string("sk-1\nX-Injected: yes"));
  auto e = error_of([&] { broken._chat("s", "u"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "tr_oa_badkey");
  test::expect_no_secret(*e, "sk-1");
  EXPECT_EQ(broken.check().key, "tr_oa_badkey");
  // Covers every translator above, through both _chat and check: not one of them reached the
  // service.
  EXPECT_EQ(s.count(), 0u);
}

// Each answer here is final: one request, one error, no wait. A 429 becomes "tr_oa_credit" when
// its type or code is insufficient_quota or its text speaks of billing or credit in upper or lower
// case; other 429 answers are busy ones and belong to the retry table.
TEST_F(OpenAIFixture, ErrorAnswersMapToTheirKeys) {
  // The 300 dots make the page longer than 200 characters, so the expected detail is a true cut
  // and not the whole page.
  const std::string html = "<html><body><h1>520 Web server is returning an unknown error</h1>" + std::string(300, '.') + "</body></html>";
  // This body has a message but no "error" member. The translator then uses the raw body as the
  // detail, which is why the whole text is expected back and not just the message.
  const std::string vllm = "{\"object\": \"error\", \"message\": \"The model `x` does not exist.\", \"type\": \"NotFoundError\", \"param\": null, \"code\": 404}";
  struct Case {
    const char* name;
    Answer answer;
    std::string key;
    Json kw;
  } cases[] = {
      {"bad key", api_error(401, "Incorrect API key provided: sk-proj-****cdef.", "invalid_request_error", "invalid_api_key"),
       "tr_oa_badkey", Json::object()},
      {"no quota",
       api_error(429, "You exceeded your current quota, please check your plan and billing details.", "insufficient_quota",
                 "insufficient_quota"),
       "tr_oa_credit", Json::object()},
      {"billing in capitals", api_error(429, "BILLING hard limit reached"), "tr_oa_credit", Json::object()},
      {"no credit", api_error(429, "Out of Credit"), "tr_oa_credit", Json::object()},
      {"forbidden region", api_error(403, "Country, region, or territory not supported", "request_forbidden",
                                     "unsupported_country_region_territory"),
       "tr_oa_forbidden", Json::object()},
      {"unknown model", api_error(404, "The model `gpt-nope` does not exist or you do not have access to it.",
                                  "invalid_request_error", "model_not_found"),
       "tr_oa_http", {{"code", 404}, {"detail", "The model `gpt-nope` does not exist or you do not have access to it."}}},
      {"gateway time-out is not retried", raw_answer(504, "upstream timed out", "text/plain"), "tr_oa_http",
       {{"code", 504}, {"detail", "upstream timed out"}}},
      {"error as text (LM Studio)", json_answer(404, Json{{"error", "Unexpected endpoint or method. (POST /v1/chat/completions)"}}),
       "tr_oa_http", {{"code", 404}, {"detail", "Unexpected endpoint or method. (POST /v1/chat/completions)"}}},
      {"error object without error member (vLLM)", raw_answer(404, vllm), "tr_oa_http", {{"code", 404}, {"detail", vllm}}},
      {"no credit is no 429 (OpenRouter)", json_answer(402, Json{{"error", {{"code", 402}, {"message", "Insufficient credits"}}}}),
       "tr_oa_http", {{"code", 402}, {"detail", "Insufficient credits"}}},
      {"page cut to 200", raw_answer(520, html, "text/html"), "tr_oa_http", {{"code", 520}, {"detail", html.substr(0, 200)}}},
      {"success that is not JSON", raw_answer(200, "data: [DONE]", "text/event-stream"), "tr_oa_conn", {{"e", "JSON"}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new service for each case keeps count() at the requests of that case alone, so the check
    // for one request also proves that nothing was retried.
    FakeService one;
    one.on("POST", "/v1/chat/completions", {c.answer});
    OpenAITranslator t(KEY, std::string("gpt-test"), one.base() + "/v1", clock);
    auto e = error_of([&] { t.translate_in("hi", "de"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->key, c.key);
    EXPECT_EQ(e->kw, c.kw);
    test::expect_no_secret(*e, KEY);
    EXPECT_EQ(one.count(), 1u);
  }
  // The clock is shared by all cases, so this single check shows that none of them waited,
  // including the 504 and 520 answers.
  EXPECT_TRUE(clock->sleeps().empty());
}

// A service may echo the key, and JSON may spell it with escapes that only decoding turns back
// into the key: the detail never carries it either way.
TEST_F(OpenAIFixture, AKeyEchoedByTheServiceIsMaskedAlsoWhenEscaped) {
  const std::string escaped = KEY.substr(0, KEY.size() - 1) + "\\u0066";  // the last "f"
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"in the message", "{\"error\": {\"message\": \"no such key " + KEY + "\"}}"},
      {"escaped in the message", "{\"error\": {\"message\": \"no such key " + escaped + "\"}}"},
      {"escaped in an error text", "{\"error\": \"no such key " + escaped + "\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s.on("POST", "/v1/chat/completions", {raw_answer(404, c.body)});
    OpenAITranslator t = make();
    auto e = error_of([&] { t._chat("s", "u"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kw, (Json{{"code", 404}, {"detail", "no such key ***"}}));
    test::expect_no_secret(*e, KEY);
  }
}

TEST_F(OpenAIFixture, BusyAnswersAreRetriedWithinTriesAndBudget) {
  struct Case {
    const char* name;
    std::vector<Answer> answers;
    double jitter;
    // One more than the number of waits in every row, since a wait is made only when another try
    // follows it.
    std::size_t requests;
    std::vector<double> sleeps;
    // The value from the header is reported even when it was not obeyed, as with 9 and -1. It is
    // null when the header is absent or holds a date.
    Json retry_after;  // of the final busy error; "ok" when the call succeeds
    // With 3 seconds spent on the try, a wait of 8.25 would end at 11.25, which is past the
    // budget, so no second request is made. When tries take no time, 8.25 is still allowed once,
    // but a second such wait would end at 16.5 and is not.
    double try_takes = 0.0;  // seconds on the clock that each try takes
  } cases[] = {
      {"back-off without Retry-After", {busy()}, 0.25, 3, {0.85, 1.45}, nullptr},
      {"largest jitter", {busy()}, 0.4, 3, {1.0, 1.6}, nullptr},
      {"busy then success", {busy(), completion("ok")}, 0.25, 2, {0.85}, "ok"},
      {"Retry-After 0 follows within the jitter", {busy("0"), completion("ok")}, 0.4, 2, {0.4}, "ok"},
      {"Retry-After with a fraction", {busy("2.5")}, 0.25, 3, {2.75, 2.75}, 2.5},
      {"Retry-After 8 is honoured", {busy("8"), completion("ok")}, 0.0, 2, {8.0}, "ok"},
      {"Retry-After 9 falls back", {busy("9")}, 0.25, 3, {0.85, 1.45}, 9.0},
      {"negative Retry-After falls back", {busy("-1")}, 0.25, 3, {0.85, 1.45}, -1.0},
      {"HTTP date falls back", {busy("Wed, 21 Oct 2015 07:28:00 GMT")}, 0.25, 3, {0.85, 1.45}, nullptr},
      {"wait past the budget gives up at once", {busy("8")}, 0.25, 1, {}, 8.0, 3.0},
      {"second wait past the budget", {busy("8")}, 0.25, 2, {8.25}, 8.0},
      {"rate limit is retried", {api_error(429, "Rate limit reached for gpt-4o on requests per min (RPM): Limit 3."), completion("ok")},
       0.0, 2, {0.6}, "ok"},
      {"500 is retried", {api_error(500, "The server had an error", "server_error")}, 0.0, 3, {0.6, 1.2}, nullptr},
      {"502 is retried", {raw_answer(502, "<html>Bad gateway</html>", "text/html")}, 0.0, 3, {0.6, 1.2}, nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs its own log, because the waits are compared as a complete list from the first
    // one on.
    auto log = std::make_shared<SleepLog>();
    FakeService one;
    if (c.try_takes > 0)
      for (auto& a : c.answers) a.before = [log, d = c.try_takes] { log->advance(d); };
    one.on("POST", "/v1/chat/completions", c.answers);
    const double j = c.jitter;
    OpenAITranslator t(KEY, std::string("m"), one.base() + "/v1", log, [j] { return j; });
    if (c.retry_after == "ok") {
      EXPECT_EQ(t._chat("s", "u"), Json("ok"));
    } else {
      auto e = error_of([&] { t._chat("s", "u"); });
      ASSERT_TRUE(e);
      EXPECT_EQ(e->key, "tr_oa_busy");
      EXPECT_EQ(e->kw, (Json{{"retry_after", c.retry_after}}));
    }
    EXPECT_EQ(one.count(), c.requests);
    const auto sleeps = log->sleeps();
    ASSERT_EQ(sleeps.size(), c.sleeps.size());
    // The waits are sums of binary fractions such as 0.6 and 0.25, so they are compared with a
    // small tolerance. The size check above must stop the test first, or this loop could read past
    // the shorter list.
    for (std::size_t i = 0; i < sleeps.size(); ++i) EXPECT_NEAR(sleeps[i], c.sleeps[i], 1e-9);
  }
}

// check goes through the same sending path as a chat: it carries the same headers, waits on a busy
// answer and reports the final failure as a status instead of throwing.
TEST_F(OpenAIFixture, CheckListsModelsWithTheSameHeadersAndRetries) {
  s.on("GET", "/v1/models",
       {api_error(429, "Rate limit reached", "requests", nullptr, "1.5"),
        json_answer(200, Json{{"object", "list"},
                              {"data", Json::array({{{"id", "gpt-4o"}, {"object", "model"}, {"created", 1686935002}, {"owned_by", "openai"}}})}})});
  OpenAITranslator t = make();
  EXPECT_EQ(t.check(), (TranslatorStatus{"tr_ready", Json::object()}));
  ASSERT_EQ(s.count(), 2u);
  const auto req = s.last();
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.target, "/v1/models");
  EXPECT_EQ(req.header("Authorization"), "Bearer " + KEY);
  EXPECT_EQ(req.header("Content-Type"), "application/json");
  ASSERT_EQ(clock->sleeps().size(), 1u);
  // 1.5 from the header plus the jitter of 0.25. This has to be read before the next check runs,
  // because that one adds its own waits to the same clock.
  EXPECT_NEAR(clock->sleeps()[0], 1.75, 1e-9);

  // A single busy answer is repeated until the tries are used up. The status then carries the
  // retry time, so the caller knows more than that the check failed.
  s.on("GET", "/v1/models", {api_error(429, "Rate limit reached", "requests", nullptr, "1.5")});
  EXPECT_EQ(make().check(), (TranslatorStatus{"tr_oa_busy", Json{{"retry_after", 1.5}}}));
  s.on("GET", "/v1/models", {api_error(401, "Incorrect API key provided")});
  EXPECT_EQ(make().check(), (TranslatorStatus{"tr_oa_badkey", Json::object()}));
}

// When the service rejects max_completion_tokens, the request is sent again with the same number
// under max_tokens. The translator keeps the new name, so the second call needs one request: three
// in total, not four.
TEST_F(OpenAIFixture, UnsupportedMaxCompletionTokensSwitchesToMaxTokensForGood) {
  s.on("POST", "/api.openai.com/v1/chat/completions",
       {api_error(400, "Unsupported parameter: 'max_completion_tokens' is not supported with this model. Use 'max_tokens' instead.",
                  "invalid_request_error", "unsupported_parameter"),
        completion("one"), completion("two")});
  OpenAITranslator t = official();
  EXPECT_EQ(t._chat("s", "u", false, std::nullopt, 100), Json("one"));
  EXPECT_EQ(t._chat("s", "u", false, std::nullopt, 200), Json("two"));
  const auto b = bodies();
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0]["max_completion_tokens"], 100);
  EXPECT_FALSE(b[1].contains("max_completion_tokens"));
  EXPECT_EQ(b[1]["max_tokens"], 100);
  EXPECT_EQ(b[1]["reasoning_effort"], "low");  // the repair removed only what the service named
  EXPECT_EQ(b[2]["max_tokens"], 200);          // later requests carry it from the start
  EXPECT_EQ(t.limit_param(), "max_tokens");
  EXPECT_TRUE(t.effort());
}

// A service that rejects max_tokens has no other name left to try, so the limit is dropped
// altogether. It is enough that the message contains the name: the second text complains about the
// value and the third is in capitals.
TEST_F(OpenAIFixture, RejectedLimitOnACompatibleServiceIsDropped) {
  for (const char* msg : {"Unsupported parameter: 'max_tokens' is not supported with this model.",
                          "'max_tokens' must be less than or equal to 4096", "MAX_TOKENS: Extra inputs are not permitted"}) {
    SCOPED_TRACE(msg);
    FakeService one;
    one.on("POST", "/v1/chat/completions", {api_error(400, msg), completion("ok")});
    OpenAITranslator t(KEY, std::string("m"), one.base() + "/v1", clock);
    EXPECT_EQ(t._chat("s", "u"), Json("ok"));
    EXPECT_EQ(t.limit_param(), std::nullopt);
    const auto seen = one.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[1].json().contains("max_tokens"));
    // The last scripted answer is repeated here. A translator that had forgotten the repair would
    // still get "ok", so the body has to be examined too.
    EXPECT_EQ(t._chat("s", "u"), Json("ok"));
    EXPECT_FALSE(one.last().json().contains("max_tokens"));
  }
}

// A repair must change the request, otherwise the same rejection would come back. The official
// address sent reasoning_effort and can leave it out; the compatible one did not send it, so its
// 400 goes to the caller.
TEST_F(OpenAIFixture, RejectedReasoningEffortIsDroppedOnlyWhereItWasSent) {
  s.on("POST", "/api.openai.com/v1/chat/completions",
       {api_error(400, "Unrecognized request argument supplied: reasoning_effort"), completion("ok")});
  OpenAITranslator on_official = official();
  EXPECT_EQ(on_official._chat("s", "u"), Json("ok"));
  EXPECT_FALSE(on_official.effort());
  EXPECT_EQ(on_official.limit_param(), "max_completion_tokens");
  EXPECT_FALSE(s.last().json().contains("reasoning_effort"));

  s.on("POST", "/v1/chat/completions", {api_error(400, "Unrecognized request argument supplied: reasoning_effort")});
  OpenAITranslator compatible = make();
  auto e = error_of([&] { compatible._chat("s", "u"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "tr_oa_http");
  EXPECT_EQ(e->kw["code"], 400);
  EXPECT_EQ(compatible.limit_param(), "max_tokens");
}

// Repairs look at the detail after it is cut to 200 characters. The name begins behind 200
// letters, so it is gone by then, and the rejection is an ordinary error after one request with
// the limit left as it was.
TEST_F(OpenAIFixture, ALimitNamedAfterTheCutIsNotRepaired) {
  s.on("POST", "/v1/chat/completions", {api_error(400, std::string(200, 'x') + " max_tokens is not supported")});
  OpenAITranslator t = make();
  auto e = error_of([&] { t._chat("s", "u"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "tr_oa_http");
  EXPECT_EQ(e->kw, (Json{{"code", 400}, {"detail", std::string(200, 'x')}}));
  EXPECT_EQ(s.count(), 1u);
  EXPECT_EQ(t.limit_param(), "max_tokens");
}

// The first call is sent three times: with both settings, then without the effort, then with the
// limit renamed. The third rejection still removes the limit, but no fourth send follows.
TEST_F(OpenAIFixture, ThreeRepairedRejectionsGiveUpButKeepTheRepairs) {
  s.on("POST", "/api.openai.com/v1/chat/completions",
       {api_error(400, "Unrecognized request argument supplied: reasoning_effort"),
        api_error(400, "Unsupported parameter: 'max_completion_tokens' is not supported with this model. Use 'max_tokens' instead."),
        api_error(400, "Unsupported parameter: 'max_tokens'"), completion("ok")});
  OpenAITranslator t = official();
  auto e = error_of([&] { t._chat("s", "u"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "tr_oa_http");
  // The detail is a fixed text and not the service's last message, because the call ended by
  // running out of sends and not by a rejection that could not be repaired.
  EXPECT_EQ(e->kw, (Json{{"code", 400}, {"detail", "request rejected"}}));
  const auto b = bodies();
  ASSERT_EQ(b.size(), 3u);
  EXPECT_TRUE(b[0].contains("reasoning_effort") && b[0].contains("max_completion_tokens"));
  EXPECT_TRUE(!b[1].contains("reasoning_effort") && b[1].contains("max_completion_tokens"));
  EXPECT_TRUE(!b[2].contains("max_completion_tokens") && b[2].contains("max_tokens"));
  EXPECT_FALSE(t.effort());
  EXPECT_EQ(t.limit_param(), std::nullopt);

  // Takes the fourth scripted answer, which the first call left in the queue. It succeeds at once
  // because all three repairs were kept.
  EXPECT_EQ(t._chat("s", "u"), Json("ok"));
  const Json last = s.last().json();
  for (const char* member : {"reasoning_effort", "max_completion_tokens", "max_tokens"}) EXPECT_FALSE(last.contains(member));
}

// The call goes busy, wait, rejection, repair, busy, wait, success: four requests. A repaired
// request counts its busy tries from the beginning.
TEST_F(OpenAIFixture, EverySendHasItsOwnBusyRetries) {
  s.on("POST", "/api.openai.com/v1/chat/completions",
       {busy(), api_error(400, "reasoning_effort is not supported with this model"), busy(), completion("ok")});
  jitter = 0.0;
  OpenAITranslator t = official();
  EXPECT_EQ(t._chat("s", "u"), Json("ok"));
  EXPECT_EQ(s.count(), 4u);
  // Both waits are the first step of 0.6. If the count ran on across the repair, the second would
  // be 1.2. With a jitter of zero nothing is added, so exact comparison works.
  EXPECT_EQ(clock->sleeps(), (std::vector<double>{0.6, 0.6}));
}

TEST_F(OpenAIFixture, ARedirectIsNotFollowedWithTheKey) {
  Answer moved = raw_answer(302, "", "text/plain");
  // The target is on the same service, so a followed redirect would show up as a second request
  // with /collect as its target.
  moved.headers = {{"Location", s.base() + "/collect"}};
  s.on("POST", "/v1/chat/completions", {moved});
  OpenAITranslator t = make();
  auto e = error_of([&] { t._chat("s", "u"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "tr_oa_http");
  EXPECT_EQ(e->kw["code"], 302);
  ASSERT_EQ(s.count(), 1u);
  EXPECT_EQ(s.last().target, "/v1/chat/completions");
}

TEST_F(OpenAIFixture, NoServiceSlowServiceAndBadAddress) {
  // Nothing listens on this port, so the connection is refused right away, and check turns that
  // into a status with the reason.
  OpenAITranslator refused(KEY, std::string("m"), "http://127.0.0.1:" + std::to_string(test::unused_port()) + "/v1", clock);
  EXPECT_EQ(refused.check(), (TranslatorStatus{"tr_oa_conn", Json{{"e", "refused"}}}));

  // Declared before the service that uses it. Locals are destroyed in reverse order, so the event
  // is still alive while the service shuts down.
  Event release;
  FakeService slow;
  Answer late = completion("late");
  late.hold = &release;
  slow.on("POST", "/v1/chat/completions", {late});
  OpenAITranslator t(KEY, std::string("m"), slow.base() + "/v1", clock);
  auto e = error_of([&] { t._chat("s", "u", false, 1.0); });
  // Must come before the assertion: ASSERT_TRUE leaves the function when it fails, and the answer
  // would then still be held back.
  release.set();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kw, (Json{{"e", "timeout"}}));
  // A time-out is not a busy answer, so it is not retried.
  EXPECT_EQ(slow.count(), 1u);

  // An address that is no web address is a plain error, not a back-end failure.
  OpenAITranslator bad(KEY, std::string("m"), std::string("api.example.com/v1"), clock);
  EXPECT_THROW(bad._chat("s", "u"), std::runtime_error);
  // check throws here as well, although for other failures it returns a status.
  EXPECT_THROW(bad.check(), std::runtime_error);
}

// One translator is used by two threads at once while its settings change: the first chat request
// is rejected and drops the limit as the other thread runs its checks. Both must succeed every
// time, so no request may suffer from the change.
TEST_F(OpenAIFixture, WorkerAndStatusCheckShareOneObject) {
  s.on("POST", "/v1/chat/completions", {api_error(400, "max_tokens is not supported"), completion("ok")});
  s.on("GET", "/v1/models", {json_answer(200, Json{{"object", "list"}, {"data", Json::array()}})});
  OpenAITranslator t = make();
  // Both threads count into this, so it is atomic. The expected 40 is 20 chats plus 20 checks; the
  // rejected request does not lower it, since its call succeeds after the repair.
  std::atomic<int> ready{0};
  test::Thread worker([&] {  // the translation worker
    for (int i = 0; i < 20; ++i)
      if (t._chat("s", "u") == Json("ok")) ++ready;
  });
  test::Thread status([&] {  // the status thread
    for (int i = 0; i < 20; ++i)
      if (t.check().key == "tr_ready") ++ready;
  });
  // Both threads are joined before the results are read. They refer to locals of this test, which
  // must not go away while a thread still runs.
  worker.join("the worker's 20 requests");
  status.join("the status thread's 20 checks");
  EXPECT_EQ(ready.load(), 40);
  EXPECT_EQ(t.limit_param(), std::nullopt);
}

}  // namespace
}  // namespace qm
