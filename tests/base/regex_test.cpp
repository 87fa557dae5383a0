#include "base/regex.h"

#include <gtest/gtest.h>

#include <utility>

#include "base/utf8.h"

namespace qm {
namespace {

using V = std::vector<std::string>;

std::vector<std::pair<long, long>> spans(const std::vector<RegexMatch>& ms) {
  std::vector<std::pair<long, long>> out;
  for (const auto& m : ms) out.emplace_back(m.start(), m.end());
  return out;
}

// Expected values below are what Python 3's re module gives.

TEST(Regex, WhiteSpaceClassIsPythons) {
  const std::u32string spaces =
      U"\t\n\v\f\r\x1c\x1d\x1e\x1f \x85\xa0\u1680\u2000\u2005\u200a\u2028\u2029\u202f\u205f\u3000";
  const Regex s("\\s"), not_s("\\S");
  for (char32_t cp : spaces) {
    const std::string one = utf8_encode(std::u32string(1, cp));
    EXPECT_TRUE(s.fullmatch(one)) << std::hex << static_cast<unsigned>(cp);
    EXPECT_FALSE(not_s.fullmatch(one)) << std::hex << static_cast<unsigned>(cp);
  }
  for (const char* other : {"a", "\u200b", "\u180e", "\u2060", "\ufeff", "_", "\x1b"}) {
    EXPECT_FALSE(s.fullmatch(other)) << other;
    EXPECT_TRUE(not_s.fullmatch(other)) << other;
  }
  EXPECT_EQ(Regex("\\S+").findall("a\x1c" "b\xc2\x85" "c\u200b" "d\u00a0e"), (V{"a", "b", "c\u200bd", "e"}));
}

TEST(Regex, WhiteSpaceInsideClasses) {
  EXPECT_EQ(Regex("[\\s,]+").findall("a, b\u3000,c"), (V{", ", "\u3000,"}));
  EXPECT_EQ(Regex("[^\\s]+").findall("a\u2028" "b"), (V{"a", "b"}));
  EXPECT_EQ(Regex("[\\S]+").findall("a\x1f" "b c"), (V{"a", "b", "c"}));
  EXPECT_EQ(Regex("[^\\S]+").findall("a \x1c\tb"), (V{" \x1c\t"}));
  // An escaped backslash before s is a literal backslash and a letter.
  EXPECT_EQ(Regex("\\\\s").findall("a\\sb s"), (V{"\\s"}));
  EXPECT_EQ(Regex("[\\\\s]+").findall("x\\ss y"), (V{"\\ss"}));
  // A leading ] is part of the class, and \s after it is still rewritten.
  EXPECT_EQ(Regex("[]\\s]+").findall("a] \u3000b"), (V{"] \u3000"}));
  // \Q...\E keeps \s literal.
  EXPECT_EQ(Regex("\\Q\\s\\E").findall("a\\s b"), (V{"\\s"}));
}

TEST(Regex, IgnoreCaseWorksForCyrillic) {
  const Regex r("привет", Regex::IGNORECASE);
  const auto m = r.search("Всем ПРИВЕТ");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->group(), "ПРИВЕТ");
  EXPECT_EQ(m->start(), 9);  // byte offsets
  EXPECT_EQ(m->end(), 21);
  EXPECT_FALSE(Regex("привет").search("ПРИВЕТ"));
  EXPECT_TRUE(Regex("ёж", Regex::IGNORECASE).fullmatch("ЁЖ"));
}

TEST(Regex, LookAroundAndUnicodeClasses) {
  EXPECT_EQ(Regex("(?<=@)\\w+").findall("mail @alice and @бор"), (V{"alice", "бор"}));
  EXPECT_EQ(Regex("\\w+(?=!)").findall("да! нет ok!"), (V{"да", "ok"}));
  EXPECT_EQ(Regex("(?<!\\d)\\d{2}(?!\\d)").findall("1 22 333 44"), (V{"22", "44"}));
  EXPECT_EQ(Regex("\\d").findall("1\u0663"), (V{"1", "\u0663"}));
  EXPECT_EQ(Regex("\\p{Cyrillic}+").findall("abc где xyz"), V{"где"});
  EXPECT_EQ(Regex("\\bмир\\b").findall("мир миром мир"), (V{"мир", "мир"}));
}

TEST(Regex, FlagsBehaveLikePython) {
  EXPECT_EQ(Regex("^\\w", Regex::MULTILINE).findall("ab\ncd"), (V{"a", "c"}));
  EXPECT_EQ(Regex("^\\w").findall("ab\ncd"), V{"a"});
  EXPECT_EQ(Regex("a.b", Regex::DOTALL).findall("a\nb"), V{"a\nb"});
  EXPECT_EQ(Regex("a.b").findall("a\nb"), V{});
  const Regex verbose(R"((\w+)  # word
      \s* = # equals [not a class
      \s*(\d+))",
                      Regex::VERBOSE);
  const auto ms = verbose.finditer("x = 1, y=2");
  ASSERT_EQ(ms.size(), 2u);
  EXPECT_EQ(ms[0].group(1), "x");
  EXPECT_EQ(ms[1].group(2), "2");
  // Python's \Z is the very end; PCRE2's would also match before a final newline.
  EXPECT_FALSE(Regex("a\\Z").search("a\n"));
  EXPECT_TRUE(Regex("a$").search("a\n"));
  EXPECT_TRUE(Regex("\\u00e9\\U0001F600").fullmatch("é\xF0\x9F\x98\x80"));
  // Inline verbose flag: a [ inside a comment opens no class.
  EXPECT_EQ(Regex("(?x) a  # a [ in a comment\n \\s b").findall("xa\u3000b"), V{"a\u3000b"});
  // Python reads {,n} as {0,n}.
  EXPECT_EQ(Regex("a{,2}").findall("aaa"), (V{"aa", "a", ""}));
  EXPECT_EQ(Regex("a{,x}").findall("a{,x}"), V{"a{,x}"});
}

TEST(Regex, MatchSearchAndFullmatch) {
  EXPECT_TRUE(Regex("a|ab").fullmatch("ab"));  // backtracks into the longer branch
  EXPECT_FALSE(Regex("b").match("ab"));
  const auto m = Regex("b").match("ab", 1);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->start(), 1);
  EXPECT_FALSE(Regex("^b").search("ab", 1));  // ^ is the real start, not pos
  EXPECT_FALSE(Regex("a").search("ab", 5));   // pos beyond the end
  const auto g = Regex("(a)|(b)").search("b");
  ASSERT_TRUE(g);
  EXPECT_FALSE(g->matched(1));
  EXPECT_TRUE(g->matched(2));
  EXPECT_EQ(g->group(1), "");
  EXPECT_EQ(g->start(1), -1);
  EXPECT_EQ(Regex("(a)(b)?").groups(), 2u);
}

TEST(Regex, EmptyMatchesFollowPython37) {
  const Regex x("x*");
  EXPECT_EQ(spans(x.finditer("abxd")), (std::vector<std::pair<long, long>>{{0, 0}, {1, 1}, {2, 3}, {3, 3}, {4, 4}}));
  EXPECT_EQ(x.sub("-", "abxd"), "-a-b--d-");
  EXPECT_EQ(Regex("").sub("-", "abc"), "-a-b-c-");
  EXPECT_EQ(Regex("\\b").sub("|", "ab cd"), "|ab| |cd|");
  EXPECT_EQ(Regex("").sub("-", "жё"), "-ж-ё-");  // never stops inside a character
}

TEST(Regex, SubWithPythonReplacementSyntax) {
  EXPECT_EQ(Regex("(\\w+) (\\w+)").sub("\\2 \\1", "hello world"), "world hello");
  EXPECT_EQ(Regex("(?P<w>\\w+)@(\\w+)").sub(R"(\g<2>.\g<w>\\\n\g<0>)", "bob@host"), "host.bob\\\nbob@host");
  EXPECT_EQ(Regex("(?<w>\\w+)").sub("<\\g<w>>", "a b"), "<a> <b>");
  EXPECT_EQ(Regex("(a)|b").sub("[\\1]", "ab"), "[a][]");  // a group that took no part is empty
  EXPECT_EQ(Regex("a").sub("b", "aaa", 2), "bba");
  EXPECT_EQ(Regex("a").sub("\\&", "a"), "\\&");  // unknown non-letter escapes stay
  EXPECT_EQ(Regex("a").sub("\\t\\0", "a"), std::string("\t\0", 2));
  EXPECT_EQ(Regex("(a)").sub("\\101", "a"), "A");  // three octal digits are a character
  EXPECT_EQ(Regex("()()()()()()()()()()(a)").sub("[\\11]", "a"), "[a]");
  EXPECT_EQ(Regex("a").sub("$1 {x}", "a"), "$1 {x}");  // nothing but backslashes is special
  EXPECT_THROW(Regex("a").sub("\\q", "a"), RegexError);
  EXPECT_THROW(Regex("a").sub("\\2", "a"), RegexError);
  EXPECT_THROW(Regex("a").sub("\\g<nope>", "a"), RegexError);
  EXPECT_THROW(Regex("a").sub("\\g<1", "a"), RegexError);
  EXPECT_THROW(Regex("a").sub("x\\", "a"), RegexError);
}

TEST(Regex, SubWithFunction) {
  const Regex r("\\d+");
  EXPECT_EQ(r.sub([](const RegexMatch& m) { return "<" + std::string(m.group()) + ">"; }, "a1b22"), "a<1>b<22>");
  EXPECT_EQ(r.sub([](const RegexMatch&) { return std::string("\\1"); }, "7"), "\\1");  // no template reading
}

TEST(Regex, SplitAndFindall) {
  EXPECT_EQ(Regex("\\s+").split(" a b  c "), (V{"", "a", "b", "c", ""}));
  EXPECT_EQ(Regex("(,)").split("a,b"), (V{"a", ",", "b"}));
  EXPECT_EQ(Regex("\\b").split("a b"), (V{"", "a", " ", "b", ""}));
  EXPECT_EQ(Regex("(a)|b").split("xaybz"), (V{"x", "a", "y", "", "z"}));
  EXPECT_EQ(Regex("(\\d+)-\\d+").findall("1-2 30-4"), (V{"1", "30"}));
  EXPECT_EQ(Regex("\\d+").findall("no digits"), V{});
}

TEST(Regex, InvalidUtf8SubjectDoesNotCrash) {
  const std::string s = "a\xFF" "b\xC3 c";
  const auto m = Regex("b").search(s);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->start(), 2);
  EXPECT_EQ(Regex("\\w").findall(s), (V{"a", "b", "c"}));
  EXPECT_EQ(Regex("").sub("-", "\xFF"), "-\xFF-");
  EXPECT_EQ(Regex(".").sub("x", s), "x\xFFx\xC3xx");  // the bad bytes match nothing
}

TEST(Regex, BadPatternThrowsRegexError) {
  for (const char* bad : {"(", "[a", "a{2,1}", "(?<=a+)b", "\\"}) EXPECT_THROW(Regex r(bad), RegexError) << bad;
  try {
    Regex r("(unclosed");
  } catch (const RegexError& e) {
    EXPECT_NE(std::string(e.what()).find("(unclosed"), std::string::npos);
  }
}

TEST(Regex, MovedRegexStillWorks) {
  Regex a("\\d");
  Regex b(std::move(a));
  EXPECT_TRUE(b.search("x1"));
  Regex c("z");
  c = std::move(b);
  EXPECT_TRUE(c.search("x1"));
}

}  // namespace
}  // namespace qm
