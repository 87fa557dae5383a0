/*
 * Checks that the edits planned by plan_view_update turn the drawn chat into the next one with the
 * same text and tags as a full rewrite. A Chat holds messages and view options and yields layouts;
 * a test takes one layout, changes the chat, takes another and plans the step between them. apply
 * carries out the plan on a line-based model of the text widget, and lines_of builds that model
 * straight from a layout's runs for comparison. Further tests pin when few edits suffice and when
 * a rewrite is chosen.
 */
#include "ui/view/view_update.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ui/view/tag_ranges.h"

namespace qm {
namespace {

// The text widget as lines of (text, tags) pieces.
using Line = std::vector<ViewRun>;
using Widget = std::vector<Line>;

// Runs and lines do not match one to one: a run may hold several lines, and a line may be made of
// several runs. Pieces gather in cur until a line end closes the line.
Widget lines_of(std::span<const ViewRun> runs) {
  Widget w;
  Line cur;
  for (const ViewRun& r : runs) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t nl = r.text.find('\n', start);
      if (nl == std::string::npos) {
        if (start < r.text.size()) cur.push_back({r.text.substr(start), r.tags});
        break;
      }
      // The line end stays in the piece with its tags, so a wrong tag on it shows up in a
      // comparison.
      cur.push_back({r.text.substr(start, nl + 1 - start), r.tags});
      w.push_back(std::move(cur));
      // A moved-from vector has an unspecified content; clearing it gives the next line an empty
      // start.
      cur.clear();
      start = nl + 1;
    }
  }
  EXPECT_TRUE(cur.empty()) << "runs must end with a line end";
  return w;
}

// Applies an update as the Tk writer does: whole-line deletes and inserts, or a rewrite.
Widget apply(Widget w, const ViewUpdate& up, const ViewLayout& next) {
  if (up.rewrite) return lines_of(next.runs);
  // Order matters: a line number counts from 1 in the widget as the earlier edits left it, not as
  // it was first drawn.
  for (const ViewEdit& e : up.edits) {
    const auto at = w.begin() + (e.line - 1);
    EXPECT_LE(e.line - 1, static_cast<long long>(w.size()));
    if (e.kind == ViewEdit::Kind::remove) {
      EXPECT_LE(e.line - 1 + e.lines, static_cast<long long>(w.size()));
      w.erase(at, at + e.lines);
    } else {
      // An insert carries no text itself but points at runs of the next layout, so a plan has to
      // be applied together with the layout it was made for.
      const Widget ins = lines_of(std::span(next.runs).subspan(e.first_run, e.run_count));
      EXPECT_EQ(static_cast<long long>(ins.size()), e.lines);
      w.insert(at, ins.begin(), ins.end());
    }
  }
  return w;
}

// Messages plus the options that shape a layout. layout() reads the current values on each call,
// so a test changes a field and calls it again.
struct Chat {
  Tr tr{"en"};
  Settings settings = Json::object();
  std::vector<Msg> msgs;  // reserved: target pointers stay valid
  const Msg* target = nullptr;
  bool full = true;
  std::function<bool(const Msg&)> shown = [](const Msg&) { return true; };

  Chat() { msgs.reserve(1000); }
  Msg& add(int code, std::string sender, std::string text) {
    msgs.emplace_back(code, std::move(sender), std::move(text), false, std::nullopt, "", 0.0,
                      "10:00");
    // Ids grow from the previous message's id, not from the vector's size. With ids 1 to 12 and
    // the oldest erased, the next id is 13; the size would give 12 a second time. An emptied chat
    // starts again at 1.
    msgs.back().id = msgs.size() == 1 ? 1 : msgs[msgs.size() - 2].id + 1;
    return msgs.back();
  }
  ViewLayout layout() const {
    LayoutInput in;
    for (const Msg& m : msgs)
      if (shown(m)) in.visible.push_back(&m);
    in.any_messages = !msgs.empty();
    in.target = target;
    in.full = full;
    in.tr = &tr;
    in.settings = &settings;
    return layout_view(in);
  }
};

// Code 7 alternates with two of code 3, and indices 0, 4, 8 and so on are paused, so neighbouring
// messages differ in kind and state.
void fill(Chat& c, int n) {
  for (int i = 0; i < n; ++i) {
    Msg& m = c.add(i % 3 == 0 ? 7 : 3, "P" + std::to_string(i), "line " + std::to_string(i));
    m.state = i % 4 == 0 ? MsgState::paused : MsgState::none;
  }
}

TEST(ViewUpdate, TypicalChangesEditOnlyWhatChanged) {
  struct Case {
    const char* name;
    std::function<void(Chat&)> change;
    std::size_t max_edits;  // at most this many edits, and no rewrite
  };
  // The limits allow a remove and an insert for one changed message, hence 2. Moving the target
  // changes both the message that loses the mark and the one that gains it, hence 4.
  const std::vector<Case> cases = {
      {"a line arrives", [](Chat& c) { c.add(1, "New", "hello"); }, 1},
      {"the oldest drops as one arrives",
       [](Chat& c) {
         c.msgs.erase(c.msgs.begin());
         // Erasing the front shifts the elements down, so the old pointer would now name the
         // following message and the target would seem to move as well.
         c.target = &c.msgs[1];  // the same record, moved up by one
         c.add(1, "New", "hello");
       },
       2},
      {"a translation comes back",
       [](Chat& c) {
         c.msgs[5].state = MsgState::done;
         c.msgs[5].translation = "translated\nin two lines";
       },
       2},
      {"the target moves",
       [](Chat& c) { c.target = &c.msgs[7]; },
       4},
      {"a held line is released",
       [](Chat& c) { c.msgs[8].state = MsgState::pending; },
       2},
  };
  for (const Case& k : cases) {
    Chat c;
    fill(c, 12);
    c.target = &c.msgs[2];
    // The drawn layout has to be taken before the change, as the plan compares the two.
    const ViewLayout drawn = c.layout();
    k.change(c);
    const ViewLayout next = c.layout();
    const ViewUpdate up = plan_view_update(drawn, next);
    EXPECT_FALSE(up.rewrite) << k.name;
    EXPECT_LE(up.edits.size(), k.max_edits) << k.name;
    EXPECT_FALSE(up.edits.empty()) << k.name;
    // A small number of edits proves little by itself; the result must also equal the next layout,
    // tags included.
    EXPECT_EQ(apply(lines_of(drawn.runs), up, next), lines_of(next.runs)) << k.name;
  }
}

TEST(ViewUpdate, AppendedLineIsOneInsertAtTheEnd) {
  Chat c;
  fill(c, 3);
  const ViewLayout drawn = c.layout();
  c.add(1, "New", "hello");
  const ViewLayout next = c.layout();
  const ViewUpdate up = plan_view_update(drawn, next);
  ASSERT_EQ(up.edits.size(), 1u);
  const ViewMessage& last = next.messages.back();
  // The insert goes one past the last drawn line and brings three lines. Its run position and
  // count are those of the new message in the next layout.
  EXPECT_EQ(up.edits[0], (ViewEdit{ViewEdit::Kind::insert, line_count(drawn.runs) + 1, 3,
                                   last.first_run, last.run_count}));
  // Nothing changed: nothing to do.
  EXPECT_TRUE(plan_view_update(next, c.layout()).edits.empty());
  EXPECT_FALSE(plan_view_update(next, c.layout()).rewrite);
}

TEST(ViewUpdate, RewritesWhereEditingDoesNotPay) {
  Chat c;
  // Nothing drawn yet, and the text of an empty view either way.
  EXPECT_TRUE(plan_view_update(ViewLayout{}, c.layout()).rewrite);
  fill(c, 6);
  EXPECT_TRUE(plan_view_update(ViewLayout{}, c.layout()).rewrite);
  const ViewLayout drawn = c.layout();
  c.shown = [](const Msg&) { return false; };
  // With all messages hidden the next layout has none to match against the drawn ones, so the view
  // is written anew.
  EXPECT_TRUE(plan_view_update(drawn, c.layout()).rewrite);
  // More changed messages than allowed: a layout switch of many messages.
  c.shown = [](const Msg&) { return true; };
  c.full = false;
  const ViewLayout compact = c.layout();
  // The third argument limits how many changed messages are still edited. Leaving the full layout
  // changes more than 3 of the six, so 3 forces a rewrite, while 100 lets the same change go
  // through as edits.
  EXPECT_TRUE(plan_view_update(drawn, compact, 3).rewrite);
  const ViewUpdate edited = plan_view_update(drawn, compact, 100);
  EXPECT_FALSE(edited.rewrite);
  EXPECT_EQ(apply(lines_of(drawn.runs), edited, compact), lines_of(compact.runs));
  // Ids that do not grow cannot be matched.
  ViewLayout odd = compact;
  // The ids now begin 2, 1, which breaks the growing order that matching relies on.
  std::swap(odd.messages[0].id, odd.messages[1].id);
  EXPECT_TRUE(plan_view_update(drawn, odd).rewrite);
}

TEST(ViewUpdate, RandomChangesMatchARewrite) {
  // A fixed seed, so that a failing round and step can be met again.
  std::mt19937 rng(20240611);
  for (int round = 0; round < 200; ++round) {
    Chat c;
    fill(c, 20);
    c.full = round % 2 == 0;
    ViewLayout drawn = c.layout();
    Widget widget = lines_of(drawn.runs);
    for (int step = 0; step < 5; ++step) {
      // One to four changes fall between two layouts, so a single plan has to cope with several
      // kinds of change at once.
      const int changes = 1 + static_cast<int>(rng() % 4);
      for (int k = 0; k < changes && !c.msgs.empty(); ++k) {
        const std::size_t at = rng() % c.msgs.size();
        switch (rng() % 6) {
          case 0: c.add(static_cast<int>(1 + rng() % 9), "N", "new " + std::to_string(rng() % 99)); break;
          // The target is dropped because its pointer would name another message after the shift,
          // or the place past the last one.
          case 1: c.msgs.erase(c.msgs.begin()); c.target = nullptr; break;
          case 2:
            c.msgs[at].state = MsgState::done;
            // A two-line translation changes how many lines the message takes, while one equal to
            // the text tests a finished message whose translation adds nothing new.
            c.msgs[at].translation = rng() % 2 ? "t\nt" : c.msgs[at].text;
            break;
          case 3: c.msgs[at].state = (rng() % 2) ? MsgState::later : MsgState::error; break;
          case 4: c.target = &c.msgs[at]; break;
          case 5: {
            const int hide = static_cast<int>(rng() % 10);
            // Hides ids ending in one digit: with hide 3, messages 3, 13 and 23 vanish, leaving
            // gaps in the ids. hide is captured by value since the lambda outlives this block, and
            // the filter stays until another one replaces it.
            c.shown = [hide](const Msg& m) { return m.id % 10 != hide; };
            break;
          }
        }
      }
      const ViewLayout next = c.layout();
      // The high limit keeps the number of changed messages from leading to a rewrite, so the
      // edits themselves are put to the test.
      const ViewUpdate up = plan_view_update(drawn, next, 1000);
      // The widget is carried from step to step and not rebuilt from the layout, so a mistake in
      // one plan cannot be hidden by the next. The check after it stops the test at the first
      // difference.
      widget = apply(widget, up, next);
      ASSERT_EQ(widget, lines_of(next.runs)) << "round " << round << " step " << step;
      drawn = next;
    }
  }
}

}  // namespace
}  // namespace qm
