// Chat colours, tab titles and chat labels.
#include <gtest/gtest.h>

#include "app/labels.h"

namespace qm {
namespace {

TEST(TypeColor, ChannelThenCodeThenTableThenText) {
  Settings s = DEFAULTS();
  s["game_colors"] = {{"c2", "112233"}, {"9", "445566"}, {"7", "40ff40"}, {"8", 123},
                      {"c3", "#112233"}, {"1", "12345"}, {"5", "zzzzzz"}};
  const struct {
    int code;
    std::optional<long long> index;
    const char* colour;
  } cases[] = {
      {9, 2, "#112233"},          {9, 3, "#445566"},  // c3 holds "#" besides the digits
      {9, std::nullopt, "#445566"},
      {9, 0, "#445566"},          {7, std::nullopt, "#40ff40"},
      {8, std::nullopt, "#40c040"},  // a stored value that is no text is passed over
      {1, std::nullopt, "#ffffff"},  {31, std::nullopt, "#f2eee4"},
      {2, 2, "#ff4040"},             // channel keys only for code 9
      // Texts that are no colour: the code's stored colour, else the table's.
      {1, std::nullopt, "#ffffff"},  {5, std::nullopt, "#aaaaff"},
  };
  for (const auto& c : cases) EXPECT_EQ(type_color(s, c.code, c.index), c.colour) << c.code;

  s.erase("game_colors");
  EXPECT_EQ(type_color(s, 9, 2), "#ffc0c0");
  s["game_colors"] = "broken";
  EXPECT_EQ(type_color(s, 9, 2), "#ffc0c0");
}

TEST(TabTitle, NameThenPresetThenQuestionMark) {
  const Tr en("en");
  const Tr de("de");
  EXPECT_EQ(tab_title(en, {{"name", "Trade"}, {"preset", "tab_all"}}), "Trade");
  EXPECT_EQ(tab_title(en, {{"name", ""}, {"preset", "tab_all"}}), "All");
  EXPECT_EQ(tab_title(en, {{"preset", "tab_whisper"}}), "Whisper");
  EXPECT_EQ(tab_title(de, {{"name", ""}, {"preset", "tab_all"}}), de("tab_all"));
  EXPECT_EQ(tab_title(en, {{"name", ""}}), "?");
  EXPECT_EQ(tab_title(en, {{"name", nullptr}, {"preset", ""}}), "?");
  EXPECT_EQ(tab_title(en, {{"preset", "no_such_key"}}), "?") << "a hand-edited preset must not break the tab bar";
}

TEST(ChanLabel, ChannelNumberAndNameElseShortLabel) {
  const Tr en("en");
  const Tr ru("ru");
  auto m = [](int code, std::optional<long long> index, std::string name) {
    return Msg(code, "A", "x", false, index, std::move(name), 0, "");
  };
  EXPECT_EQ(chan_label(en, m(9, 2, "Торговля")), "2. Торговля");
  EXPECT_EQ(chan_label(en, m(9, 0, "Trade")), "Trade");
  EXPECT_EQ(chan_label(en, m(9, std::nullopt, "Trade")), "Trade");
  EXPECT_EQ(chan_label(en, m(9, 2, "")), "Channel");
  EXPECT_EQ(chan_label(en, m(7, std::nullopt, "")), "Guild");
  EXPECT_EQ(chan_label(ru, m(7, std::nullopt, "")), "Гильдия");
  EXPECT_EQ(chan_label(en, m(14, std::nullopt, "")), "Party Leader");
  EXPECT_EQ(chan_label(en, m(31, std::nullopt, "")), "");
}

}  // namespace
}  // namespace qm
