#include "base/pytext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/utf8.h"

namespace qm {
namespace {

// ---- white space, strip, split ----------------------------------------------------------------

TEST(PyText, IsspaceIsPythonsSet) {
  const std::u32string spaces =
      U"\t\n\v\f\r\x1c\x1d\x1e\x1f \x85\xa0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008"
      U"\u2009\u200a\u2028\u2029\u202f\u205f\u3000";
  for (char32_t cp : spaces) EXPECT_TRUE(py_isspace(cp)) << std::hex << static_cast<unsigned>(cp);
  for (char32_t cp : {U'\0', U'\x08', U'\x0e', U'\x1b', U'a', U'\x84', U'\x86', U'\u180e', U'\u200b', U'\u2060',
                      U'\ufeff', U'\u3001', U'\uFFFD'})
    EXPECT_FALSE(py_isspace(cp)) << std::hex << static_cast<unsigned>(cp);
}

TEST(PyText, StripUsesPythonWhiteSpace) {
  EXPECT_EQ(py_strip(" \t\u3000 Привет \u00a0\x1c\n"), "Привет");
  EXPECT_EQ(py_lstrip("  a b  "), "a b  ");
  EXPECT_EQ(py_rstrip("  a b  "), "  a b");
  EXPECT_EQ(py_strip("\u200bx\u200b"), "\u200bx\u200b");  // zero-width space is not white space
  EXPECT_EQ(py_strip(" \u2028 "), "");
  EXPECT_EQ(py_strip(""), "");
  EXPECT_EQ(py_strip_chars("«Привет»!", "«»!"), "Привет");
  EXPECT_EQ(py_strip_chars("xxaxx", "x"), "a");
  EXPECT_EQ(py_strip_chars("abc", ""), "abc");
  EXPECT_EQ(py_rstrip_chars("..ok?!。 ", " .!?。"), "..ok");
  EXPECT_EQ(py_rstrip_chars("?!", "?!"), "");
}

TEST(PyText, SplitOnWhiteSpaceDropsEmptyWords) {
  using V = std::vector<std::string>;
  EXPECT_EQ(py_split("a  b\x1c c\u200b d\u3000e"), (V{"a", "b", "c\u200b", "d", "e"}));
  EXPECT_EQ(py_split("   "), V{});
  EXPECT_EQ(py_split(""), V{});
  EXPECT_EQ(py_split("\u00a0слово\u2029"), V{"слово"});
}

TEST(PyText, SplitOnSeparatorKeepsEmptyPieces) {
  using V = std::vector<std::string>;
  EXPECT_EQ(py_split(" a,b,,c ", ","), (V{" a", "b", "", "c "}));
  EXPECT_EQ(py_split("a,b,c", ",", 1), (V{"a", "b,c"}));
  EXPECT_EQ(py_split("a,b,c", ",", 0), (V{"a,b,c"}));
  EXPECT_EQ(py_split("", ","), V{""});
  EXPECT_EQ(py_split("a::b", "::"), (V{"a", "b"}));
  EXPECT_THROW(py_split("a", ""), std::invalid_argument);
  EXPECT_EQ(py_join({"a", "b", "c"}, ", "), "a, b, c");
  EXPECT_EQ(py_join({}, ", "), "");
}

TEST(PyText, ReplaceAllAndAffixes) {
  EXPECT_EQ(replace_all("a-b-c", "-", "--"), "a--b--c");  // inserted text is not searched again
  EXPECT_EQ(replace_all("aaa", "aa", "b"), "ba");
  EXPECT_EQ(replace_all("абв", "", "-"), "-а-б-в-");     // as Python's str.replace("", ...)
  EXPECT_TRUE(starts_with("Привет", "При"));
  EXPECT_FALSE(starts_with("При", "Привет"));
  EXPECT_TRUE(ends_with("file.json", ".json"));
}

TEST(PyText, CharacterClasses) {
  EXPECT_TRUE(is_letter(U'a'));
  EXPECT_TRUE(is_letter(U'Ж'));
  EXPECT_TRUE(is_letter(U'世'));
  EXPECT_TRUE(is_letter(U'ʰ'));  // Lm
  EXPECT_FALSE(is_letter(U'1'));
  EXPECT_FALSE(is_letter(U'_'));
  EXPECT_FALSE(is_letter(U'\u0301'));  // combining mark
  EXPECT_TRUE(py_isdigit(U'7'));
  EXPECT_TRUE(py_isdigit(U'\u0663'));  // Arabic-Indic three
  EXPECT_TRUE(py_isdigit(U'\u00b2'));  // superscript two: isdigit but not a decimal
  EXPECT_FALSE(py_isdigit(U'\u00bd'));  // one half: isnumeric only
  EXPECT_FALSE(py_isdigit(U'x'));
  EXPECT_TRUE(py_isalnum(U'\u00bd'));
  EXPECT_TRUE(py_isalnum(U'й'));
  EXPECT_FALSE(py_isalnum(U'_'));
  EXPECT_FALSE(py_isalnum(U' '));
}

// ---- case mapping -----------------------------------------------------------------------------

TEST(PyText, FullCaseMappingThroughIcu) {
  struct Case {
    const char* in;
    const char* lower;
    const char* upper;
  };
  const Case cases[] = {
      {"Straße", "straße", "STRASSE"},
      {"\u0130stanbul", "i\u0307stanbul", "\u0130STANBUL"},
      {"ΣΑΣ", "σας", "ΣΑΣ"},  // final sigma
      {"\u01c5", "\u01c6", "\u01c4"},  // title-case digraph
      {"\ufb01", "\ufb01", "FI"},  // ligature
      {"\u0390", "\u0390", "\u0399\u0308\u0301"},
      {"Привет, МИР", "привет, мир", "ПРИВЕТ, МИР"},
      {"", "", ""},
      {"abc 123", "abc 123", "ABC 123"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(py_lower(c.in), c.lower) << c.in;
    EXPECT_EQ(py_upper(c.in), c.upper) << c.in;
  }
  EXPECT_EQ(py_lower("A\xFF" "B"), "a\xEF\xBF\xBD" "b");  // bad bytes become U+FFFD, not an error
}

// ---- int() and float() ------------------------------------------------------------------------

TEST(PyText, IntAcceptsWhatPythonAccepts) {
  struct Case {
    const char* in;
    long long value;
  };
  const Case ok[] = {
      {"80", 80},         {" 80 ", 80},         {"+5", 5},          {"-0", 0},
      {"007", 7},         {"1_000", 1000},      {"0_7", 7},         {"-42", -42},
      {"\u0661\u0662", 12},  // Arabic-Indic digits
      {"\u3000 7\u2028", 7},
      {"9223372036854775807", 9223372036854775807LL},
      {"-9223372036854775808", std::numeric_limits<long long>::min()},
  };
  for (const auto& c : ok) {
    const auto v = py_int(c.in);
    ASSERT_TRUE(v.has_value()) << c.in;
    EXPECT_EQ(*v, c.value) << c.in;
  }
}

TEST(PyText, IntRejectsWhatPythonRejects) {
  for (const char* bad : {"2abc", "", "   ", "1.0", "0x10", "1e3", "- 5", "+-1", "1__0", "_1", "1_", "١_",
                          "\u00b2", "12\u200b", "1 2", "inf", "9223372036854775808",
                          "-9223372036854775809", "99999999999999999999999"}) {
    EXPECT_FALSE(py_int(bad).has_value()) << bad;
  }
}

TEST(PyText, FloatAcceptsWhatPythonAccepts) {
  struct Case {
    const char* in;
    double value;
  };
  const Case ok[] = {
      {"1", 1.0},        {" 1.5 ", 1.5},    {"1e3", 1000.0},   {".5", 0.5},        {"5.", 5.0},
      {"-2.25", -2.25},  {"+0.1", 0.1},     {"1E-3", 0.001},   {"1e+3", 1000.0},   {"1_0.5", 10.5},
      {"1e1_0", 1e10},   {"00", 0.0},       {"\u0661.\u0665", 1.5},
      {"1e400", std::numeric_limits<double>::infinity()},
      {"1e-400", 0.0},   {"0.1", 0.1},      {"2.675", 2.675},
  };
  for (const auto& c : ok) {
    const auto v = py_float(c.in);
    ASSERT_TRUE(v.has_value()) << c.in;
    EXPECT_EQ(*v, c.value) << c.in;
  }
  for (const char* inf : {"inf", "Infinity", "iNfInItY", " +INF "}) EXPECT_EQ(py_float(inf), HUGE_VAL) << inf;
  for (const char* inf : {"-inf", "-Infinity"}) EXPECT_EQ(py_float(inf), -HUGE_VAL) << inf;
  for (const char* nan : {"nan", "NaN", "-nan", "+NAN"}) {
    const auto v = py_float(nan);
    ASSERT_TRUE(v.has_value()) << nan;
    EXPECT_TRUE(std::isnan(*v)) << nan;
  }
}

TEST(PyText, FloatRejectsWhatPythonRejects) {
  for (const char* bad : {"1,5", "", "  ", "abc", "1e", "1e+", ".", "e3", "1_e3", "1._5", "_1", "1_", "1__0",
                          "0x10", "nan(1)", "infinit", "1.5f", "--1", "1 .5", "\u00bd"}) {
    EXPECT_FALSE(py_float(bad).has_value()) << bad;
  }
}

// ---- round() ----------------------------------------------------------------------------------

TEST(PyText, RoundTiesToEvenLikePython) {
  struct Case {
    double x;
    int ndigits;
    double expected;  // Python's round(x, ndigits)
  };
  const Case cases[] = {
      {2.5, 0, 2.0},      {3.5, 0, 4.0},       {0.5, 0, 0.0},      {1.5, 0, 2.0},     {-2.5, 0, -2.0},
      {99.5, 0, 100.0},   {2.4999, 0, 2.0},    {0.125, 2, 0.12},   {0.375, 2, 0.38},
      {2.675, 2, 2.67},  // 2.675 is stored a little below the tie
      {1.005, 2, 1.0},    {0.285, 2, 0.28},    {0.0005, 3, 0.001}, {0.0015, 3, 0.002}, {123.456, 1, 123.5},
      {1250, -2, 1200},   {1350, -2, 1400},    {1251, -2, 1300},   {15, -1, 20},      {25, -1, 20},
      {-25, -1, -20},     {5, -1, 0},          {4.9, -1, 0},       {6e20, -21, 1e21}, {5e20, -21, 0},
      {9007199254740993.0, -1, 9007199254740990.0},
      {1.23456789, 400, 1.23456789},
  };
  for (const auto& c : cases) EXPECT_EQ(py_round(c.x, c.ndigits), c.expected) << c.x << " " << c.ndigits;
  EXPECT_TRUE(std::signbit(py_round(-0.4)));  // round(-0.4, 0) is -0.0
  EXPECT_TRUE(std::isinf(py_round(HUGE_VAL, 2)));
  EXPECT_TRUE(std::isnan(py_round(std::nan(""), 2)));
}

TEST(PyText, RoundIntTiesToEvenAndClamps) {
  EXPECT_EQ(py_round_int(2.5), 2);
  EXPECT_EQ(py_round_int(3.5), 4);
  EXPECT_EQ(py_round_int(-2.5), -2);
  EXPECT_EQ(py_round_int(-2.6), -3);
  EXPECT_EQ(py_round_int(7.5), 8);
  EXPECT_EQ(py_round_int(0.49999999999999994), 0);
  // Python raises here; the program needs a number, so these clamp.
  EXPECT_EQ(py_round_int(std::nan("")), 0);
  EXPECT_EQ(py_round_int(1e300), std::numeric_limits<long long>::max());
  EXPECT_EQ(py_round_int(-HUGE_VAL), std::numeric_limits<long long>::min());
}

// ---- truthiness, str(), repr() ---------------------------------------------------------------

TEST(PyText, TruthinessOfJsonValues) {
  for (const char* falsy : {"null", "false", "0", "0.0", "-0.0", "\"\"", "[]", "{}"})
    EXPECT_FALSE(py_truthy(Json::parse(falsy))) << falsy;
  for (const char* truthy : {"true", "1", "-1", "0.5", "\"0\"", "\" \"", "\"False\"", "[0]", "{\"a\":null}"})
    EXPECT_TRUE(py_truthy(Json::parse(truthy))) << truthy;
  EXPECT_TRUE(py_truthy(Json(std::nan(""))));
  EXPECT_TRUE(py_truthy(Json(18446744073709551615ULL)));
}

// Answers from models and services: a member that is missing, falsy or of another type.
TEST(PyText, TruthyMembersAndTheirText) {
  const Json obj = Json::parse(R"({"t": "hi", "n": 5, "f": 1.0, "l": [1], "z": 0, "e": "", "o": {}, "b": false})");
  struct Case {
    const char* key;
    bool truthy;
    const char* text;
  };
  const Case cases[] = {
      {"t", true, "hi"},  {"n", true, "5"},  {"f", true, "1.0"}, {"l", true, "[1]"},
      {"z", false, ""},   {"e", false, ""},  {"o", false, ""},   {"b", false, ""},
      {"missing", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(py_truthy_member(obj, c.key), c.truthy) << c.key;
    EXPECT_EQ(py_truthy_text(obj, c.key), c.text) << c.key;
  }
  // A text keeps its bytes, where str() would mend them.
  EXPECT_EQ(text_or_str(Json(std::string("a\xff"))), "a\xff");
  EXPECT_EQ(text_or_str(Json::parse(R"({"a": [1, null]})")), "{'a': [1, None]}");
  for (const Json& other : {Json("t"), Json::array({"t"}), Json(nullptr)}) {
    EXPECT_FALSE(py_truthy_member(other, "t")) << other;
    EXPECT_EQ(py_truthy_text(other, "t"), "") << other;
  }
}

TEST(PyText, StrOfJsonValuesAsPythonPrints) {
  struct Case {
    const char* json;
    const char* str;
  };
  const Case cases[] = {
      {"true", "True"},
      {"false", "False"},
      {"null", "None"},
      {"42", "42"},
      {"-7", "-7"},
      {"1.0", "1.0"},
      {"0.1", "0.1"},
      {"1e16", "1e+16"},
      {"1e15", "1000000000000000.0"},
      {"1e-5", "1e-05"},
      {"0.0001", "0.0001"},
      {"-0.0", "-0.0"},
      {"123456789012345678.0", "1.2345678901234568e+17"},
      {"\"plain text\"", "plain text"},
      {"\"it's\"", "it's"},
      {"[]", "[]"},
      {"{}", "{}"},
      {"[\"a\", 1]", "['a', 1]"},
      {"{\"k\": \"v\"}", "{'k': 'v'}"},
      {"[\"it's\", \"say \\\"hi\\\"\", \"both ' \\\"\"]", "[\"it's\", 'say \"hi\"', 'both \\' \"']"},
      {"[\"tab\\t\", \"nl\\n\", \"\\\\\"]", "['tab\\t', 'nl\\n', '\\\\']"},
      {"[\"\\u00a0\\u200b\\ud83d\\ude00\\u0085\\u2028\\u00e9\\u0001\\u007f\"]",
       "['\\xa0\\u200b😀\\x85\\u2028é\\x01\\x7f']"},
      {"[1.0, true, null, {\"k\": [2.5, false]}]", "[1.0, True, None, {'k': [2.5, False]}]"},
  };
  for (const auto& c : cases) EXPECT_EQ(py_str(Json::parse(c.json)), c.str) << c.json;
  EXPECT_EQ(py_str(Json(HUGE_VAL)), "inf");
  EXPECT_EQ(py_str(Json(-HUGE_VAL)), "-inf");
  EXPECT_EQ(py_str(Json(std::nan(""))), "nan");
  EXPECT_EQ(py_repr(Json("a'b")), "\"a'b\"");
  EXPECT_EQ(py_repr(Json(7)), "7");
}

TEST(PyText, FloatReprMatchesPython) {
  struct Case {
    double x;
    const char* repr;
  };
  const Case cases[] = {
      {1.0, "1.0"},   {100.0, "100.0"},   {0.1, "0.1"},       {1.0 / 3, "0.3333333333333333"},
      {2.5, "2.5"},   {1e22, "1e+22"},    {1.5e-7, "1.5e-07"}, {5e-324, "5e-324"},
      {12345.678, "12345.678"},           {9999999999999998.0, "9999999999999998.0"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},    {1e100, "1e+100"},
  };
  for (const auto& c : cases) EXPECT_EQ(py_float_repr(c.x), c.repr);
}

// ---- fill() and placeholders() --------------------------------------------------------------------

TEST(PyText, FillReplacesNamedPlaceholders) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const FillValues values = {{"name", "Бор{n}"}, {"n", "3"}, {"unused", "x"}};
  const Case cases[] = {
      {"Hello, {name}!", "Hello, Бор{n}!"},  // braces in a value stay text
      {"{n} of {n}", "3 of 3"},
      {"{{name}}", "{name}"},
      {"{{{name}}}", "{Бор{n}}"},
      {"JSON: {{\"a\": {n}}}", "JSON: {\"a\": 3}"},
      {"no placeholders", "no placeholders"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fill(c.text, values), c.expected) << c.text;
}

TEST(PyText, FillNamesTheMissingPlaceholder) {
  try {
    fill("{name} wrote {detail}", {{"name", "a"}});
    FAIL() << "no exception";
  } catch (const MissingPlaceholder& e) {
    EXPECT_EQ(e.name(), "detail");
  }
  EXPECT_THROW(fill("{x}", {}), MissingPlaceholder);
}

TEST(PyText, FillRejectsLoneBracesAsStrFormatDoes) {
  for (const char* bad : {"a { b", "a } b", "{", "}", "{name", "x}}}", "{a{b}}"})
    EXPECT_THROW(fill(bad, {{"name", "v"}, {"a", "v"}}), std::invalid_argument) << bad;
}

TEST(PyText, PlaceholdersListsNamesInOrderOfFirstUse) {
  using V = std::vector<std::string>;
  EXPECT_EQ(placeholders("{b} {a} {b} {{c}}"), (V{"b", "a"}));
  EXPECT_EQ(placeholders("none {{here}}"), V{});
  EXPECT_EQ(placeholders("{ok} then {"), V{"ok"});  // a broken tail does not throw
}

}  // namespace
}  // namespace qm
