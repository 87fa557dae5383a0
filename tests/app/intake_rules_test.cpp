// Intake rules without a window: the numbered-channel prefixes, own-line detection, the chat log line.
#include <gtest/gtest.h>

#include "app/intake.h"

namespace qm {
namespace {

struct PrefixCase {
  const char* text;
  bool matched;
  std::optional<long long> index;
  const char* name;
  const char* rest;
};

TEST(SplitChannelPrefix, NewAndOlderForms) {
  const PrefixCase cases[] = {
      {"[2|Торговля: Стальгорн] WTS [Linen Cloth] x20, 1g", true, 2, "Торговля", "WTS [Linen Cloth] x20, 1g"},
      // New form: at most one white-space character after "]" is removed.
      {"[2|Trade]text", true, 2, "Trade", "text"},
      {"[2|Trade]  two", true, 2, "Trade", " two"},
      {"[2|Trade]\nnext line", true, 2, "Trade", "next line"},
      {"[2| Trade : Zone ]x", true, 2, "Trade", "x"},
      {"[2|]empty", true, 2, "", "empty"},
      {"[2|: Zone] no name", true, 2, "", "no name"},
      {"[02|Local] x", true, 2, "Local", "x"},
      {"[0|Local] x", true, 0, "Local", "x"},
      // The rest of the line may hold line breaks.
      {"[3|LFG] a\nb\n", true, 3, "LFG", "a\nb\n"},
      // Older form: a name (and zone) without an index; all white space after "]" goes.
      {"[Trade: Ironforge]   WTS", true, std::nullopt, "Trade", "WTS"},
      {"[Trade] [Linen Cloth]", true, std::nullopt, "Trade", "[Linen Cloth]"},
      // A new form whose index is no number falls to the older form.
      {"[x|Trade] hi", true, std::nullopt, "x|Trade", "hi"},
      // Too long for the integer type: the name is kept, the index is not.
      {"[99999999999999999999999|Huge] hi", true, std::nullopt, "Huge", "hi"},
      {"no prefix here", false, std::nullopt, "", ""},
      {" [2|Trade] leading blank", false, std::nullopt, "", ""},
      {"[] empty brackets", false, std::nullopt, "", ""},
  };
  for (const auto& c : cases) {
    const std::optional<ChannelPrefix> p = split_channel_prefix(c.text);
    ASSERT_EQ(p.has_value(), c.matched) << c.text;
    if (!p) continue;
    EXPECT_EQ(p->index, c.index) << c.text;
    EXPECT_EQ(p->name, c.name) << c.text;
    EXPECT_EQ(p->text, c.rest) << c.text;
  }
}

struct MeCase {
  const char* own;
  const char* sender;
  bool me;
};

TEST(IsMe, NameRealmAndFirstWordRules) {
  const MeCase cases[] = {
      {"Bram", "Bram", true},
      {"Bram", " Bram ", true},
      {"Bram", "Bram-Stormrage", true},
      {"Bram", "Bram - Realm", true},
      {"Bram", "Bram the Bold", true},
      {" Bram ", "Bram", true},
      {"Bram", "Bramble", false},
      {"Bram", "Bramble-Realm", false},
      {"Bram", "bram", false},
      {"Bram", "Kira", false},
      {"Bram", "", false},
      {"", "Bram", false},
      {"  ", "Bram", false},
      // Same first word and the name begins with the sender's base name.
      {"Bram Two", "Bram", true},
      {"Bram Two", "Bram Three", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_me(c.own, c.sender), c.me) << "'" << c.own << "' vs '" << c.sender << "'";
}

TEST(ChatLogLine, PiecesInOrderWithOneLineEnd) {
  EXPECT_EQ(chat_log_line("2024-05-06 07:08:09", "2. Торговля", "Thrallson", "WTS [Linen Cloth]"),
            "2024-05-06 07:08:09 [2. Торговля] Thrallson: WTS [Linen Cloth]\n");
  EXPECT_EQ(chat_log_line("2024-05-06 07:08:09", "System", "", "text"), "2024-05-06 07:08:09 [System] : text\n");
}

}  // namespace
}  // namespace qm
