/*
 * Checks lookup tables and channel-prefix patterns by feeding them literal inputs and comparing
 * the answers with values written out here. The tests share no fixture and change no state, so
 * they can run in any order. Where a test loops over inputs, the failure message carries the input
 * that broke it.
 */
#include "settings/tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/regex.h"
#include "settings/i18n.h"

namespace qm {
namespace {

TEST(Tables, OldThemeColoursAreReplacedInAnyLetterCase) {
  struct Case {
    const char* color;
    std::optional<std::string_view> expected;
  };
  const Case cases[] = {
      {"#121a2b", PANEL}, {"#0D1424", BG},          {"#1c2840", SEL},
      {"#1C2840", SEL},   {"#0c0b0a", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(old_color_replacement(c.color), c.expected) << c.color;
}

TEST(Tables, ConversationCodes) {
  // Several codes fold into one group: 15 and 16 both give 6, and 19 gives 18. Codes such as 3, 9
  // and 0 come back unchanged.
  const std::pair<int, int> cases[] = {{14, 5},  {15, 6},  {16, 6}, {17, 10}, {28, 10},
                                       {29, 10}, {19, 18}, {18, 18}, {3, 3},  {9, 9}, {0, 0}};
  for (auto [code, expected] : cases) EXPECT_EQ(ctx_group(code), expected) << code;
}

TEST(Tables, ChatTypeGroupsHoldOnlyChatTypes) {
  for (const CodeSet* set : {&NO_REPLY, &NO_TRANSLATE, &PUBLIC_CODES, &WHISPER_CODES, &DM_CODES,
                             &GROUP_CODES, &GUILD_CODES})
    for (int code : set->codes()) EXPECT_TRUE(is_chat_type(code)) << code;
  // Vector equality also compares order, so codes() has to list its members ascending.
  EXPECT_EQ(GROUP_CODES.codes(), (std::vector<int>{5, 6, 10, 14, 15, 16, 17, 28, 29}));
  EXPECT_TRUE(NO_REPLY.contains(27));
  EXPECT_FALSE(NO_REPLY.contains(19));
  // Numbers outside the table, below zero or far too large, must answer false like any absent
  // code.
  EXPECT_FALSE(NO_REPLY.contains(-1));
  EXPECT_FALSE(NO_REPLY.contains(200));
  EXPECT_TRUE(WHISPER_IN.contains(12));
  EXPECT_FALSE(WHISPER_IN.contains(4));
  EXPECT_EQ(OUTGOING.first, 4);
  EXPECT_EQ(OUTGOING.second, 13);
  EXPECT_FALSE(is_chat_type(TR_REQUEST));
}

TEST(Tables, RegionsShareLooks) {
  EXPECT_EQ(area_key("head"), "panel");
  EXPECT_EQ(area_key("feed"), "feed");
  EXPECT_EQ(area_key("foot"), "panel");
  // "panel" is a result of the lookup, not a region, so asking for it finds nothing.
  EXPECT_EQ(area_key("panel"), std::nullopt);
}

TEST(Tables, NumberedChannelPrefix) {
  struct Case {
    const char* line;
    std::vector<std::string> groups;  // empty: no match
  };
  // At most one blank after the bracket is dropped: two blanks leave one in the text. The text may
  // span lines, and the index may be a non-ASCII digit.
  const Case cases[] = {
      {"[2|Trade - Orgrimmar] WTS [Linen Cloth]", {"2", "Trade - Orgrimmar", "WTS [Linen Cloth]"}},
      {"[1|General: Durotar]hi", {"1", "General: Durotar", "hi"}},
      {"[4|LFG]  two blanks", {"4", "LFG", " two blanks"}},
      {"[3|World] line one\nline two", {"3", "World", "line one\nline two"}},
      {"[١|Arabic digit] x", {"١", "Arabic digit", "x"}},
      {"[x|Trade] no index", {}},
      {"[2 Trade] no bar", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto m = ch_prefix().match(c.line);
    ASSERT_EQ(m.has_value(), !c.groups.empty());
    if (!m) continue;
    // Group 0 is the whole match, hence the shift by one.
    for (std::size_t i = 0; i < c.groups.size(); ++i) EXPECT_EQ(m->group(i + 1), c.groups[i]);
  }
}

TEST(Tables, OlderChannelPrefix) {
  auto m = ch_prefix_old().match("[Trade]   selling\nmore");
  // Unlike the numbered prefix, this one swallows the whole run of blanks.
  ASSERT_TRUE(m);
  EXPECT_EQ(m->group(1), "Trade");
  EXPECT_EQ(m->group(2), "selling\nmore");
  EXPECT_FALSE(ch_prefix_old().match("[] empty name"));
  EXPECT_FALSE(ch_prefix_old().match("no brackets"));
}

}  // namespace
}  // namespace qm
