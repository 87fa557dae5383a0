// test-labels: threads
// The Anthropic back-end against a stand-in that answers as the Messages API does: the headers
// and bodies it sends, the documented error answers, and that the key stays out of every text.
#include "translation/claude.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_service.h"
#include "support/translator_checks.h"
#include "translation/prompts.h"

namespace qm {
namespace {

using test::Answer;
using test::error_of;
using test::FakeService;
using test::json_answer;
using test::raw_answer;

const std::string KEY = "sk-ant-api03-Secret1234567890";

Json message(const Json& content) {
  return {{"id", "msg_013Zva2CMHLNnXjNJJKqJ2EF"},
          {"type", "message"},
          {"role", "assistant"},
          {"model", "claude-haiku-5-5"},
          {"content", content},
          {"stop_reason", "end_turn"},
          {"stop_sequence", nullptr},
          {"usage", {{"input_tokens", 2095}, {"output_tokens", 503}}}};
}

Answer text_message(const std::string& text) {
  return json_answer(200, message(Json::array({{{"type", "text"}, {"text", text}}})));
}

Answer api_error(int status, const std::string& type, const std::string& msg) {
  return json_answer(status, Json{{"type", "error"},
                                  {"error", {{"type", type}, {"message", msg}}},
                                  {"request_id", "req_011CSHoEeqs5C35K2UUqR7Fy"}});
}

struct ClaudeFixture : ::testing::Test {
  FakeService s;
  ClaudeTranslator make(const OptText& key = KEY, const std::string& model = "claude-haiku-5-5") {
    return ClaudeTranslator(key, model, s.base() + "/v1");
  }
};

TEST_F(ClaudeFixture, JsonRequestCarriesTheHeadersAndTheDocumentedBody) {
  s.on("POST", "/v1/messages", {text_message("{\"language\": \"German\", \"translation\": \"Hello!\"}")});
  ClaudeTranslator t = make("  " + KEY + "\n");
  EXPECT_EQ(t.translate_in("Hallo!", "en"), (TranslateInResult{"Hello!", "de"}));

  const auto req = s.last();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/v1/messages");
  EXPECT_EQ(req.header("x-api-key"), KEY);
  EXPECT_EQ(req.header("anthropic-version"), "2023-06-01");
  EXPECT_EQ(req.header("content-type"), "application/json");
  EXPECT_FALSE(req.has("Expect"));
  const Json expected = {
      {"model", "claude-haiku-5-5"},
      {"max_tokens", 800},
      {"temperature", 0.3},
      {"system", ModelTranslator::incoming_system("en") + " Respond with the JSON object only, no other text."},
      {"messages", Json::array({{{"role", "user"},
                                 {"content", with_context("Hallo!", std::nullopt, "Message to translate")}}})}};
  EXPECT_EQ(json_dump(req.json()), json_dump(expected));
}

TEST_F(ClaudeFixture, PlainRequestKeepsTheSystemTextAndJoinsTextBlocks) {
  s.on("POST", "/v1/messages",
       {json_answer(200, message(Json::array({{{"type", "text"}, {"text", " Klar, "}},
                                              {{"type", "tool_use"}, {"id", "toolu_01"}, {"name", "x"}, {"input", Json::object()}},
                                              {{"type", "text"}, {"text", "ich komme! "}}})))});
  ClaudeTranslator t = make(KEY, " my-model ");
  EXPECT_EQ(t.translate_reply("sure, coming", "de", std::nullopt, "en"), "Klar, ich komme!");
  const Json body = s.last().json();
  EXPECT_EQ(body["system"], ModelTranslator::reply_system("de", std::nullopt));
  EXPECT_EQ(body["temperature"], 0.2);
  EXPECT_EQ(body["max_tokens"], 700);
  EXPECT_EQ(body["model"], " my-model ");  // sent as given
}

TEST_F(ClaudeFixture, SuggestAsksForJsonWithTheSuggestLimit) {
  s.on("POST", "/v1/messages", {text_message("```json\n{\"options\": [{\"reply\": \"Klar!\", \"mine\": \"Sure!\"}]}\n```")});
  ClaudeTranslator t = make();
  EXPECT_EQ(t.suggest("Hilfst du?", "de", "en"), (std::vector<Suggestion>{{"Klar!", "Sure!"}}));
  const Json body = s.last().json();
  EXPECT_EQ(body["max_tokens"], 1200);
  EXPECT_EQ(body["system"], ModelTranslator::suggest_system("de", "en", std::nullopt, std::nullopt) +
                                " Respond with the JSON object only, no other text.");
}

TEST_F(ClaudeFixture, EmptyModelMeansTheDefaultAndOtherBlocksGiveEmptyText) {
  s.on("POST", "/v1/messages",
       {json_answer(200, message(Json::array({{{"type", "thinking"}, {"thinking", "hm"}}, "odd", 5})))});
  ClaudeTranslator t = make(KEY, "");
  EXPECT_EQ(t._chat("s", "u"), Json(""));
  EXPECT_EQ(s.last().json()["model"], "claude-haiku-5-5");
  EXPECT_EQ(t._chat("s", "u", true), (Json{{"_raw", ""}}));
}

TEST_F(ClaudeFixture, WithoutAKeyNothingIsSent) {
  for (const OptText& key : {OptText{}, OptText{""}, OptText{"   "}}) {
    ClaudeTranslator t = make(key);
    EXPECT_EQ(test::error_key([&] { t.translate_in("hi", "de"); }), "tr_claude_nokey");
    EXPECT_EQ(t.check(), (TranslatorStatus{"tr_claude_nokey", Json::object()}));
  }
  EXPECT_EQ(s.count(), 0u);
}

TEST_F(ClaudeFixture, AKeyWithALineBreakIsRefusedBeforeSending) {
  ClaudeTranslator t = make("sk-ant-1\r\nX-Injected: yes");
  auto e = error_of([&] { t._chat("s", "u"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "tr_claude_badkey");
  test::expect_no_secret(*e, "sk-ant-1");
  EXPECT_EQ(t.check().key, "tr_claude_badkey");
  EXPECT_EQ(s.count(), 0u);
}

TEST_F(ClaudeFixture, ErrorAnswersMapToTheirKeys) {
  const std::string html = "<html><head><title>502 Bad Gateway</title></head><body>" + std::string(300, '-') + "</body></html>";
  struct Case {
    const char* name;
    Answer answer;
    std::string key;
    Json kw;
  } cases[] = {
      {"bad key", api_error(401, "authentication_error", "invalid x-api-key"), "tr_claude_badkey", Json::object()},
      {"401 whatever it says", api_error(401, "invalid_request_error", "credit"), "tr_claude_badkey", Json::object()},
      {"no credit",
       api_error(400, "invalid_request_error",
                 "Your credit balance is too low to access the Anthropic API. Please go to Plans & Billing to upgrade or purchase credits."),
       "tr_claude_credit", Json::object()},
      {"credit in capitals", api_error(400, "invalid_request_error", "CREDIT exhausted"), "tr_claude_credit", Json::object()},
      {"credit in a page that is not JSON", raw_answer(400, "<p>No Credit left</p>", "text/html"), "tr_claude_credit", Json::object()},
      {"other bad request", api_error(400, "invalid_request_error", "max_tokens: Field required"), "tr_claude_http",
       {{"code", 400}, {"detail", "max_tokens: Field required"}}},
      {"forbidden", api_error(403, "permission_error", "Your API key does not have permission to use the specified resource."),
       "tr_claude_forbidden", Json::object()},
      {"rate limit", api_error(429, "rate_limit_error", "Number of request tokens has exceeded your per-minute rate limit"),
       "tr_claude_busy", Json::object()},
      {"overloaded", api_error(529, "overloaded_error", "Overloaded"), "tr_claude_busy", Json::object()},
      {"not found", api_error(404, "not_found_error", "model: claude-nope"), "tr_claude_http",
       {{"code", 404}, {"detail", "model: claude-nope"}}},
      {"server error", api_error(500, "api_error", "Internal server error"), "tr_claude_http",
       {{"code", 500}, {"detail", "Internal server error"}}},
      {"gateway page cut to 200", raw_answer(502, html, "text/html"), "tr_claude_http", {{"code", 502}, {"detail", html.substr(0, 200)}}},
      {"error without message", json_answer(500, Json{{"error", {{"type", "api_error"}}}}), "tr_claude_http",
       {{"code", 500}, {"detail", "{\"error\": {\"type\": \"api_error\"}}"}}},
      {"success that is not JSON", raw_answer(200, "OK", "text/plain"), "tr_claude_conn", {{"e", "JSON"}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    s.on("POST", "/v1/messages", {c.answer});
    s.on("GET", "/v1/models", {c.answer});
    ClaudeTranslator t = make();
    auto e = error_of([&] { t.translate_in("hi", "de"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->key, c.key);
    EXPECT_EQ(e->kw, c.kw);
    test::expect_no_secret(*e, KEY);
    // The status test words the same failure the same way.
    EXPECT_EQ(t.check(), (TranslatorStatus{c.key, c.kw}));
  }
}

TEST_F(ClaudeFixture, AKeyEchoedByTheServiceIsMasked) {
  s.on("POST", "/v1/messages", {api_error(400, "invalid_request_error", "bad header value " + KEY)});
  ClaudeTranslator t = make();
  auto e = error_of([&] { t._chat("s", "u"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kw["detail"], "bad header value ***");
  test::expect_no_secret(*e, KEY);
}

TEST_F(ClaudeFixture, ARedirectIsNotFollowedWithTheKey) {
  Answer moved = raw_answer(307, "", "text/plain");
  moved.headers = {{"Location", s.base() + "/elsewhere"}};
  s.on("POST", "/v1/messages", {moved});
  ClaudeTranslator t = make();
  auto e = error_of([&] { t._chat("s", "u"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "tr_claude_http");
  EXPECT_EQ(e->kw["code"], 307);
  ASSERT_EQ(s.count(), 1u);
  EXPECT_EQ(s.last().target, "/v1/messages");
}

TEST_F(ClaudeFixture, CheckAsksForOneModelWithTheSameHeaders) {
  s.on("GET", "/v1/models",
       {json_answer(200, Json{{"data", Json::array({{{"type", "model"},
                                                     {"id", "claude-haiku-5-5"},
                                                     {"display_name", "Claude Haiku"},
                                                     {"created_at", "2025-02-19T00:00:00Z"}}})},
                              {"has_more", true},
                              {"first_id", "claude-haiku-5-5"},
                              {"last_id", "claude-haiku-5-5"}})});
  ClaudeTranslator t = make();
  EXPECT_EQ(t.check(), (TranslatorStatus{"tr_ready", Json::object()}));
  const auto req = s.last();
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.target, "/v1/models?limit=1");
  EXPECT_EQ(req.header("x-api-key"), KEY);
  EXPECT_EQ(req.header("anthropic-version"), "2023-06-01");
  EXPECT_EQ(req.header("content-type"), "application/json");
  // Any JSON will do.
  s.on("GET", "/v1/models", {json_answer(200, Json::array())});
  EXPECT_EQ(t.check().key, "tr_ready");
}

TEST_F(ClaudeFixture, NoServiceOrASlowOneIsAConnectionError) {
  ClaudeTranslator refused(KEY, "m", "http://127.0.0.1:" + std::to_string(test::unused_port()) + "/v1");
  EXPECT_EQ(refused.check(), (TranslatorStatus{"tr_claude_conn", Json{{"e", "refused"}}}));

  Event release;
  FakeService slow;
  Answer late = text_message("late");
  late.hold = &release;
  slow.on("POST", "/v1/messages", {late});
  ClaudeTranslator t(KEY, "m", slow.base() + "/v1");
  auto e = error_of([&] { t._chat("s", "u", false, 1.0); });
  release.set();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "tr_claude_conn");
  EXPECT_EQ(e->kw, (Json{{"e", "timeout"}}));
}

TEST(ClaudeBackend, TheOfficialAddress) {
  EXPECT_EQ(std::string(ClaudeTranslator::API), "https://api.anthropic.com/v1");
  EXPECT_EQ(ClaudeTranslator(std::string("k")).url(), ClaudeTranslator::API);
}

}  // namespace
}  // namespace qm
