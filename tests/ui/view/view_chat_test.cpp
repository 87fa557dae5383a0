// test-labels: gui
// The chat view of a running application on the X server, with its tabs, menus and status line:
// the text widget after edits, tabs as lines arrive, real pointer clicks (xdotool), the scroll
// position, and the status line over fake time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "dialogs/tab_dialog.h"
#include "support/app_harness.h"
#include "support/chat_pipeline_access.h"
#include "support/chat_view_access.h"
#include "support/main_window_access.h"
#include "support/reply_composer_access.h"
#include "support/tk_wait.h"
#include "ui/view/status_model.h"
#include "ui/view/view_state.h"
#include "ui/window/update_check.h"

namespace qm {
namespace {

using test::AppHarness;

// Drives a complete Tk application from the test itself: begin writes the settings and starts it,
// feed hands it chat frames, and the outcome is read back from the live widgets. The polling
// threads are off and the clock is fake, so a test decides when lines arrive and when time passes.
// Pointer events from xdo travel through the X server instead, so tests wait with pump_until, or
// run several rounds of events, before they judge. begin must come before any use of app, and
// app->view().render() or an update is needed where a change has only been made to the records.
class ViewTest : public ::testing::Test, public AppHarness {
 protected:
  App& begin(bool demo = false, Json settings = DEFAULTS()) {
    settings["onboarded"] = true;
    settings["geometry"] = "420x520+40+40";
    write_settings(settings);
    AppOptions o = options(demo);
    // Without threads nothing else takes frames off the queue, so feed can poll by hand and find
    // its line handled when the call returns.
    o.start_threads = false;
    o.capture_clock = clock;
    start(std::move(o));
    app->root().call({"wm", "geometry", ".", "420x520+40+40"});
    app->root().update();
    // The pointer where an earlier test left it would hover over a widget with a hint.
    xdo("mousemove 1900 1060");
    return *app;
  }
  Tk& tk() { return app->root(); }
  // The pointers are weak, so looking at the open editors does not keep a closed one alive; lock
  // one before using it.
  std::vector<std::weak_ptr<TabDialog>> editors() { return app->dialogs().dialogs().of_kind<TabDialog>(); }
  // Queues one frame and runs one poll, which carries it through the pipeline. The result is the
  // newest message held, so a frame that adds no message yields the previous one, or null when
  // there are none.
  MsgPtr feed(int code, const std::string& sender, const std::string& text) {
    ChatPipelineTestAccess::incoming(app->pipeline()).put(frame(code, sender, text));
    app->_poll_once();
    return app->pipeline().msgs().empty() ? nullptr : app->pipeline().msgs().back();
  }

  // What the widget holds: its text and the ranges of every tag that lies on some text.
  std::map<std::string, std::string> contents() {
    std::map<std::string, std::string> out;
    out["<text>"] = tk().call({widgets_of(app->view()).text, "get", "1.0", "end"});
    // Tk keeps a tag's name after its last character is gone. Such tags have no ranges and are
    // left out, so a leftover name does not make an edited view differ from a rewritten one.
    for (const std::string& tag : tk().call_list({widgets_of(app->view()).text, "tag", "names"})) {
      const std::string r = tk().call({widgets_of(app->view()).text, "tag", "ranges", tag});
      if (!r.empty()) out[tag] = r;
    }
    return out;
  }
  // The same view written from scratch into the widget.
  std::map<std::string, std::string> rewritten() {
    ChatViewTestAccess::forget_drawn(app->view());
    app->view().render();
    return contents();
  }

  std::vector<std::string> tab_canvases() {
    std::vector<std::string> out;
    // Tk lists children in stacking order, which is creation order unless something is raised, so
    // position in this list serves as the tab's index.
    for (const std::string& c : tk().call_list({"winfo", "children", widgets_of(app->window()).tabbar}))
      if (tk().call({"winfo", "class", c}) == "Canvas") out.push_back(c);
    return out;
  }
  std::vector<std::string> tab_titles() {
    std::vector<std::string> out;
    // A title is read from the canvas's text items, so an unread count is part of the string, as
    // in "Whisper  2".
    for (const std::string& c : tab_canvases())
      for (const std::string& item : tk().call_list({c, "find", "all"}))
        if (tk().call({c, "type", item}) == "text") out.push_back(tk().call({c, "itemcget", item, "-text"}));
    return out;
  }

  // Runs Tk's events until pred holds (the X server answers within a few rounds).
  bool pump_until(const std::function<bool()>& pred) { return test::run_events_until(tk(), pred); }
  void xdo(const std::string& args) {
    // Pending layout is finished first, so that the widgets are where their coordinates say before
    // the pointer moves. A failed assertion here leaves only this helper, not the calling test,
    // and success says only that xdotool ran, not that Tk has handled the event.
    tk().call({"update"});
    ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args;
  }
  // Screen position of the middle of the first character of message m's main text.
  std::pair<long long, long long> point_of(const std::string& widget, const std::string& index) {
    tk().call({"update"});
    // bbox answers x, y, width and height relative to the widget, and nothing at all when the
    // character is not visible. The size check therefore also catches a line that is scrolled out
    // of view.
    const std::vector<std::string> bb = tk().call_list({widget, "bbox", index});
    EXPECT_EQ(bb.size(), 4u) << index;
    if (bb.size() != 4) return {0, 0};
    // For example, a widget at screen x 50 with a character at x 10 and width 9 gives 50 + 10 + 4
    // = 64, the half being rounded down.
    return {tk().call_int({"winfo", "rootx", widget}) + std::stoll(bb[0]) + std::stoll(bb[2]) / 2,
            tk().call_int({"winfo", "rooty", widget}) + std::stoll(bb[1]) + std::stoll(bb[3]) / 2};
  }
  std::string first_of_tag(const std::string& tag) {
    const std::vector<std::string> r = tk().call_list({widgets_of(app->view()).text, "tag", "ranges", tag});
    // Ranges come as start and end pairs in text order, so the first element is where the tag
    // begins. A tag that lies on no text gives an empty string.
    return r.empty() ? "" : r[0];
  }
  std::vector<std::string> menu_labels(const std::string& menu) {
    std::vector<std::string> out;
    const std::string end = tk().call({menu, "index", "end"});
    // Tk answers "none" instead of a number for an empty menu, which std::stoll could not read.
    if (end == "none") return out;
    for (long long i = 0; i <= std::stoll(end); ++i)
      out.push_back(tk().call({menu, "type", i}) == "separator" ? "---" : tk().call({menu, "entrycget", i, "-label"}));
    return out;
  }
};

// ---- the text widget ----

TEST_F(ViewTest, EditsLeaveTheSameTextAndTagsAsARewrite) {
  begin();
  ChatPipelineTestAccess::own_name(app->pipeline()) = "Bram";
  feed(7, "Ulf-Realm", "hallo [Linen Cloth] und [Linen Cloth Bag]");
  // The two link texts share their beginning, so each must be coloured over its own full length.
  app->pipeline().msgs().back()->links = {{"[Linen Cloth]", "#ffffff"}, {"[Linen Cloth Bag]", "#1eff00"}};
  // The emoji lies beyond U+FFFF and takes two units in UTF-16, so tags after it show whether
  // positions in the line are still counted as Tk counts them.
  feed(3, "Mara-Realm", "wie gehts? \U0001F600 gut");
  feed(1, "Bram", "mine");
  feed(9, "Kel", "[2|Trade: City] WTS [Ore] (.*)");
  // "(.*)" is full of pattern characters and has to be found as literal text; read as a pattern it
  // would match the whole line.
  app->pipeline().msgs().back()->links = {{"[Ore]", "#a335ee"}, {"(.*)", "#ff8000"}};
  app->view().render();
  const auto full = contents();
  EXPECT_EQ(full, rewritten());

  // A translation, a new target, a state change and new lines, each an edit of the drawn view.
  auto step = [&](const std::function<void()>& change, const char* what) {
    app->view().render();  // the view as the widget shows it
    change();
    app->view().render();
    // The edited state is copied before rewritten() runs, because that call redraws the same
    // widget and would leave nothing to compare.
    const auto edited = contents();
    EXPECT_EQ(edited, rewritten()) << what;
  };
  // The translation contains a text that is also one of the message's links, so the comparison
  // covers link colours in the translated line too.
  step([&] { app->pipeline().msgs()[0]->state = MsgState::done, app->pipeline().msgs()[0]->translation = "hello [Linen Cloth Bag]"; }, "translation");
  step([&] { app->reply().set_target(app->pipeline().msgs()[1]); }, "target");
  step([&] { app->pipeline().msgs()[1]->state = MsgState::error, app->pipeline().msgs()[1]->error = "boom"; }, "error line");
  step([&] { app->pipeline().msgs()[0]->state = MsgState::paused; }, "held");
  step([&] { feed(7, "Ulf-Realm", "one more"); }, "new line");
  // The front message goes, so from here on index 0 is the line that had index 1 and was put into
  // the error state.
  step([&] { ChatPipelineTestAccess::msgs(app->pipeline()).pop_front(); }, "oldest dropped");
  step([&] { app->appearance().toggle_mode(); }, "compact");
  step([&] { app->pipeline().msgs()[0]->state = MsgState::pending; }, "compact mark");

  // A disabled Tk text widget ignores inserts and deletes even from the program, so drawing has to
  // enable it for a while; this checks that it is locked again afterwards.
  EXPECT_EQ(tk().call({widgets_of(app->view()).text, "cget", "-state"}), "disabled");
}

TEST_F(ViewTest, MessageTagsAreBoundOncePerIdAndFreedWhenTheMessageLeaves) {
  begin();
  feed(7, "Ulf", "one");
  feed(7, "Ulf", "two");
  app->view().render();
  // A guild target brings the reply area's mode buttons; the chat view's redraw binds nothing.
  app->reply().set_target(app->pipeline().msgs()[0]);
  // The count is taken after the target is set, so the bindings of the reply buttons are already
  // in it and cannot be mistaken for ones made by a redraw.
  const std::size_t bound = tk().callback_count();
  app->view().render();
  app->view().render();
  EXPECT_EQ(tk().callback_count(), bound) << "redraws bind nothing again";
  // The id is read before the message is popped, since afterwards index 0 is the second line.
  const std::string gone = "m" + std::to_string(app->pipeline().msgs()[0]->id);
  ChatPipelineTestAccess::msgs(app->pipeline()).pop_front();
  app->view().render();
  EXPECT_EQ(tk().callback_count(), bound - 3) << "click, double click and right click of the dropped line";
  EXPECT_EQ(tk().call({widgets_of(app->view()).text, "tag", "bind", gone}), "");
}

TEST_F(ViewTest, EmptyViewWaitsThenShowsTheEmptyTabText) {
  begin();
  app->view().render();
  // A Tk text widget always ends in a newline of its own; "end-1c" leaves it out so that the
  // strings can be equal.
  EXPECT_EQ(tk().call({widgets_of(app->view()).text, "get", "1.0", "end-1c"}), app->pipeline().t("waiting"));
  EXPECT_EQ(first_of_tag("note"), "1.0");
  feed(7, "Ulf", "guild line");
  app->pipeline().select_tab(1);  // the whisper tab shows none of it
  tk().update();                  // the redraw it asked for
  EXPECT_EQ(tk().call({widgets_of(app->view()).text, "get", "1.0", "end-1c"}), app->pipeline().t("tab_empty"));
}

TEST_F(ViewTest, HandEditedColoursThatAreNoneReadAsTheirDefaults) {
  Json s = DEFAULTS();
  // One value is no colour name, the other is digits of a length that is no hex colour. Both have
  // to fall back, each for its own chat type.
  s["game_colors"] = Json::object({{"7", "notacolour"}, {"8", "12345"}});
  s["tabs"][0]["color"] = "#12345";  // Tk refuses it: every start would fail drawing the tab
  begin(false, s);
  feed(7, "Ulf", "guild line");
  feed(8, "Ulf", "officer line");
  // Colour tags are named "c" followed by the hex digits without "#", so a rejected "12345" would
  // show up as the tag "c12345".
  const std::string guild = "c" + std::string(chat_type(7)->color);
  EXPECT_TRUE(ChatViewTestAccess::color_tags(app->view()).contains(guild)) << "the chat type's own colour";
  EXPECT_EQ(tk().call({widgets_of(app->view()).text, "tag", "cget", guild, "-foreground"}), "#" + std::string(chat_type(7)->color));
  EXPECT_EQ(tk().call({widgets_of(app->view()).text, "tag", "cget", guild, "-font"}), "f_meta");
  EXPECT_FALSE(ChatViewTestAccess::color_tags(app->view()).contains("c12345"));
  EXPECT_NE(tk().call({widgets_of(app->view()).text, "get", "1.0", "end"}).find("guild line"), std::string::npos);
  EXPECT_EQ(error_log(), "") << "the tab is drawn in the default colours";
}

TEST_F(ViewTest, ScrollPositionIsKeptWhenNotFollowing) {
  begin();
  // Eighty lines are more than the window can show, without which there would be no position to
  // keep.
  for (int i = 0; i < 80; ++i) feed(7, "Ulf", "line " + std::to_string(i));
  tk().call({"update"});
  tk().call({widgets_of(app->view()).text, "yview", "moveto", 0.3});
  // Moving the view by command is followed by an explicit update of the follow flag, which then
  // depends on whether the end of the text is in sight.
  ChatViewTestAccess::_upd_follow(app->view());
  EXPECT_FALSE(ChatViewTestAccess::follow(app->view()));
  // yview gives two fractions of the text, the top and the bottom edge of the visible part;
  // element 0 is the top.
  const std::string top = tk().call_list({widgets_of(app->view()).text, "yview"})[0];
  feed(7, "Ulf", "a new line");
  EXPECT_NEAR(std::stod(tk().call_list({widgets_of(app->view()).text, "yview"})[0]), std::stod(top), 0.002);

  tk().call({widgets_of(app->view()).text, "see", "end"});
  ChatViewTestAccess::_upd_follow(app->view());
  EXPECT_TRUE(ChatViewTestAccess::follow(app->view()));
  feed(7, "Ulf", "the newest line");
  tk().call({"update"});
  // A bottom fraction of 1.0 means that the view has moved along to the very end.
  EXPECT_EQ(tk().call_list({widgets_of(app->view()).text, "yview"})[1], "1.0");
}

// ---- clicks on messages ----

TEST_F(ViewTest, ClickSelectsDoubleClickWhispersHeldNoteTranslates) {
  begin();
  const MsgPtr a = feed(7, "Ulf-Realm", "first guild line");
  const MsgPtr b = feed(7, "Mara-Realm", "second guild line");
  const MsgPtr sys = feed(27, "Ulf", "waves");  // a text emote: NO_REPLY
  // Twelve characters past the start of the message's tag, the pointer is well inside the line
  // rather than on its edge.
  auto [ax, ay] = point_of(widgets_of(app->view()).text, first_of_tag("m" + std::to_string(a->id)) + "+12c");
  xdo("mousemove " + std::to_string(ax) + " " + std::to_string(ay) + " click 1");
  ASSERT_TRUE(pump_until([&] { return ReplyComposerTestAccess::target_ptr(app->reply()) == a; }));
  EXPECT_EQ(ReplyComposerTestAccess::reply_mode(app->reply()), ReplyMode::chan);
  EXPECT_NE(tk().call({widgets_of(app->view()).text, "tag", "ranges", "selected"}), "");

  auto [bx, by] = point_of(widgets_of(app->view()).text, first_of_tag("m" + std::to_string(b->id)) + "+12c");
  xdo("mousemove " + std::to_string(bx) + " " + std::to_string(by) + " click --repeat 2 --delay 60 1");
  // The first of the two clicks already selects the line, so waiting for the target alone could
  // stop before the second has switched the mode to whisper.
  ASSERT_TRUE(pump_until([&] {
    return ReplyComposerTestAccess::target_ptr(app->reply()) == b &&
           ReplyComposerTestAccess::reply_mode(app->reply()) == ReplyMode::whisper;
  }));

  // A line that cannot be answered takes no click.
  auto [sx, sy] = point_of(widgets_of(app->view()).text, first_of_tag("m" + std::to_string(sys->id)) + "+3c");
  xdo("mousemove " + std::to_string(sx) + " " + std::to_string(sy) + " click 1");
  // There is no event to wait for when nothing should happen, so twenty rounds give a late click
  // time to arrive before the target is checked.
  for (int i = 0; i < 20; ++i) tk().update();
  EXPECT_EQ(ReplyComposerTestAccess::target_ptr(app->reply()), b);

  // The note of a held line asks for its translation.
  a->state = MsgState::paused;
  app->view().render();
  // The note has a tag of its own, "p" plus the id, and exists only once the held state has been
  // drawn, hence the render before it.
  auto [px, py] = point_of(widgets_of(app->view()).text, first_of_tag("p" + std::to_string(a->id)) + "+3c");
  xdo("mousemove " + std::to_string(px) + " " + std::to_string(py) + " click 1");
  ASSERT_TRUE(pump_until([&] { return a->state == MsgState::pending; }));
}

// ---- the message menu ----

TEST_F(ViewTest, MessageMenuItemsPerKind) {
  begin();
  ChatPipelineTestAccess::own_name(app->pipeline()) = "Bram";
  // One line to feed and the menu expected for it. adjust runs on the fed message before the menu
  // is built and may be null.
  struct Case {
    int code;
    std::string sender;
    std::function<void(Msg&)> adjust;
    std::vector<std::string> labels;
  };
  const std::vector<Case> cases = {
      {7, "Ulf-Realm", nullptr,
       {"Reply in \u201cGuild\u201d", "Whisper Ulf-Realm", "---", "Translate", "Copy text"}},
      {3, "Mara-Realm", nullptr, {"Whisper Mara-Realm", "---", "Translate", "Copy text"}},
      {1, "Bram", nullptr, {"Translate", "Copy text"}},
      {20, "", nullptr, {"Translate", "Copy text"}},
      {11, "Ulf", nullptr, {"Whisper Ulf", "---", "Copy text"}},
      {7, "Ulf",
       [](Msg& m) {
         m.state = MsgState::done;
         m.translation = "hello";
       },
       {"Reply in \u201cGuild\u201d", "Whisper Ulf", "---", "Copy text", "Copy translation"}},
      {7, "Ulf", [](Msg& m) { m.state = MsgState::pending; }, {"Reply in \u201cGuild\u201d", "Whisper Ulf", "---", "Copy text"}},
  };
  for (const Case& c : cases) {
    const MsgPtr m = feed(c.code, c.sender, "hallo zusammen");
    ASSERT_TRUE(m);
    // Whatever state the feed gave the message is cleared, so "Translate" appears or not by the
    // kind of line and the change that adjust makes.
    m->state = MsgState::none;
    if (c.adjust) c.adjust(*m);
    ChatViewTestAccess::message_menu(app->view(), {"100", "100"}, m->id);
    EXPECT_EQ(menu_labels(ChatViewTestAccess::message_menu_path(app->view())), c.labels) << c.code << " " << c.sender;
    // Each menu is closed before the next opens, so that its pointer grab does not carry over into
    // the following case.
    tk().call({"tk::MenuUnpost", ChatViewTestAccess::message_menu_path(app->view())});
  }
  // This is the same kind of line as the first case, and with the translator off only "Translate"
  // is missing from its menu.
  translator->on = false;
  const MsgPtr m = feed(7, "Ulf", "hallo");
  ChatViewTestAccess::message_menu(app->view(), {"100", "100"}, m->id);
  EXPECT_EQ(menu_labels(ChatViewTestAccess::message_menu_path(app->view())),
            (std::vector<std::string>{"Reply in \u201cGuild\u201d", "Whisper Ulf", "---", "Copy text"}));
  // Copy text reads the record when chosen.
  m->text = "changed";
  // Separators count as entries: reply is 0, whisper 1, the separator 2 and "Copy text" 3. The
  // text was changed after the menu was built, so a copy taken at that time would put "hallo" on
  // the clipboard.
  tk().call({ChatViewTestAccess::message_menu_path(app->view()), "invoke", 3});
  EXPECT_EQ(tk().call({"clipboard", "get"}), "changed");
  tk().call({"tk::MenuUnpost", ChatViewTestAccess::message_menu_path(app->view())});
}

TEST_F(ViewTest, OutsideClickClosesTheMenuAndDoesNotReachTheWindowUnderneath) {
  begin();
  const MsgPtr m = feed(7, "Ulf-Realm", "a guild line to open the menu on");
  int clicks = 0;
  tk().call({"toplevel", ".under"});
  // Without a window manager's frame or placement the window sits exactly where its geometry says,
  // which the fixed click position relies on.
  tk().call({"wm", "overrideredirect", ".under", 1});
  // The window covers x 900 to 1100 and y 500 to 700, so a click at 1000, 600 hits its middle. The
  // main window ends near x 460, well clear of it.
  tk().call({"wm", "geometry", ".under", "200x200+900+500"});
  tk().call({"label", ".under.l", "-text", "under", "-width", 20, "-height", 10});
  tk().call({"pack", ".under.l"});
  tk().bind(".under.l", "<Button-1>", [&clicks] { ++clicks; });
  tk().call({"update"});

  auto [x, y] = point_of(widgets_of(app->view()).text, first_of_tag("m" + std::to_string(m->id)) + "+5c");
  xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 3");
  // This is a reference, so it shows the menu's path as soon as the menu is made; a copy taken now
  // could stay empty and the wait below would never end well.
  const std::string& menu = ChatViewTestAccess::message_menu_path(app->view());
  ASSERT_TRUE(pump_until([&] {
    return !menu.empty() && tk().call_int({"winfo", "exists", menu}) && tk().call_int({"winfo", "ismapped", menu});
  }));
  xdo("mousemove 1000 600 click 1");
  ASSERT_TRUE(pump_until([&] { return tk().call_int({"winfo", "ismapped", menu}) == 0; }));
  // A click passed on to the lower window might arrive after the menu has closed, so more events
  // are run before the counter is judged.
  for (int i = 0; i < 20; ++i) tk().update();
  EXPECT_EQ(clicks, 0) << "the click that closed the menu went through";
  // The next click reaches the window again.
  xdo("mousemove 1000 600 click 1");
  ASSERT_TRUE(pump_until([&] { return clicks == 1; }));
}

// ---- the tab bar ----

TEST_F(ViewTest, TabFiltersAndUnreadCountsWhileLinesArrive) {
  begin();
  EXPECT_EQ(tab_titles(), (std::vector<std::string>{"All", "Whisper"}));
  // Redrawing a tab replaces its canvas items, so their ids tell whether the bar was redrawn.
  auto items = [&] {
    std::vector<std::string> out;
    for (const std::string& c : tab_canvases()) out.push_back(c + ":" + tk().call({c, "find", "all"}));
    return out;
  };
  const std::vector<std::string> before = items();
  feed(7, "Ulf", "guild line");  // not for the whisper tab
  EXPECT_EQ(items(), before) << "nothing about the tabs changed: no redraw";
  feed(3, "Mara", "psst");
  feed(3, "Mara", "psst again");
  EXPECT_EQ(tab_titles(), (std::vector<std::string>{"All", "Whisper  2"}));
  ChatPipelineTestAccess::own_name(app->pipeline()) = "Bram";
  feed(4, "Mara", "my answer");  // own lines are never unread
  EXPECT_EQ(tab_titles(), (std::vector<std::string>{"All", "Whisper  2"}));

  app->pipeline().select_tab(1);
  tk().update();  // the redraw it asked for
  EXPECT_EQ(tab_titles(), (std::vector<std::string>{"All", "Whisper"}));
  // The newest line alone would not prove the filter, so the text is searched both for a line that
  // must be hidden and for one that must be shown.
  const std::string shown = tk().call({widgets_of(app->view()).text, "get", "1.0", "end"});
  EXPECT_EQ(shown.find("guild line"), std::string::npos);
  EXPECT_NE(shown.find("psst again"), std::string::npos);
  feed(7, "Ulf", "guild again");
  // With the whisper tab in front, the guild line counts as unread for "All" and leaves "Whisper"
  // alone because that tab does not take it.
  EXPECT_EQ(tab_titles(), (std::vector<std::string>{"All  1", "Whisper"}));
  EXPECT_EQ(saved_settings()["active_tab"], 1);
}

TEST_F(ViewTest, DeletingTabsKeepsTheActiveIndexClamped) {
  Json s = DEFAULTS();
  // The third tab copies the filter of the first, so a guild line counts in both while "Whisper"
  // is active.
  Json c = s["tabs"][0];
  c["name"] = "C";
  c["color"] = "#ff0000";
  s["tabs"].push_back(c);
  s["active_tab"] = 1;
  begin(false, s);
  feed(7, "Ulf", "guild");
  EXPECT_EQ(tab_titles(), (std::vector<std::string>{"All  1", "Whisper", "C  1"}));
  app->pipeline().delete_tab(0);  // left of the active one: the tab that moves in becomes active
  EXPECT_EQ(tab_titles(), (std::vector<std::string>{"Whisper", "C"}));
  // The number stays 1 but now means "C", which moved down from 2; becoming active also cleared
  // its unread count.
  EXPECT_EQ(setting_int(app->pipeline().settings(), "active_tab"), 1);
  // Either no entry or an explicit zero for tab 1 is accepted, as both show no number.
  EXPECT_TRUE(app->pipeline().unread().empty() || app->pipeline().unread() == (std::map<long long, long long>{{1, 0}}));
  app->pipeline().delete_tab(1);  // the active last one
  EXPECT_EQ(tab_titles(), (std::vector<std::string>{"Whisper"}));
  // Index 1 no longer exists with one tab left, so the active index drops to 0.
  EXPECT_EQ(setting_int(app->pipeline().settings(), "active_tab"), 0);
  app->pipeline().delete_tab(0);  // the only tab stays
  EXPECT_EQ(setting_list(app->pipeline().settings(), "tabs").size(), 1u);
  EXPECT_EQ(saved_settings()["tabs"].size(), 1u);

  ChatViewTestAccess::tab_menu(app->view(), {"100", "100"}, 0);
  // With a single tab the menu offers editing and no deletion, in line with delete_tab leaving the
  // last tab in place.
  EXPECT_EQ(menu_labels(ChatViewTestAccess::tab_menu_path(app->view())), (std::vector<std::string>{"Edit\u2026"}));
  tk().call({"tk::MenuUnpost", ChatViewTestAccess::tab_menu_path(app->view())});
}

TEST_F(ViewTest, SavingATabMakesItActive) {
  begin();
  feed(3, "Mara", "psst");
  Json tab = DEFAULTS()["tabs"][0];
  tab["name"] = "Mine";
  tab["color"] = "#00ccff";
  tab["types"] = Json::array({3});
  // Without an index the tab is appended, so it gets position 2 and becomes active there.
  app->pipeline().save_tab(std::nullopt, tab);
  EXPECT_EQ(tab_titles(), (std::vector<std::string>{"All", "Whisper  1", "Mine"}));
  EXPECT_EQ(setting_int(app->pipeline().settings(), "active_tab"), 2);
  EXPECT_EQ(saved_settings()["tabs"][2]["name"], "Mine");
  tab["name"] = "Renamed";
  // With an index the tab at that place is replaced and the count stays at three, while the active
  // tab moves from 2 to 0.
  app->pipeline().save_tab(0, tab);
  EXPECT_EQ(tab_titles(), (std::vector<std::string>{"Renamed", "Whisper  1", "Mine"}));
  EXPECT_EQ(setting_int(app->pipeline().settings(), "active_tab"), 0);
  // The active coloured tab draws its top line and title in its colour.
  const std::string c = tab_canvases()[0];
  std::vector<std::string> fills;
  // Polygons are skipped, which leaves the top line and the title; exactly two fills in the tab's
  // colour are expected.
  for (const std::string& item : tk().call_list({c, "find", "all"}))
    if (tk().call({c, "type", item}) != "polygon") fills.push_back(tk().call({c, "itemcget", item, "-fill"}));
  EXPECT_EQ(fills, (std::vector<std::string>{"#00ccff", "#00ccff"}));
}

TEST_F(ViewTest, DoubleClickOnATabOpensTheEditorDespiteTheRebuild) {
  begin();
  tk().call({"update"});
  auto centre = [&](const std::string& c) {
    return std::to_string(tk().call_int({"winfo", "rootx", c}) + tk().call_int({"winfo", "width", c}) / 2) + " " +
           std::to_string(tk().call_int({"winfo", "rooty", c}) + tk().call_int({"winfo", "height", c}) / 2);
  };
  // Both positions are taken as plain numbers before any click, because selecting a tab replaces
  // the canvases and their names could no longer be asked.
  const std::string all_at = centre(tab_canvases()[0]), whisper_at = centre(tab_canvases()[1]);
  xdo("mousemove " + whisper_at + " click 1");
  ASSERT_TRUE(pump_until([&] { return setting_int(app->pipeline().settings(), "active_tab") == 1; }));
  for (int i = 0; i < 10; ++i) tk().update();
  EXPECT_TRUE(editors().empty()) << "a single click only selects";

  // Two presses on an inactive tab: the first selects it and replaces every canvas of the bar.
  std::this_thread::sleep_for(std::chrono::milliseconds(kTabDoubleClickMs + 100));
  // The pause is longer than kTabDoubleClickMs, so the earlier click on the other tab cannot count
  // as the first half of this pair; the two presses are 80 ms apart.
  xdo("mousemove " + all_at + " click --repeat 2 --delay 80 1");
  ASSERT_TRUE(pump_until([&] { return editors().size() == 1; }));
  const std::shared_ptr<TabDialog> editor = editors()[0].lock();
  ASSERT_TRUE(editor);
  // Since the canvas pressed first is gone by the second press, the name shows that the pair was
  // matched to the right tab.
  EXPECT_EQ(tk().call({editor->name_entry(), "get"}), "All") << "the editor of the tab pressed twice";
  EXPECT_EQ(setting_int(app->pipeline().settings(), "active_tab"), 0);
}

// ---- the status line ----

TEST_F(ViewTest, StatusLineStatesOverTime) {
  begin();
  std::optional<double> last_ok = 0.0;
  // The source reads last_ok by reference, so each later assignment takes effect the next time the
  // status is worked out.
  ChatPipelineTestAccess::set_last_ok_source(app->pipeline(), [&] { return last_ok; });
  auto label = [&] { return tk().call({widgets_of(app->view()).status, "cget", "-text"}); };
  auto dot = [&] { return tk().call({widgets_of(app->window()).dot, "cget", "-fg"}); };
  ChatPipelineTestAccess::set_translator_status(app->pipeline(), {"tr_ready", Json::object()});

  advance(1.0);
  EXPECT_EQ(ChatViewTestAccess::link_key(app->view()), "st_wait") << "never seen";
  EXPECT_EQ(dot(), WARN);
  ChatPipelineTestAccess::received(app->pipeline()) = 57;
  // The last frame is half a second old here and about 1.5 s old after the next advance, which
  // still counts as connected.
  last_ok = clock->now() - 0.5;
  advance(1.0);
  EXPECT_EQ(label(), app->pipeline().t("st_ok") + " (57)" + std::string(STATUS_SEP) + app->pipeline().t("st_tr") + app->pipeline().t("tr_ready"));
  EXPECT_EQ(dot(), OK);
  // The addon goes away: waiting for 15 s, then lost.
  const double seen = clock->now();
  advance(15.0);
  // The last frame is now some 16.5 s old and the state is still waiting; 1.5 s more turns it into
  // lost.
  EXPECT_EQ(ChatViewTestAccess::link_key(app->view()), "st_wait");
  EXPECT_LE(clock->now() - seen, 15.5);
  advance(1.5);
  EXPECT_EQ(ChatViewTestAccess::link_key(app->view()), "st_lost");
  EXPECT_EQ(dot(), BAD);
  // A position of 0 means that the label begins with this text; what follows the separator is not
  // checked.
  EXPECT_EQ(label().find(app->pipeline().t("st_lost") + std::string(STATUS_SEP)), 0u) << label();
  // A hover hint replaces the text until it is cleared.
  app->view().show_hint("a hint");
  EXPECT_EQ(label(), "a hint");
  EXPECT_EQ(tk().call({widgets_of(app->view()).status, "cget", "-fg"}), TEXT);
  app->view().show_hint("");
  EXPECT_EQ(label().find(app->pipeline().t("st_lost")), 0u);
  // Frames again.
  last_ok = clock->now();
  advance(1.0);
  EXPECT_EQ(ChatViewTestAccess::link_key(app->view()), "st_ok");
}

TEST_F(ViewTest, DemoStatusIgnoresTheCaptureAndShowsTheUpdateOnce) {
  begin(true);
  // The capture reports a frame at this very moment, which would read as connected outside the
  // demo.
  ChatPipelineTestAccess::set_last_ok_source(app->pipeline(), [this] { return std::optional<double>(clock->now()); });
  advance(1.1);
  EXPECT_EQ(ChatViewTestAccess::link_key(app->view()), "st_demo");
  EXPECT_EQ(tk().call({widgets_of(app->window()).dot, "cget", "-fg"}), WARN);
  EXPECT_EQ(tk().call({widgets_of(app->view()).status, "cget", "-text"}).find(app->pipeline().t("st_demo") + std::string(STATUS_SEP)), 0u);

  // A slot is supplied only if the window has none, so that there is somewhere to store the result
  // before the next tick reads it.
  if (!app->window().update_info())
    MainWindowTestAccess::set_update_info(app->window(), std::make_shared<UpdateSlot>());
  app->window().update_info()->store({"9.9", "https://example.org/dl"});
  advance(1.0);
  // winfo manager names the geometry manager of a widget and is empty while it is not placed, so
  // "pack" shows that the notice is now in the bar.
  EXPECT_EQ(tk().call({"winfo", "manager", widgets_of(app->window()).upd}), "pack");
  EXPECT_EQ(tk().call({widgets_of(app->window()).upd, "cget", "-text"}), "\u2b06 " + app->pipeline().t("upd_new", {{"v", "9.9"}}));
  // Tk lists packed widgets in packing order, and earlier ones get their space first, so a long
  // status text cannot squeeze out the notice.
  const std::vector<std::string> order = tk().call_list({"pack", "slaves", widgets_of(app->window()).status_bar});
  const auto upd_at = std::find(order.begin(), order.end(), widgets_of(app->window()).upd);
  const auto status_at = std::find(order.begin(), order.end(), widgets_of(app->view()).status);
  EXPECT_LT(upd_at, status_at) << "packed before the status label";
  advance(2.0);
  // Further ticks still find the update in the slot; an unchanged list shows that they neither add
  // nor reorder anything.
  EXPECT_EQ(tk().call_list({"pack", "slaves", widgets_of(app->window()).status_bar}), order) << "shown once";
}

}  // namespace
}  // namespace qm
