#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

using namespace std::string_literals;

const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf8, DecodeReplacesEachMaximalSubpartOnce) {
  struct Case {
    std::string input;
    std::u32string expected;  // what Python's bytes.decode("utf-8", "replace") gives
  };
  const Case cases[] = {
      {"", U""},
      {"abc", U"abc"},
      {"\xD0\x9F\xD1\x80\xD0\xB8", U"При"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"a\x80" "b", U"a\uFFFDb"},                        // stray continuation
      {"\xC0\xAFx", U"\uFFFD\uFFFDx"},                   // overlong lead C0
      {"\xE0\x80\x80", U"\uFFFD\uFFFD\uFFFD"},           // overlong three-byte
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},           // surrogate U+D800
      {"\xF0\x9F\x98", U"\uFFFD"},                       // truncated emoji
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE2\x82\xAC\xE2\x82", U"\u20AC\uFFFD"},
      {"\xFF\xFE", U"\uFFFD\uFFFD"},
      {"\xC3", U"\uFFFD"},
      {"\xE1\x80\xE2\x82\xAC", U"\uFFFD\u20AC"},
      {"\xF1\x80\x80\xE1\x80\xC2", U"\uFFFD\uFFFD\uFFFD"},
      {"\xEF\xBF\xBD", U"\uFFFD"},  // a real U+FFFD is valid
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    EXPECT_EQ(utf8_decode(c.input), c.expected);
    EXPECT_EQ(utf8_length(c.input), c.expected.size());
    // Sanitizing is decoding and encoding again.
    EXPECT_EQ(utf8_sanitize(c.input), utf8_encode(c.expected));
    EXPECT_TRUE(utf8_valid(utf8_sanitize(c.input)));
  }
}

TEST(Utf8, ValidAcceptsOnlyWellFormedText) {
  EXPECT_TRUE(utf8_valid(""));
  EXPECT_TRUE(utf8_valid("Привет, 世界 \xF0\x9F\x98\x80"));
  EXPECT_TRUE(utf8_valid(kFffd));
  for (const std::string bad : {"\x80", "\xC3", "\xC0\x80", "\xED\xBF\xBF", "\xF5\x80\x80\x80", "a\xFF"})
    EXPECT_FALSE(utf8_valid(bad)) << testing::PrintToString(bad);
}

TEST(Utf8, EncodeReplacesSurrogatesAndOutOfRange) {
  EXPECT_EQ(utf8_encode(U"a\u00E9\u4E16\U0001F600"), "a\xC3\xA9\xE4\xB8\x96\xF0\x9F\x98\x80");
  std::u32string bad = {0xD800, 0x110000, 'x'};
  EXPECT_EQ(utf8_encode(bad), kFffd + kFffd + "x");
}

TEST(Utf8, NextWalksCodePointsAndAdvancesOverBadBytes) {
  const std::string s = "a\xD0\x96\xE2\x82\xF0\x9F\x98\x80";
  std::size_t pos = 0;
  char32_t cp = 0;
  std::vector<std::pair<char32_t, std::size_t>> seen;
  while (utf8_next(s, pos, cp)) seen.emplace_back(cp, pos);
  const std::vector<std::pair<char32_t, std::size_t>> expected = {
      {U'a', 1}, {U'Ж', 3}, {0xFFFD, 5}, {0x1F600, 9}};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(utf8_next(s, pos, cp));
  EXPECT_EQ(pos, s.size());
}

TEST(Utf8, CutTakesWholeCodePoints) {
  struct Case {
    std::string text;
    std::size_t n;
    std::string expected;
  };
  const Case cases[] = {
      {"Привет мир", 0, ""},
      {"Привет мир", 3, "При"},
      {"Привет мир", 7, "Привет "},
      {"Привет мир", 100, "Привет мир"},
      {"你好世界", 2, "你好"},
      {"你好世界", 4, "你好世界"},
      {"ab\xF0\x9F\x98\x80" "cd", 2, "ab"},
      {"ab\xF0\x9F\x98\x80" "cd", 3, "ab\xF0\x9F\x98\x80"},
      {"ab\xF0\x9F\x98\x80" "cd", 4, "ab\xF0\x9F\x98\x80" "c"},
      {"a\xFF" "bc", 2, "a\xEF\xBF\xBD"},  // a bad byte counts as one character, replaced
      {"", 5, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_cut(c.text, c.n), c.expected) << c.text << " " << c.n;
}

TEST(Utf8, SubstrTakesCodePointRanges) {
  const std::string s = "Жёлтый 黄色 \xF0\x9F\x98\x80!";
  EXPECT_EQ(utf8_substr(s, 0, 6), "Жёлтый");
  EXPECT_EQ(utf8_substr(s, 7, 2), "黄色");
  EXPECT_EQ(utf8_substr(s, 10), "\xF0\x9F\x98\x80!");
  EXPECT_EQ(utf8_substr(s, 11, 1), "!");
  EXPECT_EQ(utf8_substr(s, 12), "");
  EXPECT_EQ(utf8_substr(s, 99, 3), "");
  EXPECT_EQ(utf8_length(s), 12u);
}

TEST(Utf8, AsciiLowerLeavesOtherBytesAlone) {
  EXPECT_EQ(ascii_lower("Content-TYPE: ÄÖ Ω 0xFF"), "content-type: ÄÖ Ω 0xff");
  EXPECT_EQ(ascii_lower(std::string("A\xc3\x80\xff@[Z")), std::string("a\xc3\x80\xff@[z"));
}

TEST(Utf8, AppendEncodesEveryLength) {
  std::string out;
  for (char32_t cp : {U'\0', U'\x7F', U'\x80', U'\u07FF', U'\u0800', U'\uFFFF', U'\U00010000', U'\U0010FFFF'})
    utf8_append(out, cp);
  EXPECT_EQ(out, std::string("\0\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", 20));
  EXPECT_EQ(utf8_decode(out).size(), 8u);
}

TEST(Utf8, OneLineLeavesNoLineBreakAndNoControlCharacter) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"a\nb\r\nc\rd\n\ne", "a b c d  e"},  // CR LF is one line break, two LF are two
      {std::string("\0\x1b[1m\t\x7f", 7), "  [1m  "},
      {"NEL\xC2\x85LS\xE2\x80\xA8PS\xE2\x80\xA9.", "NEL LS PS ."},
      {"\xF0\x9F\x98\x80 \xD0\x96 \xC2\xA0kept", "\xF0\x9F\x98\x80 \xD0\x96 \xC2\xA0kept"},
      {"bad \xFF\xC0\x80 bytes", "bad \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD bytes"},
      {"", ""},
      {"plain /w Name äö 😀", "plain /w Name äö 😀"},
      {"Evil\n/script Boom()", "Evil /script Boom()"},
      {"a\r\nb", "a b"},          // one line end
      {"a\n\rb", "a  b"},         // two
      {"a\r\rb", "a  b"},
      {"a\rb", "a b"},
      {"\n\n", "  "},
      {"a\tb\vc\fd", "a b c d"},
      {"\x00NUL"s, " NUL"},
      {"\x1b[31mred", " [31mred"},
      {"\x1c\x1d\x1e\x1f", "    "},
      {"a\x7f" "b", "a b"},
      {"a\u0085b\u009bc", "a b c"},  // NEL and CSI of the C1 set
      {"a\u2028b\u2029c", "a b c"},
      {"a\xff" "b", "a\uFFFDb"},     // a bad byte cannot smuggle anything through
      {"\xc2\x0a", "\uFFFD "},       // a lead byte does not swallow the line end after it
      // Format characters and other blanks are text: emoji sequences and names keep them.
      {"👩\u200d💻 a\u00a0b \u200e", "👩\u200d💻 a\u00a0b \u200e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    const std::string out = utf8_one_line(c.in);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(utf8_one_line(out), out) << "a second pass changes nothing";
  }
}

}  // namespace
}  // namespace qm
