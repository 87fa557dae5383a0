#include "base/json.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qm {
namespace {

// Built in insertion order, as the settings file keeps it.
Json sample() {
  Json v = Json::object();
  v["name"] = "Бор";
  v["n"] = Json::array({1, 2.0, -3.5e-7, true, nullptr});
  v["e"] = Json::object();
  v["l"] = Json::array();
  v["emoji"] = "\xF0\x9F\x98\x80";
  v["ctl"] = "\"\\\n\r\t\b\f\x01\x1f\x7f";
  v["nested"] = {{"a", Json::array({Json{{"b", Json::array()}}})}};
  return v;
}

// The golden texts are what Python 3's json.dumps prints for the same value.
TEST(JsonDump, OneLineLikePython) {
  EXPECT_EQ(json_dump(sample()),
            "{\"name\": \"Бор\", \"n\": [1, 2.0, -3.5e-07, true, null], \"e\": {}, \"l\": [], "
            "\"emoji\": \"\xF0\x9F\x98\x80\", \"ctl\": \"\\\"\\\\\\n\\r\\t\\b\\f\\u0001\\u001f\x7f\", "
            "\"nested\": {\"a\": [{\"b\": []}]}}");
}

TEST(JsonDump, EnsureAsciiEscapesLikePython) {
  EXPECT_EQ(json_dump(sample(), {.indent = -1, .ensure_ascii = true}),
            R"({"name": "\u0411\u043e\u0440", "n": [1, 2.0, -3.5e-07, true, null], "e": {}, "l": [], )"
            R"("emoji": "\ud83d\ude00", "ctl": "\"\\\n\r\t\b\f\u0001\u001f\u007f", )"
            R"("nested": {"a": [{"b": []}]}})");
}

TEST(JsonDump, IndentedLikePython) {
  EXPECT_EQ(json_dump(sample(), {.indent = 2, .ensure_ascii = true}), R"({
  "name": "\u0411\u043e\u0440",
  "n": [
    1,
    2.0,
    -3.5e-07,
    true,
    null
  ],
  "e": {},
  "l": [],
  "emoji": "\ud83d\ude00",
  "ctl": "\"\\\n\r\t\b\f\u0001\u001f\u007f",
  "nested": {
    "a": [
      {
        "b": []
      }
    ]
  }
})");
  EXPECT_EQ(json_dump(Json::parse("[1, [2, {}]]"), {.indent = 0}), "[\n1,\n[\n2,\n{}\n]\n]");
  EXPECT_EQ(json_dump(Json::array(), {.indent = 4}), "[]");
}

TEST(JsonDump, NumbersLikePython) {
  Json v = Json::array({std::nan(""), HUGE_VAL, -HUGE_VAL, 1e16, 0.1, 1.0, 1000000000000000000LL,
                        18446744073709551615ULL, -0.0, 1e-5});
  EXPECT_EQ(json_dump(v),
            "[NaN, Infinity, -Infinity, 1e+16, 0.1, 1.0, 1000000000000000000, 18446744073709551615, -0.0, 1e-05]");
}

TEST(JsonDump, InvalidUtf8IsReplacedNotThrown) {
  Json v = Json::object();
  v[std::string("k\xFF")] = std::string("a\xC3(\xED\xA0\x80");
  EXPECT_EQ(json_dump(v), "{\"k\xEF\xBF\xBD\": \"a\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"}");
  EXPECT_EQ(json_dump(v, {.ensure_ascii = true}), R"({"k\ufffd": "a\ufffd(\ufffd\ufffd\ufffd"})");
  // The result reads back.
  EXPECT_TRUE(json_load(json_dump(v)).has_value());
}

TEST(JsonLoad, ParsesAndRoundTrips) {
  const auto v = json_load(json_dump(sample()));
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(*v, sample());
  // Insertion order survives.
  EXPECT_EQ(v->begin().key(), "name");
  EXPECT_EQ(json_dump(*v, {.indent = 2}), json_dump(sample(), {.indent = 2}));
}

TEST(JsonLoad, NotJsonGivesNothing) {
  for (const char* bad : {"", "   ", "{", "{\"a\": }", "[1,]", "{'a': 1}", "nul", "1 2", "\"unterminated",
                          "[NaN", "{\"a\": -NaN}"})
    EXPECT_FALSE(json_load(bad).has_value()) << bad;
}

TEST(JsonLoad, RefusesNestingDeeperThanPythonReads) {
  const auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  EXPECT_TRUE(json_load(nested(900)).has_value());
  EXPECT_FALSE(json_load(nested(1001)).has_value());
  EXPECT_FALSE(json_load(nested(200000)).has_value());
  // Brackets inside strings do not count.
  EXPECT_TRUE(json_load("[\"" + std::string(5000, '[') + "\"]").has_value());
}

TEST(JsonLoad, BadUtf8BecomesReplacementCharacter) {
  const auto v = json_load("{\"k\": \"a\xFF" "b\", \"c\xC3\": 1}");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ((*v)["k"], "a\xEF\xBF\xBD" "b");
  EXPECT_EQ((*v)["c\xEF\xBF\xBD"], 1);
}

TEST(JsonLoad, ReadsPythonsNonFiniteNumbers) {
  // Python's json.dump writes these by default, so a file it wrote must read back.
  const auto v = json_load(R"({"a": NaN, "b": [Infinity, -Infinity], "s": "NaN Infinity", "t": "\"NaN\""})");
  ASSERT_TRUE(v.has_value());
  EXPECT_TRUE(std::isnan((*v)["a"].get<double>()));
  EXPECT_EQ((*v)["b"][0].get<double>(), HUGE_VAL);
  EXPECT_EQ((*v)["b"][1].get<double>(), -HUGE_VAL);
  EXPECT_EQ((*v)["s"], "NaN Infinity");  // words inside strings stay text
  EXPECT_EQ((*v)["t"], "\"NaN\"");
  EXPECT_EQ(json_dump(*v), R"({"a": NaN, "b": [Infinity, -Infinity], "s": "NaN Infinity", "t": "\"NaN\""})");
}

TEST(JsonTypedReads, FallBackOnMissingOrWrongType) {
  const Json obj = Json::parse(R"({"s": "text", "i": 7, "neg": -3, "f": 2.5, "whole": 3.0, "b": true,
                                   "z": false, "n": null, "big": 18446744073709551615, "arr": [1]})");
  EXPECT_EQ(json_str(obj, "s"), "text");
  EXPECT_EQ(json_str(obj, "i", "fb"), "fb");
  EXPECT_EQ(json_str(obj, "missing", "fb"), "fb");
  EXPECT_EQ(json_str(obj, "n", "fb"), "fb");

  EXPECT_EQ(json_int(obj, "i"), 7);
  EXPECT_EQ(json_int(obj, "neg"), -3);
  EXPECT_EQ(json_int(obj, "f", 99), 99);      // floats are not integers, even whole ones
  EXPECT_EQ(json_int(obj, "whole", 99), 99);
  EXPECT_EQ(json_int(obj, "b", 99), 99);      // booleans are not numbers
  EXPECT_EQ(json_int(obj, "s", 99), 99);
  EXPECT_EQ(json_int(obj, "big", 99), 99);    // beyond long long
  EXPECT_EQ(json_int(obj, "missing", 99), 99);

  EXPECT_EQ(json_num(obj, "f"), 2.5);
  EXPECT_EQ(json_num(obj, "i"), 7.0);
  EXPECT_EQ(json_num(obj, "b", -1.0), -1.0);
  EXPECT_EQ(json_num(obj, "s", -1.0), -1.0);
  EXPECT_EQ(json_num(obj, "arr", -1.0), -1.0);

  EXPECT_TRUE(json_bool(obj, "b"));
  EXPECT_FALSE(json_bool(obj, "z", true));
  EXPECT_TRUE(json_bool(obj, "i", true));     // 1-like values are not booleans: fallback
  EXPECT_FALSE(json_bool(obj, "i", false));
  EXPECT_TRUE(json_bool(obj, "missing", true));

  // Not an object at all.
  for (const Json& notobj : {Json(), Json(5), Json::array({1}), Json("s")}) {
    EXPECT_EQ(json_str(notobj, "s", "fb"), "fb");
    EXPECT_EQ(json_int(notobj, "i", 4), 4);
    EXPECT_EQ(json_num(notobj, "f", 4.5), 4.5);
    EXPECT_TRUE(json_bool(notobj, "b", true));
  }
}

}  // namespace
}  // namespace qm
