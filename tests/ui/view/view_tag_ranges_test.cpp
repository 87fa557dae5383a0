/*
 * Checks that tag_ranges, which gathers the index ranges of each tag, marks the same characters as
 * inserting the runs one after another with their tags. Messages go through layout_view into runs;
 * tags_by_runs walks these character by character as the reference, and tags_by_ranges spreads the
 * computed ranges over the same positions, so that the two maps can be compared. The remaining
 * tests pin exact indices for one message and the reading and writing of tag lists.
 */
#include "ui/view/tag_ranges.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/pytext.h"
#include "base/utf8.h"

namespace qm {
namespace {

using Pos = std::pair<long long, long long>;  // line, index position in the line

// Both parts become numbers because text would sort "10.10" before "10.7". The pair orders by line
// first, so ranges over several lines compare correctly.
Pos parse_index(const std::string& index) {
  const auto dot = index.find('.');
  return {std::stoll(index.substr(0, dot)), std::stoll(index.substr(dot + 1))};
}

// Every character's start position and its tags as run-wise inserts would leave them.
std::map<Pos, std::set<std::string>> tags_by_runs(std::span<const ViewRun> runs, long long line,
                                                  int wide) {
  std::map<Pos, std::set<std::string>> out;
  long long col = 0;
  for (const ViewRun& r : runs) {
    const std::vector<std::string> names = tag_names(r.tags);
    std::size_t pos = 0;
    char32_t cp = 0;
    while (utf8_next(r.text, pos, cp)) {
      // Stored before the position moves on, so a line end counts as the last character of its own
      // line and carries tags too.
      out[{line, col}] = std::set<std::string>(names.begin(), names.end());
      if (cp == U'\n') {
        ++line;
        col = 0;
      } else {
        // A character above 0xFFFF takes up wide index positions: with wide 2, an emoji at column
        // 0 puts the next character at column 2.
        col += cp > 0xFFFF ? wide : 1;
      }
    }
  }
  return out;
}

// The same characters' tags as the ranges give them.
std::map<Pos, std::set<std::string>> tags_by_ranges(
    const std::map<Pos, std::set<std::string>>& chars, const std::vector<TagRanges>& ranges) {
  std::map<Pos, std::set<std::string>> out;
  // Creates an empty set for each position, so characters without a tag take part in the
  // comparison as well.
  for (const auto& [p, unused] : chars) out[p];
  for (const TagRanges& t : ranges) {
    // The indices are a flat list of start, end, start, end, so an odd count would leave a range
    // open.
    EXPECT_EQ(t.indices.size() % 2, 0u) << t.tag;
    for (std::size_t i = 0; i + 1 < t.indices.size(); i += 2) {
      const Pos a = parse_index(t.indices[i]), b = parse_index(t.indices[i + 1]);
      EXPECT_LT(a, b) << t.tag;
      // The end is exclusive: 10.0 to 10.7 covers columns 0 to 6.
      for (auto it = out.lower_bound(a); it != out.end() && it->first < b; ++it)
        it->second.insert(t.tag);
    }
  }
  return out;
}

// The mix covers emoji in sender, text, translation and error, a text with a line end, item links,
// an own line, an empty sender and several states.
std::vector<Msg> varied_messages() {
  std::vector<Msg> msgs;
  // The returned reference holds until the next add, since emplace_back may move the vector's
  // elements. The uses below finish with one message before adding another.
  auto add = [&](int code, std::string sender, std::string text, MsgState state) -> Msg& {
    msgs.emplace_back(code, std::move(sender), std::move(text), false, std::nullopt, "", 0.0,
                      "08:15");
    msgs.back().id = static_cast<long long>(msgs.size());
    msgs.back().state = state;
    return msgs.back();
  };
  Msg& a = add(7, "Ana😀", "😀 WTS [Linen Cloth] 😀 [Linen]", MsgState::done);
  a.translation = "verkaufe 😀 [Linen Cloth]";
  a.lang = "de";
  a.links = {{"[Linen]", "#ffffff"}, {"[Linen Cloth]", "#1eff00"}};
  add(3, "Борис", "привет\nвторая строка", MsgState::paused).lang = "ru";
  add(20, "", "You are now AFK", MsgState::none);
  add(1, "Ann", "lfg", MsgState::later);
  add(4, "Kristin", "bis gleich", MsgState::skip).own = true;
  add(9, "Cid", "x", MsgState::error).error = "HTTP 503 😀";
  add(2, "Dee", "loud", MsgState::pending);
  return msgs;
}

TEST(TagRanges, SameTagsAsRunWiseInserts) {
  const std::vector<Msg> msgs = varied_messages();
  const Tr tr("en");
  const Settings settings = Json::object();
  for (bool full : {true, false}) {
    LayoutInput in;
    for (const Msg& m : msgs) in.visible.push_back(&m);
    in.any_messages = true;
    in.target = &msgs[1];
    in.full = full;
    in.tr = &tr;
    in.settings = &settings;
    const ViewLayout out = layout_view(in);
    for (int wide : {1, 2}) {
      for (long long first_line : {1LL, 40LL}) {
        const auto expected = tags_by_runs(out.runs, first_line, wide);
        const auto got = tags_by_ranges(expected, tag_ranges(out.runs, first_line, wide));
        EXPECT_EQ(got, expected) << "full " << full << " wide " << wide << " line " << first_line;
      }
    }
    // Tagging only a tail of the messages, as an update after the first changed message does.
    const ViewMessage& third = out.messages[2];
    const std::span<const ViewRun> tail(out.runs.begin() + third.first_run, out.runs.end());
    // Lines count from 1, so the tail starts one after the lines taken up by the first two
    // messages.
    const long long line = 1 + line_count(std::span(out.runs.data(), third.first_run));
    const auto expected = tags_by_runs(tail, line, 2);
    EXPECT_EQ(tags_by_ranges(expected, tag_ranges(tail, line, 2)), expected) << full;
  }
}

TEST(TagRanges, MergesAMessageIntoOneRangePerTag) {
  Msg m(3, "Ana", "hola", false, std::nullopt, "", 0.0, "08:15");
  m.id = 4;
  m.state = MsgState::paused;
  const Tr tr("en");
  const Settings settings = Json::object();
  LayoutInput in;
  in.visible = {&m};
  in.any_messages = true;
  in.target = &m;
  in.tr = &tr;
  in.settings = &settings;
  const ViewLayout out = layout_view(in);
  // "08:15  Whisper · Ana\n", "hola\n", the note line, "\n".
  const std::vector<TagRanges> got = tag_ranges(out.runs, 10);
  std::map<std::string, std::vector<std::string>> by_tag;
  for (const TagRanges& t : got) by_tag[t.tag] = t.indices;
  EXPECT_EQ(by_tag["m4"], (std::vector<std::string>{"10.0", "12.0", "13.0", "14.0"}));
  EXPECT_EQ(by_tag["selected"], by_tag["m4"]);
  // "08:15" and two spaces are seven characters, so the time ends at 10.7 and the coloured rest of
  // the header runs from there through its line end.
  EXPECT_EQ(by_tag["time"], (std::vector<std::string>{"10.0", "10.7"}));
  EXPECT_EQ(by_tag["cff80ff"], (std::vector<std::string>{"10.7", "11.0"}));
  EXPECT_EQ(by_tag["main"], (std::vector<std::string>{"11.0", "12.0"}));
  EXPECT_EQ(by_tag["p4"], (std::vector<std::string>{"12.0", "13.0"}));
  EXPECT_EQ(by_tag["gap"], (std::vector<std::string>{"13.0", "14.0"}));
  EXPECT_EQ(got.front().tag, "m4");  // first use order
  EXPECT_EQ(line_count(out.runs), 4);
  EXPECT_EQ(joined_text(out.runs),
            "08:15  Whisper \u00B7 Ana\nhola\n\u23F8 not translated (paused) — click to translate\n\n");
}

TEST(TagRanges, TagNamesRoundTrip) {
  // Names with spaces, brackets, braces, backslashes or line ends need quoting to stay one list
  // element, and the empty name must survive as an element of its own.
  const std::vector<std::string> names = {"m12",     "selected", "c40ff40", "c#ab cd",  "c[x]$y",
                                          "{brace}", "",         "#lead",   "back\\sl", "nl\nx",
                                          "tab\tx",  "semi;"};
  std::string list;
  for (const std::string& n : names) append_tag(list, n);
  EXPECT_EQ(tag_names(list), names) << list;
  EXPECT_EQ(tag_names(""), std::vector<std::string>{});
  EXPECT_EQ(tag_names("m1 main"), (std::vector<std::string>{"m1", "main"}));
}

}  // namespace
}  // namespace qm
