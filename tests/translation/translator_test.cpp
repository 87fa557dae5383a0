#include "translation/translator.h"

#include <gtest/gtest.h>

#include "settings/i18n.h"

namespace qm {
namespace {

TEST(NoTranslatorTest, AnswersWithoutAnyRequest) {
  NoTranslator t;
  EXPECT_FALSE(t.enabled());
  EXPECT_EQ(t.translate_in("이거 특성은 어디서 초기화 하나요?", "en"),
            (TranslateInResult{std::nullopt, "ko"}));
  EXPECT_EQ(t.translate_in("lfm dm need heal", "en"), TranslateInResult{});
  EXPECT_EQ(t.translate_reply("sure, omw", "de", std::nullopt, "en"), "sure, omw");
  EXPECT_TRUE(t.suggest("hi", "de", "en").empty());
}

TEST(NoTranslatorTest, CheckGivesAFreshPairEveryTime) {
  NoTranslator t;
  TranslatorStatus s = t.check();
  EXPECT_EQ(s, (TranslatorStatus{"tr_off", Json::object()}));
  s.key = "changed";
  s.values["x"] = 1;
  EXPECT_EQ(t.check(), (TranslatorStatus{"tr_off", Json::object()}));
}

TEST(TranslatorErrorTest, KeyAndValues) {
  const TranslatorError e("tr_err_http", {{"code", 404}, {"detail", "not found"}});
  EXPECT_STREQ(e.what(), "tr_err_http");
  EXPECT_EQ(e.key, "tr_err_http");
  EXPECT_EQ(e.kw["code"], 404);
  EXPECT_EQ(e.values(), (FillValues{{"code", "404"}, {"detail", "not found"}}));
  EXPECT_EQ(e.status(), (TranslatorStatus{"tr_err_http", e.kw}));

  const TranslatorError bare("tr_refused");
  EXPECT_TRUE(bare.kw.is_object() && bare.kw.empty());
  EXPECT_TRUE(bare.values().empty());

  const TranslatorError one("tr_no_model", {{"m", "llama3"}});
  EXPECT_EQ(one.kw, Json({{"m", "llama3"}}));

  const TranslatorError busy("tr_oa_busy", {{"retry_after", 2.5}});
  EXPECT_EQ(busy.values(), (FillValues{{"retry_after", "2.5"}}));
  const TranslatorError no_wait("tr_oa_busy", {{"retry_after", nullptr}});
  EXPECT_TRUE(no_wait.kw["retry_after"].is_null());
}

TEST(TranslatorErrorTest, WordsThroughTheUiText) {
  const Tr en("en");
  // retry_after is for the retry loop; the text has no place for it and shows no number.
  const TranslatorError busy("tr_oa_busy", {{"retry_after", 2.5}});
  EXPECT_EQ(en.format(busy.key, busy.values()), en("tr_oa_busy"));
  EXPECT_EQ(en.format(busy.key, busy.values()).find("2.5"), std::string::npos);
  const TranslatorError http("tr_err_http", {{"code", 502}, {"detail", "Bad Gateway"}});
  EXPECT_EQ(en.format(http.key, http.values()), "Ollama returned error 502: Bad Gateway");
  EXPECT_EQ(en.format("tr_refused", TranslatorError("tr_refused").values()),
            "translation unavailable for this message");
}

TEST(TranslatorStatusTest, RawText) {
  const TranslatorStatus s = TranslatorStatus::raw("connection reset");
  EXPECT_EQ(s.key, "");
  EXPECT_EQ(s.values, Json({{"raw", "connection reset"}}));
}

}  // namespace
}  // namespace qm
