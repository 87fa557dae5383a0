// test-labels: threads
// The local model server back-end against a stand-in that answers as Ollama's /api/chat and
// /api/tags do.
#include "translation/ollama.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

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

// A non-streaming /api/chat answer as Ollama sends it.
Answer chat_reply(const std::string& content) {
  return json_answer(200, Json{{"model", "llama3.2"},
                               {"created_at", "2025-01-01T10:00:00.000000Z"},
                               {"message", {{"role", "assistant"}, {"content", content}}},
                               {"done_reason", "stop"},
                               {"done", true},
                               {"total_duration", 4883583458},
                               {"prompt_eval_count", 26},
                               {"eval_count", 290}});
}

Answer tags_reply(const std::vector<std::string>& names) {
  Json models = Json::array();
  for (const auto& n : names)
    models.push_back({{"name", n}, {"model", n}, {"size", 3825819519}, {"digest", "fe938a131f40"}});
  return json_answer(200, Json{{"models", models}});
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(OllamaBackend, ConstructorKeepsModelAndDropsTrailingSlashes) {
  OllamaTranslator plain;
  EXPECT_EQ(plain.model(), "gemma4:31b-cloud");
  EXPECT_EQ(plain.url(), "http://localhost:11434");
  EXPECT_TRUE(plain.enabled());
  OllamaTranslator slashed(" m ", "http://host:1///");
  EXPECT_EQ(slashed.model(), " m ");
  EXPECT_EQ(slashed.url(), "http://host:1");
}

TEST(OllamaBackend, TranslateInSendsAJsonChatRequest) {
  FakeService s;
  s.on("POST", "/api/chat", {chat_reply("{\"language\": \"German\", \"translation\": \"Hi, can you help?\"}")});
  OllamaTranslator t("llama3.2", s.base() + "//");
  TranslateInResult r = t.translate_in("Hallo, kannst du helfen?", "en");
  EXPECT_EQ(r, (TranslateInResult{"Hi, can you help?", "de"}));

  ASSERT_EQ(s.count(), 1u);
  const auto req = s.last();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/api/chat");
  EXPECT_EQ(req.header("Content-Type"), "application/json");
  const Json expected = {
      {"model", "llama3.2"},
      {"stream", false},
      {"keep_alive", "30m"},
      {"options", {{"temperature", 0.3}, {"num_predict", 800}}},
      {"messages",
       Json::array({{{"role", "system"}, {"content", ModelTranslator::incoming_system("en")}},
                    {{"role", "user"},
                     {"content", with_context("Hallo, kannst du helfen?", std::nullopt, "Message to translate")}}})},
      {"format", "json"}};
  // Member order included: the body is compared as text.
  EXPECT_EQ(json_dump(req.json()), json_dump(expected));
}

TEST(OllamaBackend, PlainRequestHasNoFormatAndTheReplyLimit) {
  FakeService s;
  s.on("POST", "/api/chat", {chat_reply("<think>the user wants German</think>\n Klar, ich komme! ")});
  OllamaTranslator t("llama3.2", s.base());
  EXPECT_EQ(t.translate_reply("sure, coming", "de", std::nullopt, "en"), "Klar, ich komme!");
  const Json body = s.last().json();
  EXPECT_FALSE(body.contains("format"));
  EXPECT_EQ(body["options"]["temperature"], 0.2);
  EXPECT_EQ(body["options"]["num_predict"], 700);
}

TEST(OllamaBackend, SuggestReadsTheOptionsOfTheAnswer) {
  FakeService s;
  s.on("POST", "/api/chat",
       {chat_reply("{\"options\": [{\"reply\": \"Klar!\", \"mine\": \"Sure!\"}, {\"reply\": \"Gleich.\", \"ru\": \"Сейчас.\"}]}")});
  OllamaTranslator t("llama3.2", s.base());
  auto out = t.suggest("Kannst du helfen?", "de", "en");
  EXPECT_EQ(out, (std::vector<Suggestion>{{"Klar!", "Sure!"}, {"Gleich.", "Сейчас."}}));
  EXPECT_EQ(s.last().json()["options"]["num_predict"], 1200);
}

TEST(OllamaBackend, ReasoningBlocksAndOddShapesOfTheAnswer) {
  struct Case {
    const char* name;
    Answer answer;
    std::string expected;  // the plain chat result
  } cases[] = {
      {"block before text", chat_reply("<think>a\nb</think>Hello"), "Hello"},
      {"two blocks", chat_reply("<think>x</think>Hel<think>y</think>lo"), "Hello"},
      {"unclosed block stays", chat_reply("<think>Hello"), "<think>Hello"},
      {"no message", json_answer(200, Json{{"done", true}}), ""},
      {"message without content", json_answer(200, Json{{"message", {{"role", "assistant"}}}}), ""},
      {"message not an object", json_answer(200, Json{{"message", "hi"}}), ""},
      {"answer not an object", json_answer(200, Json::array({1, 2})), ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService s;
    s.on("POST", "/api/chat", {c.answer});
    OllamaTranslator t("m", s.base());
    EXPECT_EQ(t._chat("sys", "user"), Json(c.expected));
  }
}

TEST(OllamaBackend, AnEmptyReplyIsAFormatError) {
  FakeService s;
  s.on("POST", "/api/chat", {chat_reply("  ")});
  OllamaTranslator t("m", s.base());
  EXPECT_EQ(test::error_key([&] { t.translate_reply("hi", "de", std::nullopt, "en"); }), "tr_err_format");
}

TEST(OllamaBackend, FailuresBecomeHttpOrConnectionErrors) {
  const std::string long_body = "{\"error\": \"" + std::string(300, 'x') + "\"}";
  struct Case {
    const char* name;
    Answer answer;
    std::string key;
    Json kw;
  } cases[] = {
      {"missing model", json_answer(404, Json{{"error", "model \"llama9\" not found, try pulling it first"}}),
       "tr_err_http", {{"code", 404}, {"detail", "{\"error\": \"model \\\"llama9\\\" not found, try pulling it first\"}"}}},
      {"long error body cut to 200 characters", raw_answer(500, long_body), "tr_err_http",
       {{"code", 500}, {"detail", long_body.substr(0, 200)}}},
      {"cut counts characters", raw_answer(500, repeat("ж", 199) + "xyz"), "tr_err_http",
       {{"code", 500}, {"detail", repeat("ж", 199) + "x"}}},
      {"undecodable bytes replaced", raw_answer(502, "bad \xff gateway", "text/plain"), "tr_err_http",
       {{"code", 502}, {"detail", "bad \xef\xbf\xbd gateway"}}},
      {"success that is not JSON", raw_answer(200, "<html>proxy</html>", "text/html"), "tr_err_conn", {{"e", "JSON"}}},
      {"success that is not UTF-8", raw_answer(200, "{\"message\": \"\xff\"}"), "tr_err_conn", {{"e", "JSON"}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService s;
    s.on("POST", "/api/chat", {c.answer});
    OllamaTranslator t("llama9", s.base());
    auto e = error_of([&] { t.translate_in("hola", "en"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->key, c.key);
    EXPECT_EQ(e->kw, c.kw);
  }
}

TEST(OllamaBackend, NoServerOrBadAddressIsAConnectionError) {
  OllamaTranslator refused("m", "http://127.0.0.1:" + std::to_string(test::unused_port()));
  auto e = error_of([&] { refused._chat("s", "u"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "tr_err_conn");
  EXPECT_EQ(e->kw, (Json{{"e", "refused"}}));

  OllamaTranslator malformed("m", "localhost:11434");
  e = error_of([&] { malformed._chat("s", "u"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "tr_err_conn");
  EXPECT_EQ(e->kw, (Json{{"e", "URL"}}));
}

TEST(OllamaBackend, ASlowServerHitsTheTimeout) {
  Event release;  // outlives the server, whose handler waits on it
  FakeService s;
  Answer slow = chat_reply("late");
  slow.hold = &release;
  s.on("POST", "/api/chat", {slow});
  OllamaTranslator t("m", s.base());
  auto e = error_of([&] { t._chat("s", "u", false, 1.0); });
  release.set();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "tr_err_conn");
  EXPECT_EQ(e->kw, (Json{{"e", "timeout"}}));
}

TEST(OllamaBackend, AServerThatTricklesItsAnswerIsAConnectionErrorToo) {
  test::LocalServer s;
  s.server().Post("/api/chat", test::trickle(std::chrono::milliseconds(300)));
  OllamaTranslator t("m", s.base());
  const auto start = std::chrono::steady_clock::now();
  auto e = error_of([&] { t._chat("s", "u", false, 1.0); });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "tr_err_conn");
  EXPECT_EQ(e->kw, (Json{{"e", "timeout"}}));
  EXPECT_LT(seconds, 3.5);
}

TEST(OllamaBackend, CheckReadsTheInstalledModels) {
  struct Case {
    const char* name;
    std::string model;
    Answer answer;
    TranslatorStatus expected;
  } cases[] = {
      {"cloud model, empty list", "gemma4:31b-cloud", tags_reply({}), {"tr_ready", Json::object()}},
      {"cloud in any case", "Foo-CLOUD", tags_reply({}), {"tr_ready", Json::object()}},
      {"name without tag, any tag listed", "llama3", tags_reply({"mistral:7b", "llama3:latest"}), {"tr_ready", Json::object()}},
      {"same name and tag", "llama3:8b", tags_reply({"llama3:8b"}), {"tr_ready", Json::object()}},
      {"other tag only", "llama3:8b", tags_reply({"llama3:latest"}), {"tr_no_model", {{"m", "llama3:8b"}}}},
      {"case differs", "Llama3", tags_reply({"llama3:latest"}), {"tr_no_model", {{"m", "Llama3"}}}},
      {"no models member", "llama3", json_answer(200, Json::object()), {"tr_no_model", {{"m", "llama3"}}}},
      {"error status", "gemma4:31b-cloud", json_answer(500, Json{{"error", "boom"}}), {"tr_no_ollama", Json::object()}},
      {"not JSON", "gemma4:31b-cloud", raw_answer(200, "Ollama is running", "text/plain"), {"tr_no_ollama", Json::object()}},
      {"not an object", "gemma4:31b-cloud", json_answer(200, Json::array()), {"tr_no_ollama", Json::object()}},
      {"models not a list", "llama3", json_answer(200, Json{{"models", "llama3"}}), {"tr_no_ollama", Json::object()}},
      {"models not objects", "llama3", json_answer(200, Json{{"models", {"llama3"}}}), {"tr_no_ollama", Json::object()}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService s;
    s.on("GET", "/api/tags", {c.answer});
    OllamaTranslator t(c.model, s.base() + "/");
    EXPECT_EQ(t.check(), c.expected);
    EXPECT_EQ(s.last().target, "/api/tags");
  }
}

TEST(OllamaBackend, CheckOnAStoppedServerSaysNotRunningForEveryModel) {
  const std::string url = "http://127.0.0.1:" + std::to_string(test::unused_port());
  for (const char* model : {"gemma4:31b-cloud", "llama3"}) {
    OllamaTranslator t(model, url);
    EXPECT_EQ(t.check(), (TranslatorStatus{"tr_no_ollama", Json::object()}));
  }
}

}  // namespace
}  // namespace qm
