#include <gtest/gtest.h>

#include <string>

#include "strip/quillmot_core.h"

namespace qm {
namespace {

const std::string kItem = "|cff1eff00|Hitem:19019::::::::60:::::|h[Thunderfury]|h|r";

TEST(Clean, RemovesMarkupKeepsText) {
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"item link", "got " + kItem + "!", "got [Thunderfury]!"},
      {"named quality colour", "|cnIQ4:|Hitem:1|h[Sword]|h|r", "[Sword]"},
      {"other named colour, empty name", "|cnRED_FONT:warn|r |cn:x", "warn x"},
      {"texture and atlas, mixed closers", "a|TInterface\\Icons\\X:0|tb|Aatlas:1|ac|Tpic|ad", "abcd"},
      {"colour inside a display text", "|Hx|h|cff00ff00[Name]|r|h", "[Name]"},
      {"texture inside a display text", "|Hx|h[A|Tpic:0|tB]|h", "[AB]"},
      {"upper-case R is no colour end", "a |R b |r", "a |R b "},
      {"seven hex digits are no colour", "|c1234567x", "|c1234567x"},
      {"display text across a line feed", "|Hx|h[Broken\nLink]|h", "|Hx|h[Broken\nLink]|h"},
      {"plain text unchanged", "  Привет, мир | 1 || 2  ", "  Привет, мир | 1 || 2  "},
      {"empty", "", ""},
      {"two links", "|Ha|h[A]|h and |Hb|h[B]|h", "[A] and [B]"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean(c.in), c.out) << c.name;
}

TEST(LinkColors, ColourInForceAtEachLink) {
  using M = LinkColors;
  struct Case {
    const char* name;
    std::string in;
    M out;
  } cases[] = {
      {"classic item link", kItem, {{"[Thunderfury]", "#1eff00"}}},
      {"quality 4", "|cnIQ4:|Hitem:1|h[Sword]|h|r", {{"[Sword]", "#a335ee"}}},
      {"quality 7 and 8 share a colour", "|cnIQ7:|Ha|h[A]|h|cnIQ8:|Hb|h[B]|h", {{"[A]", "#00ccff"}, {"[B]", "#00ccff"}}},
      {"quality 9 has no colour", "|cnIQ9:|Hitem:1|h[Sword]|h|r", {}},
      {"IQ12 is a plain named colour", "|cnIQ12:|Hitem:1|h[Sword]|h|r", {}},
      {"upper-case digits", "|cFFA335EE|Hx|h[Epic]|h|r", {{"[Epic]", "#a335ee"}}},
      {"two links, one colour; none after the end",
       "|cff0070dd|Ha|h[A]|h, |Hb|h[B]|h|r |Hc|h[C]|h",
       {{"[A]", "#0070dd"}, {"[B]", "#0070dd"}}},
      {"same name twice: later colour, first place",
       "|cff111111|Hx|h[A]|h|cff222222|Hy|h[B]|h|cff333333|Hz|h[A]|h",
       {{"[A]", "#333333"}, {"[B]", "#222222"}}},
      {"empty display text", "|cff111111|Hx|h|h", {}},
      {"display text only a texture", "|cff111111|Hx|h|Tpic:0|t|h", {}},
      {"texture removed from the key, T closed by a", "|cff111111|Hx|h[A|Tpic|aB]|h", {{"[AB]", "#111111"}}},
      {"colour escapes inside the display text stay in the key",
       "|cff00ff00|Hx|h|cffff0000[A]|r|h",
       {{"|cffff0000[A]|r", "#00ff00"}}},
      {"other named colour ends the colour", "|cff00ff00|cnRED:|Hx|h[A]|h", {}},
      {"link without a colour", "|Hx|h[A]|h", {}},
      {"display text across a line feed", "|cff111111|Hx|h[A\nB]|h", {}},
      {"no escapes", "just text", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(link_colors(c.in), c.out) << c.name;
}

TEST(Markup, AnyBytesAreAccepted) {
  const std::string bad = "\xff|c\xfe|Hx|h[\xc3]|h|r\xe2\x82";
  EXPECT_NO_THROW(clean(bad));
  EXPECT_NO_THROW(link_colors(bad));
  EXPECT_EQ(clean(std::string("a\0b|r", 5)), std::string("a\0b", 3));
}

}  // namespace
}  // namespace qm
