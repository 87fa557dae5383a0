// Every further interface language must word every text of the program, with the placeholders the
// code fills in: a missing placeholder would make the call fail, an extra one would show braces.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "base/pytext.h"
#include "base/utf8.h"
#include "settings/i18n.h"
#include "support/placeholder_braces.h"

namespace qm {

// Names the locale in test output instead of dumping the entry's bytes.
void PrintTo(const LocaleEntry& entry, std::ostream* os) { *os << entry.code; }

namespace {

using test::only_placeholder_braces;

std::set<std::string> placeholder_set(std::string_view text) {
  const auto names = placeholders(text);
  return {names.begin(), names.end()};
}

std::size_t trailing_blanks(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[text.size() - 1 - n] == ' ') ++n;
  return n;
}

template <typename Keys>
std::string join(const Keys& keys) {
  std::ostringstream out;
  for (const auto& k : keys) out << ' ' << k;
  return out.str();
}

class LocaleTableTest : public testing::TestWithParam<LocaleEntry> {
 protected:
  const LocaleTable& table() const { return GetParam().table(); }
};

TEST_P(LocaleTableTest, NamesAreThisLanguagesRowOfLanguageNames) {
  const LangNamesRow* row = lang_names_row(GetParam().code);
  ASSERT_NE(row, nullptr);
  std::map<std::string, std::string> expected;
  for (const auto& [code, name] : row->names) expected.emplace(code, name);
  EXPECT_EQ(table().NAMES, expected);
}

TEST_P(LocaleTableTest, EveryChatTypeHasALabelAndAShortLabel) {
  std::set<int> missing_types, missing_short, extra;
  for (const auto& row : TYPES) {
    const auto t = table().TYPES.find(row.code);
    if (t == table().TYPES.end() || t->second.empty()) missing_types.insert(row.code);
    const auto s = table().SHORT.find(row.code);
    if (s == table().SHORT.end() || s->second.empty()) missing_short.insert(row.code);
  }
  for (const auto& [code, label] : table().TYPES)
    if (!is_chat_type(code)) extra.insert(code);
  for (const auto& [code, label] : table().SHORT)
    if (!is_chat_type(code)) extra.insert(code);
  EXPECT_TRUE(missing_types.empty()) << "TYPES lacks" << join(missing_types);
  EXPECT_TRUE(missing_short.empty()) << "SHORT lacks" << join(missing_short);
  EXPECT_TRUE(extra.empty()) << "codes that are no chat type:" << join(extra);
}

TEST_P(LocaleTableTest, EveryKeyOfTheStringTableIsWorded) {
  std::vector<std::string_view> missing;
  for (const auto& entry : S) {
    const auto it = table().S.find(std::string(entry.key));
    if (it == table().S.end() || it->second.empty()) missing.push_back(entry.key);
  }
  std::set<std::string> extra;
  for (const auto& [key, text] : table().S)
    if (!find_text(key)) extra.insert(key);
  EXPECT_TRUE(missing.empty()) << missing.size() << " keys missing:" << join(missing);
  EXPECT_TRUE(extra.empty()) << "keys the string table does not have:" << join(extra);
}

TEST_P(LocaleTableTest, TextsCarryTheEnglishPlaceholdersAndLayout) {
  for (const auto& entry : S) {
    const auto it = table().S.find(std::string(entry.key));
    if (it == table().S.end()) continue;  // reported by the completeness test
    const std::string& text = it->second;
    EXPECT_EQ(placeholder_set(text), placeholder_set(entry.en)) << entry.key << ": " << text;
    EXPECT_TRUE(only_placeholder_braces(text)) << entry.key << ": " << text;
    // Callers append text after the blanks and a file path after the final line break.
    EXPECT_EQ(trailing_blanks(text), trailing_blanks(entry.en)) << entry.key << ": [" << text << "]";
    EXPECT_EQ(text.ends_with('\n'), entry.en.ends_with('\n')) << entry.key;
    EXPECT_TRUE(utf8_valid(text)) << entry.key;
  }
}

TEST_P(LocaleTableTest, WordsThroughTr) {
  const Tr tr(GetParam().code);
  ASSERT_EQ(tr.loc(), &table());
  const std::string text = tr("reply_to", {{"name", "Bob"}, {"chan", "Guild"}, {"lang", ""}});
  EXPECT_NE(text.find("Bob"), std::string::npos) << text;
  EXPECT_NE(text.find("Guild"), std::string::npos) << text;
  EXPECT_FALSE(tr("err_title").empty());
}

INSTANTIATE_TEST_SUITE_P(AllLocales, LocaleTableTest, testing::ValuesIn(LOCALES),
                         [](const testing::TestParamInfo<LocaleEntry>& info) {
                           return std::string(info.param.code);
                         });

TEST(Locales, ElevenFurtherLanguagesInMenuOrder) {
  std::vector<std::string_view> codes;
  for (const auto& entry : LOCALES) codes.push_back(entry.code);
  EXPECT_EQ(codes, (std::vector<std::string_view>{"de", "fr", "es", "pt", "it", "pl", "tr", "uk",
                                                  "ko", "ja", "zh"}));
  EXPECT_EQ(find_locale("ru"), nullptr);
  EXPECT_EQ(find_locale("en"), nullptr);
  EXPECT_EQ(find_locale("xx"), nullptr);
  EXPECT_EQ(find_locale("de"), &locale_de());
}

}  // namespace
}  // namespace qm
