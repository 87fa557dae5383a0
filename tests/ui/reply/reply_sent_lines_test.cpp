// The memory of the player's sent lines: keys, pairing and the size limit.
#include <gtest/gtest.h>

#include <string>

#include "ui/reply/sent_lines.h"

namespace qm {
namespace {

// Checks how a sent line finds the wording it was typed from. SentLines::key reduces a line to a
// comparison form, remember files a wording under that form, and original reduces its argument the
// same way before looking it up. No test shares a store with another, so sizes count from zero.
TEST(SentLines, KeysIgnoreBlanksCaseAndClosingPunctuation) {
  const struct {
    std::string text, key;
  } cases[] = {
      {"Hello  World!!", "hello world"},
      {"hello world", "hello world"},
      {"Ça va ?", "ça va"},
      {"Hi!?。", "hi"},
      {"ＯＫ！？", "ｏｋ"},
      {"...ok", "...ok"},
      {"so... ok? sure", "so... ok? sure"},
      {" ?! ", ""},
      {"", ""},
      {"\tПривет\u00a0\u3000МИР\n", "привет мир"},
      {"a\u2003b\u202fc\u205fd\u1680e\x1c" "f", "a b c d e f"},
      {"a\u200bb", "a\u200bb"},  // zero-width space is no blank
      {"İSTANBUL", "i\u0307stanbul"},
      {"STRASSE ẞ", "strasse ß"},
      {"ΣΟΦΟΣ.", "σοφος"},  // final sigma, as Python lowers it
  };
  // "Hello  World!!" loses its closing marks, its double blank shrinks to one and its capitals are
  // lowered. Marks before other text stay, as in "...ok".
  for (const auto& c : cases) EXPECT_EQ(SentLines::key(c.text), c.key) << c.text;
}

TEST(SentLines, RemembersOnlyWordingsThatDiffer) {
  SentLines sent;
  sent.remember("Hallo zusammen!", std::string("  hello everyone "));
  EXPECT_EQ(sent.original("hallo   ZUSAMMEN"), std::optional<std::string>("hello everyone"));
  EXPECT_EQ(sent.original("hallo zusammen?!"), std::optional<std::string>("hello everyone"));
  EXPECT_EQ(sent.original("hallo"), std::nullopt);
  EXPECT_EQ(sent.original(" ?! "), std::nullopt);

  sent.remember(" same ", std::string("same"));           // equal once trimmed
  sent.remember("copied as typed", std::nullopt);          // no wording
  sent.remember("blank wording", std::string(" \t"));
  sent.remember("?!", std::string("what?"));               // a key nothing can match
  EXPECT_EQ(sent.size(), 1u);
  // The key "same" was not taken by the earlier pair, which was dropped, so this one raises the
  // size from 1 to 2.
  sent.remember("Same", std::string("same"));              // case counts
  EXPECT_EQ(sent.original("same"), std::optional<std::string>("same"));
  EXPECT_EQ(sent.size(), 2u);
}

TEST(SentLines, NewestPairWinsAndOnlyTheNewestThirtyStay) {
  SentLines sent;
  sent.remember("gg", std::string("good game"));
  // Both lines reduce to "gg", so the second pair replaces the first.
  sent.remember("GG!", std::string("well played"));
  EXPECT_EQ(sent.original("gg"), std::optional<std::string>("well played"));

  SentLines full;
  for (int i = 1; i <= 31; ++i) full.remember("line " + std::to_string(i), "wording " + std::to_string(i));
  EXPECT_EQ(full.size(), SentLines::MAX);
  EXPECT_EQ(full.original("line 1"), std::nullopt);
  EXPECT_EQ(full.original("line 2"), std::optional<std::string>("wording 2"));
  EXPECT_EQ(full.original("line 31"), std::optional<std::string>("wording 31"));
}

}  // namespace
}  // namespace qm
