#include "settings/languages.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/pytext.h"
#include "platform/fake/fake_platform.h"

namespace qm {
namespace {

struct TextCase {
  std::string input;
  std::string expected;
};

TEST(LangShort, BadgesForCodesNamesAndRawText) {
  const std::vector<TextCase> cases = {
      {"de", "DE"},          {"German", "DE"},   {"немецкий", "DE"}, {"deu", "DE"},
      {"  Türkçe ", "TR"},   {"Dutch", "NL"},    {"tagalog", "TL"},  {"Nederlands", "NED"},
      {"pt-BR", "PT-"},      {"xy", "XY"},       {"日本語", "JA"},     {"klingonisch", "KLI"},
      {"ελληνικά", "ΕΛΛ"},   {"   ", ""},         {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(lang_short(c.input), c.expected) << c.input;
}

TEST(LangCode, NamesCodesAndThreeLetterCodesInAnyLanguage) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"  German  ", "de"}, {"İngilizce", "en"}, {"jap", "ja"},     {"ZHO", "zh"},
      {"RU", "ru"},         {"НЕМЕЦКИЙ", "de"},  {"français", "fr"}, {"Lehçe", "pl"},
      {"튀르키예어", "tr"},  {"中文", "zh"},      {"українська", "uk"},
      {"dutch", std::nullopt}, {"nl", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(lang_code(input), expected) << input;
}

TEST(LangName, NamesInTheInterfaceLanguageWithEnglishFallback) {
  EXPECT_EQ(lang_name("de", "fr"), "allemand");
  EXPECT_EQ(lang_name("de", "xx"), "German");
  EXPECT_EQ(lang_name("de", ""), "German");
  EXPECT_EQ(lang_name("ru", "ru"), "русский");
  EXPECT_EQ(lang_name("tr", "ko"), "튀르키예어");
  // No trimming or case change: what has no entry comes back as given.
  EXPECT_EQ(lang_name("nl", "de"), "nl");
  EXPECT_EQ(lang_name("DE", "en"), "DE");
  EXPECT_EQ(lang_name(" de", "en"), " de");
  EXPECT_EQ(lang_name("", "en"), "");
}

TEST(ReplyLangOrder, SortedByNameInEachInterfaceLanguage) {
  using V = std::vector<std::string>;
  EXPECT_EQ(reply_lang_order("en"),
            (V{"en", "zh", "fr", "de", "it", "ja", "ko", "pl", "pt", "ru", "es", "tr", "uk"}));
  EXPECT_EQ(reply_lang_order("ru"),
            (V{"en", "es", "it", "zh", "ko", "de", "pl", "pt", "ru", "tr", "uk", "fr", "ja"}));
  // Ç and İ sort after the plain Latin letters: code point order, no collation.
  EXPECT_EQ(reply_lang_order("tr"),
            (V{"en", "de", "fr", "ja", "ko", "pl", "pt", "ru", "tr", "uk", "zh", "es", "it"}));
  EXPECT_EQ(reply_lang_order("xx"), reply_lang_order("en"));
}

TEST(ReplyLangOrder, EveryRowGivesAllThirteenCodesOnce) {
  for (const auto& row : LANG_NAMES) {
    const auto order = reply_lang_order(row.ui);
    ASSERT_EQ(order.size(), 13u) << row.ui;
    EXPECT_EQ(order.front(), "en");
    EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), 13u) << row.ui;
  }
}

TEST(LanguageTables, ConsistentWithEachOther) {
  std::vector<std::string_view> native_codes;
  for (const auto& [code, name] : NATIVE) native_codes.push_back(code);
  std::set<std::string_view> en_codes;
  for (const auto& [code, name] : LANG_EN) {
    en_codes.insert(code);
    EXPECT_EQ(find_name(EN_TO_CODE, py_lower(name)), code);
  }
  EXPECT_EQ(en_codes, std::set<std::string_view>(native_codes.begin(), native_codes.end()));
  EXPECT_EQ(&UI_LANGS, &NATIVE);

  // Every row names all thirteen languages in the column order of NATIVE, and no lower-cased
  // name stands for two different codes (lang_code would depend on the row order otherwise).
  std::map<std::string, std::string_view> code_of;
  for (const auto& row : LANG_NAMES) {
    for (std::size_t i = 0; i < row.names.size(); ++i) {
      EXPECT_EQ(row.names[i].first, native_codes[i]) << row.ui;
      auto it = code_of.emplace(py_lower(row.names[i].second), row.names[i].first).first;
      EXPECT_EQ(it->second, row.names[i].first) << row.names[i].second;
    }
  }
  // Each language names itself in its own row as NATIVE does, up to capitals.
  for (const auto& [code, name] : NATIVE)
    EXPECT_EQ(py_lower(lang_name(code, code)), py_lower(name)) << code;
}

class ThrowingPlatform : public FakePlatform {
 public:
  std::optional<std::string> ui_locale() override { throw PlatformError("no locale"); }
};

TEST(SystemUiLang, LanguagePartOfTheLocaleOrEnglish) {
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {"de_DE.UTF-8", "de"}, {"ru_RU", "ru"},     {"pt_BR.utf8", "pt"}, {"zh_CN.GB18030", "zh"},
      {"uk_UA@euro", "uk"},  {"fr", "fr"},        {"JA_JP", "ja"},      {"ko-KR", "ko"},
      {"tr:de", "tr"},       {"nl_BE.UTF-8", "en"}, {"C", "en"},        {"C.UTF-8", "en"},
      {"POSIX", "en"},       {"", "en"},          {"deu", "en"},        {std::nullopt, "en"},
  };
  for (const auto& [locale, expected] : cases) {
    FakePlatform platform;
    platform.locale = locale;
    EXPECT_EQ(system_ui_lang(platform), expected) << locale.value_or("(none)");
  }
  ThrowingPlatform broken;
  EXPECT_EQ(system_ui_lang(broken), "en");
}

}  // namespace
}  // namespace qm
