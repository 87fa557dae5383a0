/*
 * Checks the pure layout step of the chat view: message records go in, and a list of text runs
 * with their tag names comes out, with no window involved. Most tests fill a fixture with
 * messages, pick the full or compact layout and a target, then compare the runs, the per-message
 * run ranges and the colour tags with literal expectations. Messages are handed over as pointers
 * into the fixture's vector, so the vector has to be filled before a target is pointed at one of
 * its elements. The last tests call the link splitting, label and tag helpers directly, without
 * the fixture.
 */
#include "ui/view/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/pytext.h"
#include "settings/tables.h"

namespace qm {
namespace {

// Keeps the expected tables short. The second argument is the complete tag string, so a comparison
// also fixes the order of the tags.
ViewRun R(std::string text, std::string tags) { return {std::move(text), std::move(tags)}; }

// Splits a run's tag string into single tags, for checks that concern one position or the presence
// of one tag.
std::vector<std::string> words(const std::string& tags) { return py_split(tags); }

// Renders the runs for failure output, one per entry with the text in brackets. A text that ends
// in a newline puts its closing bracket on the next line, so "hi\n" with "m1 main" prints as
// "[hi", then "] m1 main".
std::string show(const std::vector<ViewRun>& runs) {
  std::string out;
  for (const ViewRun& r : runs) {
    out += "[" + r.text + "]";
    out += " " + r.tags;
    out += "\n";
  }
  return out;
}

// Builds an incoming line that has neither channel number nor channel name. The time is fixed at
// 12:34, so the full layout's time run is "12:34  " in each test that uses this. The id is set
// afterwards because the constructor does not take it; the tests choose it to predict tags such as
// "m7".
Msg msg(long long id, int code, std::string sender, std::string text) {
  Msg m(code, std::move(sender), std::move(text), false, std::nullopt, "", 0.0, "12:34");
  m.id = id;
  return m;
}

// The chat view's inputs; without game colours the chats take the chat type table's colours
// (guild 40ff40, whispers ff80ff).
struct Fixture {
  Tr tr{"en"};
  Settings settings = Json::object();
  std::vector<Msg> msgs;
  // Compared by address with the elements of msgs. Null selects nothing, and refilling msgs can
  // leave this pointer dangling.
  const Msg* target = nullptr;
  bool full = true;

  // Lays out the fixture as it stands, so a test can change a field and call it again. The input
  // holds pointers to msgs, tr and settings, which all outlive the call. The argument matters only
  // while msgs is empty: it then separates "nothing received yet" from "nothing in this tab".
  ViewLayout run(bool any_messages = true) const {
    LayoutInput in;
    for (const Msg& m : msgs) in.visible.push_back(&m);
    in.any_messages = any_messages || !msgs.empty();
    in.target = target;
    in.full = full;
    in.tr = &tr;
    in.settings = &settings;
    return layout_view(in);
  }
};

// With no visible message the layout is one run tagged "note", and the list of messages is empty.
// The compact layout gives the same notice as the full one.
TEST(ViewLayout, EmptyViewShowsWaitingOrTabEmpty) {
  Fixture f;
  const Tr en("en");
  EXPECT_EQ(f.run(false).runs, std::vector<ViewRun>{R(en("waiting"), "note")});
  EXPECT_TRUE(f.run(false).runs[0].text.starts_with(
      "Waiting for game messages…\n\nThe Quillmot Ruvi addon must be enabled"));
  EXPECT_EQ(f.run(true).runs, std::vector<ViewRun>{R("No messages in this tab yet.", "note")});
  EXPECT_TRUE(f.run(true).messages.empty());
  f.full = false;
  EXPECT_EQ(f.run(true).runs, std::vector<ViewRun>{R("No messages in this tab yet.", "note")});
}

// The language badge sits between the label and the newline that ends the header, and that newline
// carries the label's colour tag.
TEST(ViewLayout, FullMessageHeaderMainAndGap) {
  Fixture f;
  Msg m = msg(7, 7, "Kristin-Realm", "hallo zusammen");
  m.lang = "de";
  f.msgs = {m};
  const ViewLayout out = f.run();
  EXPECT_EQ(out.runs, (std::vector<ViewRun>{
                          R("12:34  ", "m7 time"),
                          R("Guild \u00B7 Kristin-Realm", "m7 c40ff40"),
                          R("  DE", "m7 badge"),
                          R("\n", "m7 c40ff40"),
                          R("hallo zusammen\n", "m7 main"),
                          R("\n", "m7 gap"),
                      }))
      << show(out.runs);
  // The values are the id, whether the line is clickable, whether it has a click-to-translate
  // note, the index of its first run and its number of runs. Here the message covers runs 0 to 5,
  // gap included.
  EXPECT_EQ(out.messages, (std::vector<ViewMessage>{{7, true, false, 0, 6}}));
  EXPECT_EQ(out.color_tags, (std::vector<ColorTag>{{"c40ff40", "#40ff40"}}));
  EXPECT_TRUE(out.link_tags.empty());
}

TEST(ViewLayout, FullStateLines) {
  struct Case {
    MsgState state;
    std::optional<std::string> translation;
    const char* error;
    std::vector<ViewRun> expected;  // the runs between the main text and the gap
    std::string main;
    bool note;
  };
  // The paused and later notes carry "p3" in place of "m3", so their run is told apart from the
  // rest of the message. For a finished translation the main text is the translation with a
  // newline added, which is why "  hola amigo \n" ends in two newlines.
  const std::vector<Case> cases = {
      {MsgState::none, std::nullopt, "", {}, "hola amigo\n", false},
      {MsgState::skip, std::nullopt, "", {}, "hola amigo\n", false},
      {MsgState::done, "hello friend", "", {R("hola amigo\n", "m3 orig")}, "hello friend\n", false},
      // Only the white space around it differs: no original is shown.
      {MsgState::done, "  hola amigo \n", "", {}, "  hola amigo \n\n", false},
      {MsgState::pending, std::nullopt, "", {R("translating…\n", "m3 note")}, "hola amigo\n", false},
      {MsgState::error, std::nullopt, "HTTP 503", {R("\u26A0 HTTP 503\n", "m3 err")}, "hola amigo\n",
       false},
      {MsgState::paused, std::nullopt, "",
       {R("\u23F8 not translated (paused) — click to translate\n", "p3 paused")},
       "hola amigo\n", true},
      {MsgState::later, std::nullopt, "",
       {R("\u203A not translated (other tab) — click to translate\n", "p3 paused")},
       "hola amigo\n", true},
  };
  for (const Case& c : cases) {
    Fixture f;
    Msg m = msg(3, 3, "Ana", "hola amigo");
    m.state = c.state;
    m.translation = c.translation;
    m.error = c.error;
    f.msgs = {m};
    const ViewLayout out = f.run();
    // Five is the minimum: time, label, header newline, main text and gap. The message has no
    // language, so no badge shifts the main text away from index 3. Stopping here also keeps the
    // index and the iterators below in range.
    ASSERT_GE(out.runs.size(), 5u) << state_name(c.state);
    EXPECT_EQ(out.runs[3], R(c.main, "m3 main")) << state_name(c.state);
    // Takes what lies between the main text and the gap. With exactly five runs both iterators
    // meet and the result is empty, as expected for none and skip.
    const std::vector<ViewRun> middle(out.runs.begin() + 4, out.runs.end() - 1);
    EXPECT_EQ(middle, c.expected) << state_name(c.state) << "\n" << show(out.runs);
    EXPECT_EQ(out.runs.back(), R("\n", "m3 gap")) << state_name(c.state);
    EXPECT_EQ(out.messages, (std::vector<ViewMessage>{{3, true, c.note, 0, out.runs.size()}})) << state_name(c.state);
  }
}

// The compact layout has no time, header newline or gap. The badge comes before the sender, and
// the state is a mark placed before the newline of the main text: pending turns "hola\n" into
// "hola …\n". An empty language gives no badge, just like an absent one.
TEST(ViewLayout, CompactMarksSenderAndBadge) {
  struct Case {
    MsgState state;
    const char* sender;
    std::optional<std::string> lang;
    std::vector<ViewRun> expected;
  };
  const std::vector<Case> cases = {
      {MsgState::none, "Ana", "es",
       {R("[ES] ", "m5 badge"), R("Ana: ", "m5 cff80ff"), R("hola\n", "m5 main")}},
      {MsgState::pending, "Ana", "es",
       {R("[ES] ", "m5 badge"), R("Ana: ", "m5 cff80ff"),
        R("hola \u2026\n", "m5 main")}},
      {MsgState::error, "Ana", std::nullopt,
       {R("Ana: ", "m5 cff80ff"), R("hola \u26A0\n", "m5 main")}},
      {MsgState::paused, "Ana", "", {R("Ana: ", "m5 cff80ff"), R("hola \u23F8\n", "m5 main")}},
      {MsgState::later, "Ana", std::nullopt,
       {R("Ana: ", "m5 cff80ff"), R("hola \u203A\n", "m5 main")}},
      {MsgState::skip, "Ana", std::nullopt, {R("Ana: ", "m5 cff80ff"), R("hola\n", "m5 main")}},
      // No sender: no label, and so no badge either.
      {MsgState::none, "", "es", {R("hola\n", "m5 main")}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.full = false;
    Msg m = msg(5, 3, c.sender, "hola");
    m.state = c.state;
    m.lang = c.lang;
    f.msgs = {m};
    const ViewLayout out = f.run();
    EXPECT_EQ(out.runs, c.expected) << state_name(c.state) << " " << c.sender << "\n" << show(out.runs);
    // No click-to-translate line in the compact layout.
    EXPECT_EQ(out.messages, (std::vector<ViewMessage>{{5, true, false, 0, c.expected.size()}})) << state_name(c.state);
  }
}

// The original is dropped here even though it differs from the translation, and a finished message
// gets no state mark.
TEST(ViewLayout, CompactDoneShowsTranslationOnly) {
  Fixture f;
  f.full = false;
  Msg m = msg(5, 3, "Ana", "hola");
  m.state = MsgState::done;
  m.translation = "hello";
  f.msgs = {m};
  EXPECT_EQ(f.run().runs, (std::vector<ViewRun>{R("Ana: ", "m5 cff80ff"),
                                                 R("hello\n", "m5 main")}));
}

TEST(ViewLayout, OwnAndOutgoingLines) {
  // An outgoing whisper: own, labelled "You → partner", never a badge.
  Msg out_whisper = msg(1, 4, "Kristin", "see you");
  // The flag suppresses the badge although a language is set below, and it adds "own" after
  // "main". The original line of the second message does not get that tag.
  out_whisper.own = true;
  out_whisper.lang = "en";
  out_whisper.state = MsgState::skip;
  // An own line sent translated: the user's wording as main text, the sent text as original.
  Msg own_sent = msg(2, 7, "Bram", "bis gleich");
  own_sent.own = true;
  own_sent.lang = "de";
  own_sent.state = MsgState::done;
  own_sent.translation = "see you soon";

  Fixture f;
  f.msgs = {out_whisper, own_sent};
  EXPECT_EQ(f.run().runs, (std::vector<ViewRun>{
                              R("12:34  ", "m1 time"),
                              R("Whisper \u00B7 You \u2192 Kristin", "m1 cff80ff"),
                              R("\n", "m1 cff80ff"),
                              R("see you\n", "m1 main own"),
                              R("\n", "m1 gap"),
                              R("12:34  ", "m2 time"),
                              R("Guild \u00B7 Bram", "m2 c40ff40"),
                              R("\n", "m2 c40ff40"),
                              R("see you soon\n", "m2 main own"),
                              R("bis gleich\n", "m2 orig"),
                              R("\n", "m2 gap"),
                          }))
      << show(f.run().runs);

  f.full = false;
  EXPECT_EQ(f.run().runs, (std::vector<ViewRun>{
                              R("You \u2192 Kristin: ", "m1 cff80ff"),
                              R("see you\n", "m1 main own"),
                              R("Bram: ", "m2 c40ff40"),
                              R("see you soon\n", "m2 main own"),
                          }));
  // Each colour is listed once, in order of first use: the whisper comes first in the view, so its
  // colour precedes the guild's.
  EXPECT_EQ(f.run().color_tags,
            (std::vector<ColorTag>{{"cff80ff", "#ff80ff"}, {"c40ff40", "#40ff40"}}));
}

TEST(ViewLayout, SelectedTargetByIdentity) {
  Fixture f;
  Msg a = msg(1, 7, "Ana", "hola");
  a.state = MsgState::paused;
  a.lang = "es";
  // Two records with the same content, told apart by the id set on the next line. Both are paused,
  // so the selection is also checked against the click-to-translate runs.
  f.msgs = {a, a};
  f.msgs[1].id = 2;
  // Taken only after msgs has its final size, since the address must match the one that run()
  // passes on.
  f.target = &f.msgs[0];
  const ViewLayout out = f.run();
  for (const ViewRun& r : out.runs) {
    const std::vector<std::string> tags = words(r.tags);
    const bool first = tags[0] == "m1";
    const bool note = tags[0] == "p1" || tags[0] == "p2";
    const bool selected = std::find(tags.begin(), tags.end(), "selected") != tags.end();
    if (note) {
      EXPECT_EQ(tags.size(), 2u) << show(out.runs);  // exactly ("p" + id, "paused")
      EXPECT_FALSE(selected);
    } else {
      EXPECT_EQ(selected, first) << show(out.runs);
      if (first) {
        EXPECT_EQ(tags[1], "selected");  // right after the message tag
      }
    }
  }
  // An equal copy that is not the target record is not selected.
  Msg copy = f.msgs[0];
  // The copy has the same id and text as the first message, so a comparison by value or by id
  // would select it. Its address is not among the visible messages, so no run may be tagged.
  f.target = &copy;
  for (const ViewRun& r : f.run().runs) EXPECT_EQ(r.tags.find("selected"), std::string::npos);
  f.full = false;
  f.target = &f.msgs[1];
  // Each message has three compact runs here: badge, sender and main text. The second message
  // starts at index 3, which puts its main text at 5.
  EXPECT_EQ(f.run().runs[5], R("hola \u23F8\n", "m2 selected main"));
}

// Codes 20 and 27 are not clickable, the second even though it has a sender, while code 1 is. All
// three stay in the message list with their run ranges: five runs each, so they start at 0, 5 and
// 10.
TEST(ViewLayout, SystemLinesAreNotClickableButKeepTheirMenu) {
  Fixture f;
  f.msgs = {msg(1, 20, "", "You are now AFK"), msg(2, 27, "Ana", "waves"), msg(3, 1, "Ana", "hi")};
  const ViewLayout out = f.run();
  EXPECT_EQ(out.messages,
            (std::vector<ViewMessage>{
                {1, false, false, 0, 5}, {2, false, false, 5, 5}, {3, true, false, 10, 5}}));
  // The system line has no sender: its label stands alone.
  EXPECT_EQ(out.runs[1], R("System", "m1 cffff00"));
}

TEST(ViewLayout, ChannelLabelAndGameColours) {
  Fixture f;
  // A key "c" plus number is looked up for a numbered channel, a bare number for the chat type.
  // The first message is type 9 in channel 2 and both keys exist, so its colour shows that "c2"
  // goes before "9". The second has no channel number and falls back to "9". The entry for 7
  // replaces the table's guild colour.
  f.settings = Json::parse(R"({"game_colors": {"c2": "fec1c0", "9": "aabbcc", "7": "00ff00"}})");
  Msg trade(9, "Ana", "WTS", false, 2, "Handel", 0.0, "09:05");
  Msg custom(9, "Ana", "hi", false, std::nullopt, "mychan", 0.0, "09:06");
  Msg guild = msg(3, 7, "Bo", "yo");
  f.msgs = {trade, custom, guild};
  f.msgs[0].id = 1;
  f.msgs[1].id = 2;
  const ViewLayout out = f.run();
  // Without badges each message has five runs, so the labels are at 1, 6 and 11. The channel
  // number is put before the name only when there is one.
  EXPECT_EQ(out.runs[1], R("2. Handel \u00B7 Ana", "m1 cfec1c0"));
  EXPECT_EQ(out.runs[6], R("mychan \u00B7 Ana", "m2 caabbcc"));
  EXPECT_EQ(out.runs[11], R("Guild \u00B7 Bo", "m3 c00ff00"));
  EXPECT_EQ(out.color_tags, (std::vector<ColorTag>{{"cfec1c0", "#fec1c0"},
                                                   {"caabbcc", "#aabbcc"},
                                                   {"c00ff00", "#00ff00"}}));
}

TEST(ViewLayout, LinksColouredInMainAndOriginal) {
  Fixture f;
  Msg m = msg(9, 7, "Ana", "WTS [Linen Cloth] and [Linen] x20");
  // Listed in the opposite order to their use in the text, so the expected link tags below show
  // that order follows first appearance, not this list.
  m.links = {{"[Linen]", "#ffffff"}, {"[Linen Cloth]", "#1eff00"}};
  m.state = MsgState::done;
  m.translation = "verkaufe [Linen Cloth]";
  f.msgs = {m};
  const ViewLayout out = f.run();
  // Skips time, label and header newline at the front and the gap at the end. Links are split in
  // the translation and in the original alike, and the newline after a closing link becomes a run
  // of its own.
  const std::vector<ViewRun> body(out.runs.begin() + 3, out.runs.end() - 1);
  EXPECT_EQ(body, (std::vector<ViewRun>{
                      R("verkaufe ", "m9 main"),
                      R("[Linen Cloth]", "m9 main lk1eff00"),
                      R("\n", "m9 main"),
                      R("WTS ", "m9 orig"),
                      R("[Linen Cloth]", "m9 orig lk1eff00"),
                      R(" and ", "m9 orig"),
                      R("[Linen]", "m9 orig lkffffff"),
                      R(" x20\n", "m9 orig"),
                  }))
      << show(out.runs);
  EXPECT_EQ(out.link_tags,
            (std::vector<ColorTag>{{"lk1eff00", "#1eff00"}, {"lkffffff", "#ffffff"}}));

  // The selection tag stays directly behind the message tag and the link tag stays last, so a link
  // run keeps all the tags of the text around it.
  f.full = false;
  f.target = &f.msgs[0];
  EXPECT_EQ(f.run().runs[1], R("verkaufe ", "m9 selected main"));
  EXPECT_EQ(f.run().runs[2], R("[Linen Cloth]", "m9 selected main lk1eff00"));
}

// The scan goes from left to right and continues behind each match. In "[a]b]" the match "[a]"
// uses up the first three characters, so "a]b]", which starts inside it, is no longer found and
// "b]" stays plain. Adjacent matches leave no empty piece between them, and text without a match
// comes back as one piece.
TEST(SplitLinks, LiteralLongestFirstScan) {
  using L = LinkColors;
  struct Case {
    const char* name;
    std::string text;
    L links;
    std::vector<std::pair<std::string, std::string>> expected;  // text, colour ("" for none)
  };
  const std::vector<Case> cases = {
      {"no links", "plain text\n", {}, {{"plain text\n", ""}}},
      {"name absent", "plain [x]\n", {{"[y]", "#111111"}}, {{"plain [x]\n", ""}}},
      {"inner name loses to the longer one",
       "[Linen Cloth] [Linen]\n",
       {{"[Linen]", "#aaaaaa"}, {"[Linen Cloth]", "#bbbbbb"}},
       {{"[Linen Cloth]", "#bbbbbb"}, {" ", ""}, {"[Linen]", "#aaaaaa"}, {"\n", ""}}},
      {"twice", "[A][A]", {{"[A]", "#000001"}}, {{"[A]", "#000001"}, {"[A]", "#000001"}}},
      // Regex metacharacters are plain characters; "." must not match "X".
      {"metacharacters",
       "[a.b*c (x)|y+?^$\\] [aXb*c (x)|y+?^$\\]\n",
       {{"[a.b*c (x)|y+?^$\\]", "#123456"}},
       {{"[a.b*c (x)|y+?^$\\]", "#123456"}, {" [aXb*c (x)|y+?^$\\]\n", ""}}},
      {"alternation bar is no alternation", "a|b [x|y]", {{"[x|y]", "#0000ff"}, {"|", "#ff0000"}},
       {{"a", ""}, {"|", "#ff0000"}, {"b ", ""}, {"[x|y]", "#0000ff"}}},
      {"a match hides overlapping occurrences", "[ab[ab]]",
       {{"[ab[ab]]", "#000002"}, {"[ab]", "#000003"}}, {{"[ab[ab]]", "#000002"}}},
      {"earlier start wins over length", "xx[Cloth] x",
       {{"[Cloth] x", "#000004"}, {"xx[Cloth]", "#000005"}},
       {{"xx[Cloth]", "#000005"}, {" x", ""}}},
      {"overlap resumes after the match", "[a]b]", {{"[a]", "#000006"}, {"a]b]", "#000007"}},
       {{"[a]", "#000006"}, {"b]", ""}}},
      {"cyrillic", "Продам [Льняная ткань]!", {{"[Льняная ткань]", "#ffffff"}},
       {{"Продам ", ""}, {"[Льняная ткань]", "#ffffff"}, {"!", ""}}},
      {"empty name ignored", "ab", {{"", "#ffffff"}}, {{"ab", ""}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> got;
    // A piece without a colour is recorded with an empty one, so plain and linked pieces compare
    // as the same kind of pair. Joined in order, the pieces give back the whole text.
    for (const LinkPiece& p : split_links(c.text, c.links))
      got.emplace_back(std::string(p.text), p.color ? std::string(*p.color) : "");
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// Codes 13 and 4 produce the "You →" form and code 3 the bare sender. The sender is inserted into
// the translated phrase as plain text, so a name that looks like a placeholder survives unchanged.
TEST(ViewLabels, WhoAndBadge) {
  const Tr en("en"), de("de");
  Msg m = msg(1, 13, "Kristin#1234", "x");
  EXPECT_EQ(who_label(m, en), "You \u2192 Kristin#1234");
  EXPECT_EQ(who_label(m, de), de("you_to", {{"name", "Kristin#1234"}}));
  m.code = 3;
  EXPECT_EQ(who_label(m, en), "Kristin#1234");
  m.sender = "{name}";  // a sender is never a template
  m.code = 4;
  EXPECT_EQ(who_label(m, en), "You \u2192 {name}");

  struct Case {
    bool own;
    std::optional<std::string> lang;
    const char* badge;
  };
  // A known language name maps to its code, so "German" gives "DE". An unknown one is cut to three
  // letters in upper case, "klingon" to "KLI". An own line has no badge whatever its language.
  for (const Case& c : std::vector<Case>{{false, "de", "DE"},
                                         {false, "German", "DE"},
                                         {false, "klingon", "KLI"},
                                         {false, "", ""},
                                         {false, std::nullopt, ""},
                                         {true, "de", ""}}) {
    m.own = c.own;
    m.lang = c.lang;
    EXPECT_EQ(badge_label(m), c.badge) << c.lang.value_or("(none)");
  }
}

// Leading hash signs are dropped, however many there are in these inputs, before the prefix is
// added.
TEST(ViewTags, NamesAndMessageIds) {
  EXPECT_EQ(color_tag_name("#40ff40"), "c40ff40");
  EXPECT_EQ(link_tag_name("##a335ee"), "lka335ee");
  // A colour edited by hand into the settings still gives one list element per tag.
  std::string tags = "m1";
  // Tags are joined as a Tcl list, so spaces and brackets inside a name are escaped and an empty
  // name becomes {}. Without that, "cab cd[x]" would be read as two tags.
  append_tag(tags, "main");
  append_tag(tags, color_tag_name("#ab cd[x]"));
  append_tag(tags, "");
  EXPECT_EQ(tags, "m1 main cab\\ cd\\[x\\] {}");
  struct Case {
    const char* tag;
    std::optional<long long> id;
  };
  // Only "m" followed by nothing but digits is a message tag. That keeps out "main", signs,
  // trailing letters and the "p" tags of the notes. The last case has twenty digits, more than a
  // long long can hold, and gives no id rather than a wrapped number.
  for (const Case& c : std::vector<Case>{{"m12", 12},
                                         {"m0", 0},
                                         {"m", std::nullopt},
                                         {"main", std::nullopt},
                                         {"p12", std::nullopt},
                                         {"m12a", std::nullopt},
                                         {"m-1", std::nullopt},
                                         {"m+1", std::nullopt},
                                         {"m99999999999999999999", std::nullopt}})
    EXPECT_EQ(message_tag_id(c.tag), c.id) << c.tag;
}

}  // namespace
}  // namespace qm
