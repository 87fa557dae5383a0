// The addon's control lines as parsed, every form with its malformed variants.
#include <gtest/gtest.h>

#include "app/control_lines.h"

namespace qm {
namespace {

using Kind = MetaLine::Kind;

struct KindCase {
  const char* text;
  Kind kind;
  const char* value;
};

TEST(ParseMeta, MembersAreExactCaseSensitiveAndTestedInOrder) {
  const KindCase cases[] = {
      {"overlay:hide", Kind::overlay_hide, ""},
      {"overlay:show", Kind::overlay_show, ""},
      {"overlay:hide ", Kind::none, ""},
      {" overlay:hide", Kind::none, ""},
      {"OVERLAY:HIDE", Kind::none, ""},
      {"overlay:hidden", Kind::none, ""},
      {"ready:Bram", Kind::ready, "Bram"},
      {"ready:  Bram \t", Kind::ready, "Bram"},
      {"ready:", Kind::ready, ""},
      {"Ready:Bram", Kind::none, ""},
      {"line:w|Kira-Realm ", Kind::line, "w|Kira-Realm"},
      {"line:off", Kind::line, "off"},
      {"line:", Kind::line, ""},
      {"channels", Kind::none, ""},
      {"", Kind::none, ""},
      {"hello ready:Bram", Kind::none, ""},
  };
  for (const auto& c : cases) {
    const MetaLine m = parse_meta(c.text);
    EXPECT_EQ(m.kind, c.kind) << c.text;
    EXPECT_EQ(m.value, c.value) << c.text;
  }
}

TEST(ParseMeta, AwayOnlyForExactlyOneAfterTrimming) {
  const std::pair<const char*, bool> cases[] = {
      {"afk:1", true}, {"afk: 1 ", true}, {"afk:0", false}, {"afk:", false},
      {"afk:yes", false}, {"afk:11", false}, {"afk:true", false},
  };
  for (const auto& [text, away] : cases) {
    const MetaLine m = parse_meta(text);
    EXPECT_EQ(m.kind, Kind::afk) << text;
    EXPECT_EQ(m.away, away) << text;
  }
}

using ColourPairs = std::vector<std::pair<std::string, std::string>>;

TEST(ParseMeta, ColoursKeepValidPairsInOrderLowerCased) {
  const std::pair<const char*, ColourPairs> cases[] = {
      {"colors:7=40FF40;8=40c040", {{"7", "40ff40"}, {"8", "40c040"}}},
      {"colors:c2=AbCdEf", {{"c2", "abcdef"}}},
      // "#", five or seven digits, non-hex letters and blanks make a colour invalid.
      {"colors:7=#40ff40;8=40ff4;9=40ff400;1=40gg40;2= 40ff40;3=40ff40 ", {}},
      // Keys are not trimmed: a blank after ";" stays part of the next key.
      {"colors:7=40ff40; 8=40c040", {{"7", "40ff40"}, {" 8", "40c040"}}},
      // Pieces without "=" are skipped; the first "=" splits, so a second one spoils the colour.
      {"colors:junk;7=40ff40;8=40=c040;;", {{"7", "40ff40"}}},
      {"colors:", {}},
      // Repeats are all reported; the later one wins when applied.
      {"colors:7=111111;7=222222", {{"7", "111111"}, {"7", "222222"}}},
  };
  for (const auto& [text, pairs] : cases) {
    const MetaLine m = parse_meta(text);
    EXPECT_EQ(m.kind, Kind::colors) << text;
    EXPECT_EQ(m.colors, pairs) << text;
  }
}

using ChannelPairs = std::vector<std::pair<std::string, long long>>;

TEST(ParseMeta, ChannelsNeedDigitsAndANameAndKeepExtraEquals) {
  const std::pair<const char*, ChannelPairs> cases[] = {
      {"channels:1=Общий;2=Торговля;4=Поиск спутников",
       {{"Общий", 1}, {"Торговля", 2}, {"Поиск спутников", 4}}},
      {"channels:01=General", {{"General", 1}}},
      {"channels: 1=General;1 =Trade;x=Local;-1=Neg;+2=Pos", {}},
      {"channels:3=", {}},
      {"channels:5=a=b", {{"a=b", 5}}},
      // A name keeps its blanks.
      {"channels:6= Spaced ", {{" Spaced ", 6}}},
      // Beyond the integer type: no channel the addon sends.
      {"channels:99999999999999999999999=Huge;7=Ok", {{"Ok", 7}}},
      {"channels:", {}},
  };
  for (const auto& [text, pairs] : cases) {
    const MetaLine m = parse_meta(text);
    EXPECT_EQ(m.kind, Kind::channels) << text;
    EXPECT_EQ(m.channels, pairs) << text;
  }
}

TEST(IsHexColour, SixHexDigitsOnly) {
  EXPECT_TRUE(is_hex_colour("00aaFF"));
  EXPECT_FALSE(is_hex_colour("00aaF"));
  EXPECT_FALSE(is_hex_colour("#00aaF"));
  EXPECT_FALSE(is_hex_colour("00aaFG"));
  EXPECT_FALSE(is_hex_colour(""));
}

}  // namespace
}  // namespace qm
