// The back-end factory: every "translator" value, the settings each back-end is built from, and
// settings values of the wrong type from a hand-edited file.
#include "translation/factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "translation/claude.h"
#include "translation/cloud.h"
#include "translation/demo.h"
#include "translation/ollama.h"
#include "translation/openai.h"

namespace qm {
namespace {

std::string kind_of(const std::shared_ptr<Translator>& t) {
  if (!t) return "null";
  const Translator& r = *t;
  if (typeid(r) == typeid(NoTranslator)) return "none";
  if (typeid(r) == typeid(OllamaTranslator)) return "ollama";
  if (typeid(r) == typeid(ClaudeTranslator)) return "claude";
  if (typeid(r) == typeid(OpenAITranslator)) return "openai";
  if (typeid(r) == typeid(CloudTranslator)) return "cloud";
  if (typeid(r) == typeid(DemoTranslator)) return "demo";
  return "other";
}

TEST(Factory, TranslatorValueChoosesTheBackEnd) {
  struct Case {
    Json settings;
    std::string kind;
  } cases[] = {
      {Json::object(), "none"},
      {{{"translator", "none"}}, "none"},
      {{{"translator", ""}}, "none"},
      {{{"translator", "Ollama"}}, "none"},
      {{{"translator", " ollama"}}, "none"},
      {{{"translator", "off"}}, "none"},
      {{{"translator", "ollama"}}, "ollama"},
      {{{"translator", "claude"}}, "claude"},
      {{{"translator", "openai"}}, "openai"},
      {{{"translator", "cloud"}}, "cloud"},
      {{{"translator", "demo"}}, "demo"},
      // Hand-edited files.
      {{{"translator", 5}}, "none"},
      {{{"translator", nullptr}}, "none"},
      {{{"translator", true}}, "none"},
      {{{"translator", {"ollama"}}}, "none"},
      {{{"translator", {{"name", "ollama"}}}}, "none"},
      {Json::array({"translator", "ollama"}), "none"},
      {Json("ollama"), "none"},
      {Json(nullptr), "none"},
      {Json(3), "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(json_dump(c.settings));
    std::shared_ptr<Translator> t;
    EXPECT_NO_THROW(t = make_translator(c.settings));
    EXPECT_EQ(kind_of(t), c.kind);
  }
  EXPECT_FALSE(make_translator(Json::object())->enabled());
}

TEST(Factory, EachCallBuildsANewObject) {
  const Json s = {{"translator", "demo"}};
  EXPECT_NE(make_translator(s), make_translator(s));
}

TEST(Factory, OllamaSettings) {
  auto t = std::dynamic_pointer_cast<OllamaTranslator>(
      make_translator({{"translator", "ollama"}, {"ollama_model", "qwen3:8b"}, {"ollama_url", "http://box:11434/"}}));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->model(), "qwen3:8b");
  EXPECT_EQ(t->url(), "http://box:11434");

  t = std::dynamic_pointer_cast<OllamaTranslator>(make_translator({{"translator", "ollama"}}));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->model(), "gemma4:31b-cloud");
  EXPECT_EQ(t->url(), "http://localhost:11434");

  // Present but empty is passed on; the wrong type counts as absent.
  t = std::dynamic_pointer_cast<OllamaTranslator>(
      make_translator({{"translator", "ollama"}, {"ollama_model", ""}, {"ollama_url", 11434}}));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->model(), "");
  EXPECT_EQ(t->url(), "http://localhost:11434");
}

TEST(Factory, ClaudeWithoutAKeyReportsItWithoutSending) {
  for (const Json& key : {Json(""), Json(nullptr), Json(42)}) {
    auto t = std::dynamic_pointer_cast<ClaudeTranslator>(make_translator({{"translator", "claude"}, {"claude_key", key}}));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->model(), "claude-haiku-5-5");
    EXPECT_EQ(t->check(), (TranslatorStatus{"tr_claude_nokey", Json::object()}));
  }
  auto t = std::dynamic_pointer_cast<ClaudeTranslator>(make_translator({{"translator", "claude"}, {"claude_model", "claude-x"}}));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->model(), "claude-x");
  EXPECT_EQ(t->url(), ClaudeTranslator::API);
}

TEST(Factory, OpenAISettings) {
  auto t = std::dynamic_pointer_cast<OpenAITranslator>(make_translator({{"translator", "openai"}}));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->url(), OpenAITranslator::API);
  EXPECT_EQ(t->model(), "gpt-6-luna");
  EXPECT_TRUE(t->effort());
  EXPECT_EQ(t->check(), (TranslatorStatus{"tr_oa_nokey", Json::object()}));

  // An empty address reaches the constructor, which falls back to the official one.
  t = std::dynamic_pointer_cast<OpenAITranslator>(make_translator({{"translator", "openai"}, {"openai_url", ""}}));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->url(), OpenAITranslator::API);

  t = std::dynamic_pointer_cast<OpenAITranslator>(make_translator(
      {{"translator", "openai"}, {"openai_url", "http://127.0.0.1:8080/v1/"}, {"openai_model", "qwen"}, {"openai_key", "k"}}));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->url(), "http://127.0.0.1:8080/v1");
  EXPECT_EQ(t->model(), "qwen");
  EXPECT_FALSE(t->effort());
  EXPECT_EQ(t->limit_param(), "max_tokens");
}

TEST(Factory, CloudSettings) {
  auto t = std::dynamic_pointer_cast<CloudTranslator>(make_translator(
      {{"translator", "cloud"}, {"cloud_url", "https://relay.example/"}, {"cloud_code", "abc"}, {"app_version", "0.23.1"}}));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->url(), "https://relay.example");
  EXPECT_EQ(t->version(), "0.23.1");
  EXPECT_EQ(t->check(), (TranslatorStatus{"tr_ready", Json::object()}));
  EXPECT_EQ(t->quota(), nullptr);

  t = std::dynamic_pointer_cast<CloudTranslator>(make_translator({{"translator", "cloud"}, {"cloud_code", Json::array()}}));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->url(), "");
  EXPECT_EQ(t->version(), "");
  EXPECT_EQ(t->check(), (TranslatorStatus{"tr_cloud_nocode", Json::object()}));
}

TEST(Factory, DemoWhateverElseTheSettingsHoldAndOnTheGivenClock) {
  auto clock = std::make_shared<FakeClock>(0.0);
  auto t = make_translator({{"translator", "demo"}, {"ollama_url", 5}, {"openai_key", nullptr}, {"cloud_url", "x"}}, clock);
  EXPECT_EQ(kind_of(t), "demo");
  t->translate_in("hello", "en");
  EXPECT_NEAR(clock->monotonic(), 0.5, 1e-9);
}

TEST(Factory, NoSettingsValueOfTheWrongTypeThrows) {
  const char* kinds[] = {"none", "ollama", "claude", "openai", "cloud", "demo"};
  const char* keys[] = {"ollama_model", "ollama_url", "claude_key", "claude_model", "openai_key",
                        "openai_model", "openai_url", "cloud_url", "cloud_code", "app_version"};
  const Json odd[] = {nullptr, 0, -1.5, true, Json::array({"x"}), Json::object({{"a", 1}}), "\xff\xfe", std::string(10000, '/')};
  for (const char* kind : kinds)
    for (const char* key : keys)
      for (const Json& value : odd) {
        SCOPED_TRACE(std::string(kind) + " " + key + " " + json_dump(value));
        std::shared_ptr<Translator> t;
        EXPECT_NO_THROW(t = make_translator({{"translator", kind}, {key, value}}));
        EXPECT_EQ(kind_of(t), kind);
      }
}

}  // namespace
}  // namespace qm
