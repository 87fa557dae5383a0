// The demo back-end: canned answers for the demo feed's lines and its short waits, timed on a
// fake clock.
#include "translation/demo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qm {
namespace {

struct DemoFixture : ::testing::Test {
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(100.0);
  DemoTranslator t{clock};
  double waited(double since) const { return clock->monotonic() - since; }
};

TEST_F(DemoFixture, TranslateInAnswersFromTheTableAfterHalfASecond) {
  struct Case {
    std::string text, my;
    TranslateInResult expected;
  } cases[] = {
      {"Всем привет!", "ru", {std::nullopt, "ru"}},
      {"Всем привет!", "en", {"Hi everyone!", "ru"}},
      {"WTS [Linen Cloth] x20, 1g", "ru", {"Продаю [Linen Cloth] x20 за 1 золотой", "en"}},
      {"WTS [Linen Cloth] x20, 1g", "de", {std::nullopt, "en"}},  // the row has no English text
      {"이거 특성은 어디서 초기화 하나요?", "de", {"Where can I reset talents?", "ko"}},
      {"lfm deadmines need healer, pst", "ru", {"Собираем группу в Мёртвые копи, нужен лекарь — пишите в личку", "en"}},
      {"Hallo! Kannst du mir bei der Quest helfen?", "de", {std::nullopt, "de"}},
      {"すみません、オーグリマーはどこですか？", "en", {"Excuse me, where is Orgrimmar?", "ja"}},
      {"ty! inv pls", "en", {std::nullopt, "en"}},
      // Not in the table: the script guess, or English.
      {"anyone for ragefire?", "en", {std::nullopt, "en"}},
      {"anyone for ragefire?", "ru", {"(перевод) anyone for ragefire?", "en"}},
      {"anyone for ragefire?", "de", {"(translation) anyone for ragefire?", "en"}},
      {"кто идёт в рейд", "ru", {std::nullopt, "ru"}},
      {"кто идёт в рейд", "en", {"(translation) кто идёт в рейд", "ru"}},
      // Looked up exactly: no trimming, no case folding.
      {"Всем привет! ", "en", {"(translation) Всем привет! ", "ru"}},
      {"TY! INV PLS", "ru", {"(перевод) TY! INV PLS", "en"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.my);
    const double start = clock->monotonic();
    EXPECT_EQ(t.translate_in(c.text, c.my), c.expected);
    EXPECT_NEAR(waited(start), 0.5, 1e-9);
  }
}

TEST_F(DemoFixture, TranslateReplyAnswersAtOnce) {
  const double start = clock->monotonic();
  EXPECT_EQ(t.translate_reply("x", "de", std::nullopt, "en"), "Klar, ich komme gleich und helfe dir!");
  EXPECT_EQ(t.translate_reply("x", "ru", std::nullopt, "en"), "Конечно, сейчас подойду и помогу!");
  EXPECT_EQ(t.translate_reply("x", std::nullopt, "Hallo", "de"), "Sure, give me a minute and I'll come help!");
  EXPECT_EQ(t.translate_reply("x", "fr", std::nullopt, "en"), "Sure, give me a minute and I'll come help!");
  EXPECT_EQ(waited(start), 0.0);
}

TEST_F(DemoFixture, SuggestPicksTheSetByTargetLanguageAndTagsRepeats) {
  const double start = clock->monotonic();
  EXPECT_EQ(t.suggest("anything", "de", "ru"),
            (std::vector<Suggestion>{{"Klar, wo bist du?", "Конечно, где ты?"},
                                     {"Gleich, gib mir 5 Minuten.", "Сейчас, дай мне 5 минут."},
                                     {"Sorry, ich habe gerade keine Zeit.", "Извини, сейчас нет времени."}}));
  EXPECT_NEAR(waited(start), 0.7, 1e-9);

  // Neither Russian nor English: the English meanings; any other target: the English set.
  EXPECT_EQ(t.suggest("other text", std::nullopt, "ja"),
            (std::vector<Suggestion>{{"Sure, where are you?", "Sure, where are you?"},
                                     {"Give me 5 min.", "Give me 5 min."},
                                     {"Sorry, busy right now.", "Sorry, busy right now."}}));

  EXPECT_EQ(t.suggest("x", "en", "en", std::nullopt, std::vector<std::string>{}, std::nullopt),
            t.suggest("y", "fr", "en"));  // an empty avoid list and no tone: untagged

  struct Case {
    OptList avoid;
    OptText tone;
    std::string tag;
  } cases[] = {
      {std::nullopt, "firm", " (твёрдо)"},
      {std::nullopt, "hint", " (подсказка)"},
      {std::nullopt, "funny", " (шутливо)"},
      {std::nullopt, "short", " (коротко)"},
      {std::nullopt, "polite", " (вежливо)"},
      {std::vector<std::string>{"Sure, where are you?"}, std::nullopt, " (ещё)"},
      {std::nullopt, "sarcastic", " (ещё)"},
      {std::vector<std::string>{"a"}, "", " (ещё)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const auto out = t.suggest("x", "de", "ru", std::nullopt, c.avoid, c.tone);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], (Suggestion{"Klar, wo bist du?" + c.tag, "Конечно, где ты?" + c.tag}));
    EXPECT_EQ(out[2], (Suggestion{"Sorry, ich habe gerade keine Zeit." + c.tag, "Извини, сейчас нет времени." + c.tag}));
  }
}

TEST_F(DemoFixture, CheckSaysDemo) {
  EXPECT_TRUE(t.enabled());
  EXPECT_EQ(t.check(), (TranslatorStatus{"tr_demo", Json::object()}));
  ASSERT_NE(DemoTranslator::_MAP("ty! inv pls"), nullptr);
  EXPECT_EQ(DemoTranslator::_MAP("ty! inv pls")->lang, "en");
  EXPECT_EQ(DemoTranslator::_MAP("ty"), nullptr);
}

}  // namespace
}  // namespace qm
