// test-labels: gui threads
// The appearance on the running application with a fake platform and hand-run timers: the font
// family and sizes on every widget, the region looks, the window styles, the window frame and
// the overlay's hide and show.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/pytext.h"
#include "settings/error_log.h"
#include "support/app_harness.h"
#include "support/appearance_access.h"
#include "support/chat_pipeline_access.h"
#include "support/chat_view_access.h"
#include "support/fake_capture.h"
#include "support/main_window_access.h"
#include "support/reply_composer_access.h"
#include "support/tk_find.h"
#include "ui/window/colors.h"
#include "ui/window/interface_font.h"
#include "ui/window/update_check.h"

namespace qm {
namespace {

using test::AppHarness;

// The helpers below reach into the running application, so begin() has to come first. Properties
// of the fake platform that matter at the start, such as holes or a compositor, are set before it.
class AppearanceTest : public ::testing::Test, public AppHarness {
 protected:
  // Settings go to the file before the start, because the application reads them from there.
  // Marking the first run as done keeps its panel off the chat, and the geometry is filled in only
  // if absent or null, so tests can rely on 480x400+40+40. The final update lets Tk lay out the
  // window before anything is measured.
  App& begin(Json settings = DEFAULTS(), bool threads = false) {
    settings["onboarded"] = true;
    if (!settings.contains("geometry") || settings["geometry"].is_null()) settings["geometry"] = "480x400+40+40";
    write_settings(settings);
    start(false, threads);
    tk().update();
    return *app;
  }
  Tk& tk() { return app->root(); }
  Appearance& look() { return app->appearance(); }
  const auto& w() { return widgets_of(app->window()); }
  const auto& v() { return widgets_of(app->view()); }
  std::string cget(const std::string& widget, const char* opt) { return tk().call({widget, "cget", opt}); }
  // For a font given as a description: the first element of "{DejaVu Sans} 9 bold" is the family.
  // A named font such as f_main would come back as its own name.
  std::string family_of(const std::string& font) { return tk().split_list(font).at(0); }
  // Pending size and position changes have to be processed before wm geometry is asked, or it
  // could report the state before them.
  std::string geometry() {
    tk().update();
    return tk().call({"wm", "geometry", "."});
  }
  // Matches the whole recorded text, arguments included. The list is held in a local so that both
  // ends of the search belong to the same container.
  bool called(const std::string& call) {
    const auto calls = platform->calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
  // Counts from the start of the test, so a check on one action compares the number before and
  // after it.
  long count_calls(const std::string& call) {
    const auto calls = platform->calls();
    return std::count(calls.begin(), calls.end(), call);
  }
  // Every widget below root, root included.
  std::vector<std::string> tree(const std::string& root) {
    // Depth first, each parent ahead of its children.
    std::vector<std::string> out{root};
    for (const std::string& child : tk().call_list({"winfo", "children", root}))
      for (const std::string& w : tree(child)) out.push_back(w);
    return out;
  }
  // Direct children only: the canvases of the tabs and the "+" button.
  std::vector<std::string> tab_bar_items() { return tk().call_list({"winfo", "children", w().tabbar}); }
  // Builds the same shape the settings store under "look", so it serves both for a preview and for
  // a settings file.
  static Json look_of(const char* panel, int panel_op, const char* feed, int feed_op) {
    return {{"panel", {{"color", panel}, {"op", panel_op}}}, {"feed", {{"color", feed}, {"op", feed_op}}}};
  }
  static Json sel_of(const char* color, int op) { return {{"color", color}, {"op", op}}; }
};

// ---- fonts ----

TEST_F(AppearanceTest, FontFamilyOfTheSettingReachesEveryWidget) {
  // A first application is started only to ask Tk for its list. If several spellings differ in
  // case, the loop keeps the last, which is the one the font rules choose too.
  begin();  // which spelling Tk lists for the family
  std::string listed;
  for (const std::string& f : tk().call_list({"font", "families"}))
    if (py_lower(f) == "dejavu sans") listed = f;
  // The probe has to be gone before begin() starts the application under test with other settings.
  app.reset();
  if (listed.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";

  Json s = DEFAULTS();
  // Neither the listed spelling nor the default, so the checks tell a resolved name from one
  // passed on as typed.
  s["font_family"] = "dejavu SANS";
  s["show_entry"] = true;
  begin(s);
  EXPECT_EQ(interface_font(), listed);
  EXPECT_EQ(log_entries(), 0) << error_log();
  for (const char* named : {"f_main", "f_small", "f_meta"})
    EXPECT_EQ(tk().call({"font", "configure", named, "-family"}), listed) << named;
  const auto& r = widgets_of(app->reply());
  // These widgets carry a font description of their own and are compared by family; those below
  // use a shared named font and are compared by its name, since they change along with it.
  for (const std::string& widget : {w().title, v().status, w().btn_mode, w().grip, w().banner_x, r.copy_btn})
    EXPECT_EQ(family_of(cget(widget, "-font")), listed) << widget;
  EXPECT_EQ(cget(r.entry, "-font"), "f_main");
  for (const std::string& widget : {r.target_lbl, r.lang_btn, r.result_lbl}) EXPECT_EQ(cget(widget, "-font"), "f_small");
  // The tab bar: each tab's title and the "+" button.
  int titles = 0;
  // A tab is a canvas whose title is a text item drawn on it, so its font belongs to the item and
  // not to the widget. Whatever is no canvas is the "+" button.
  for (const std::string& item : tab_bar_items()) {
    if (tk().call({"winfo", "class", item}) == "Canvas") {
      for (const std::string& id : tk().call_list({item, "find", "withtag", "all"}))
        if (tk().call({item, "type", id}) == "text") {
          EXPECT_EQ(family_of(tk().call({item, "itemcget", id, "-font"})), listed);
          ++titles;
        }
    } else {
      EXPECT_EQ(family_of(cget(item, "-font")), listed) << "the + button";
    }
  }
  // Guards against the loop finding no text items and passing without a single comparison.
  EXPECT_EQ(titles, 2);
  EXPECT_EQ(app->pipeline().settings().at("font_family"), "dejavu SANS") << "the setting keeps the user's spelling";
}

TEST_F(AppearanceTest, MissingFamilyKeepsTheFontAndLogsTheLineOnceAMinuteAtMost) {
  Json s = DEFAULTS();
  // Brackets and the dollar sign are special to Tcl. The name has to reach the font lookup and the
  // log as plain text, without being evaluated.
  s["font_family"] = "Comic Sans [MS] $x";
  begin(s);
  EXPECT_EQ(interface_font(), FONT) << "off Windows the family in use stays";
  EXPECT_EQ(tk().call({"font", "configure", "f_main", "-family"}), FONT);
  const std::string line = "шрифт «Comic Sans [MS] $x» не найден (загружено из папки fonts: " +
                           std::to_string(FONTS_LOADED) + ", папка: " +
                           std::filesystem::absolute(paths().fonts_dir).string() + ")\n";
  const std::string entry = "\n--- 2023-11-14 22:13:20 ---\n" + line;
  EXPECT_EQ(error_log(), entry);
  // The clock has not moved since the start, so this miss falls within the minute of the first
  // entry.
  look()._resolve_font();
  EXPECT_EQ(error_log(), entry) << "a resolve within the minute is counted, not written";
  // At 61 seconds the minute is over. The next miss first writes the note on the one held back,
  // with the time it came, 22:13:20, and then an entry of its own stamped 22:14:21.
  clock->advance(61);
  look()._resolve_font();
  EXPECT_EQ(error_log(), entry +
                             "\n--- 2023-11-14 22:14:21 ---\nThe entry of 2023-11-14 22:13:20 came once more (its "
                             "numbers may differ), the last time at 2023-11-14 22:13:20.\n"
                             "\n--- 2023-11-14 22:14:21 ---\n" + line);
  EXPECT_EQ(app->pipeline().settings().at("font_family"), "Comic Sans [MS] $x");
}

TEST_F(AppearanceTest, FontSizesAndTheChatStylesInTheirOrder) {
  begin();
  const std::string& text = v().text;
  const std::string family = interface_font();
  const struct {
    Json setting;
    int main, small, badge;
  } cases[] = {{9, 9, 8, 7}, {11, 11, 9, 8}, {20, 20, 18, 17}, {"14", 14, 12, 11}, {"huge", 11, 9, 8}, {nullptr, 11, 9, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting.dump());
    // Changes the live settings directly, so that one running application goes through all sizes
    // and each case also shows that the previous fonts are replaced. "huge" and null have to bring
    // it back to 11.
    ChatPipelineTestAccess::settings(app->pipeline())["font_size"] = c.setting;
    look()._apply_fonts();
    EXPECT_EQ(tk().call({"font", "configure", "f_main", "-size"}), std::to_string(c.main));
    EXPECT_EQ(tk().call({"font", "configure", "f_small", "-size"}), std::to_string(c.small));
    EXPECT_EQ(tk().call({"font", "configure", "f_meta", "-size"}), std::to_string(c.small));
    EXPECT_EQ(tk().call({"font", "configure", "f_meta", "-weight"}), "bold");
    // Badge and gap have no named font, so resizing the shared fonts does not reach them;
    // _apply_fonts has to configure the tags themselves. The gap stays at 4 whatever the size.
    EXPECT_EQ(tk().call({text, "tag", "cget", "badge", "-font"}), tcl_list({family, std::to_string(c.badge), "bold"}));
    EXPECT_EQ(tk().call({text, "tag", "cget", "gap", "-font"}), tcl_list({family, "4"}));
    EXPECT_EQ(tk().call({text, "tag", "cget", "time", "-font"}), "f_small");
    EXPECT_EQ(tk().call({text, "tag", "cget", "main", "-foreground"}), TEXT);
    EXPECT_EQ(tk().call({text, "tag", "cget", "note", "-foreground"}), "#6f7682");
    EXPECT_EQ(tk().call({text, "tag", "cget", "own", "-font"}), "");
  }
  EXPECT_EQ(log_entries(), 0) << error_log();
  // Tk lists tags from the lowest priority up: where two set the same option the later wins.
  const std::vector<std::string> names = tk().call_list({text, "tag", "names"});
  // A tag that is missing gets the position one past the end. Together with the last check, that
  // "selected" lies inside the list, the rising chain proves that each of these tags exists.
  auto at = [&](const char* tag) { return std::find(names.begin(), names.end(), tag) - names.begin(); };
  const char* order[] = {"time", "main", "orig", "note", "err", "own", "paused", "gap", "badge", "selected"};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) EXPECT_LT(at(order[i]), at(order[i + 1])) << order[i];
  EXPECT_LT(at("selected"), static_cast<long>(names.size()));
}

TEST_F(AppearanceTest, ColourStylesAreMadeAgainAfterAFontChange) {
  begin();
  // The frame waits in the incoming queue until _poll_once takes it; no thread does so here.
  ChatPipelineTestAccess::incoming(app->pipeline()).put(frame(7, "Dwalin", "guild line"));
  app->_poll_once();
  // The style is named after the colour with "c" in place of the "#", and exists only once a line
  // of that colour has been drawn.
  const std::string tag = "c" + app->pipeline().type_color(7).substr(1);
  ASSERT_TRUE(ChatViewTestAccess::color_tags(app->view()).contains(tag));
  EXPECT_EQ(tk().call({v().text, "tag", "cget", tag, "-font"}), "f_meta");
  // A foreign font serves as a marker: as long as it is still there, the style has not been
  // configured again.
  tk().call({v().text, "tag", "configure", tag, "-font", "TkFixedFont"});
  app->view().render();
  EXPECT_EQ(tk().call({v().text, "tag", "cget", tag, "-font"}), "TkFixedFont") << "configured once per name";
  // A change of fonts has to forget which colour styles were made; otherwise the next redraw would
  // skip them and the marker would stay.
  look()._apply_fonts();
  tk().update();  // the redraw it asked for
  EXPECT_EQ(tk().call({v().text, "tag", "cget", tag, "-font"}), "f_meta") << "made again by the redraw";
}

// Once the view waited for the first chat line before it drew anything.
TEST_F(AppearanceTest, ChatViewShowsItsWaitingTextFromTheStart) {
  begin();
  // Tk's text widget keeps a newline after its content; "end-1c" leaves it out of the comparison.
  EXPECT_EQ(tk().call({v().text, "get", "1.0", "end-1c"}), app->pipeline().t("waiting"));
}

// Text of mixed fonts: Tk measures its lines in the background, and until then the view's
// fractions are estimates. Once the view then counted as not at the end, and new lines stayed
// below it.
TEST_F(AppearanceTest, ViewAtTheEndFollowsNewLinesWhileTkStillMeasures) {
  begin();
  const std::string& text = v().text;
  // Tk ignores inserts into a disabled text widget, so it is made writable for the loop and then
  // locked again.
  tk().call({text, "configure", "-state", "normal"});
  for (int i = 0; i < 300; ++i)
    tk().call({text, "insert", "end", "line " + std::to_string(i) + "\n", i % 3 ? "main" : "time"});
  tk().call({text, "configure", "-state", "disabled"});
  // No update follows before the check, so Tk has had no idle time to finish measuring the 300
  // lines.
  tk().call({text, "see", "end"});
  // Set to false first, so that a true result can only come from _upd_follow.
  ChatViewTestAccess::set_follow(app->view(), false);
  ChatViewTestAccess::_upd_follow(app->view());
  EXPECT_TRUE(ChatViewTestAccess::follow(app->view()));
}

// ---- region looks ----

TEST_F(AppearanceTest, LookRepaintsTheBackgroundsOfEachRegion) {
  Json s = DEFAULTS();
  s["show_entry"] = true;
  begin(s);
  // Kept to compare with the file after the preview, which must not write.
  const Json saved_look = saved_settings()["look"];
  const auto& r = widgets_of(app->reply());
  // The two colours differ from each other and from the defaults, so each widget shows which
  // region it was painted for.
  app->dialogs().preview_look(look_of("#203040", 100, "#102030", 100), sel_of(SEL, 100));
  tk().update();
  EXPECT_EQ(cget(w().border, "-bg"), FRAME_OUT);
  EXPECT_EQ(cget(w().inner, "-bg"), FRAME_IN);
  EXPECT_EQ(cget(w().wrap, "-bg"), BG);
  // Head and foot both take the panel's colour, so the header's widgets and those of the reply
  // area and the status bar are checked together.
  for (const std::string& widget : {w().head, w().handle, w().title, w().btn_lock, w().btn_mode, w().rep, w().status_bar,
                                    v().status, w().grip, r.target_lbl, r.result_lbl})
    EXPECT_EQ(cget(widget, "-bg"), "#203040") << widget;
  EXPECT_EQ(cget(r.copy_btn, "-bg"), BTN_BG) << "a button keeps its own colour";
  EXPECT_EQ(cget(r.entry, "-bg"), "#080d18");
  EXPECT_EQ(cget(w().tabline, "-bg"), GOLD_EDGE) << "the line under the tabs belongs to no region";
  // The whole subtree is walked, so a widget added to the chat area without a repaint fails here.
  for (const std::string& widget : tree(w().body)) EXPECT_EQ(cget(widget, "-bg"), "#102030") << widget;
  const std::vector<std::string> bar = tab_bar_items();
  ASSERT_EQ(bar.size(), 3u) << "two tabs and +";
  for (const std::string& item : bar) EXPECT_EQ(cget(item, "-bg"), "#102030") << item;
  EXPECT_EQ(saved_settings()["look"], saved_look) << "a preview saves nothing";
  // The preview does change the settings in memory, from which later repaints read; only the file
  // stays as it was.
  EXPECT_EQ(app->pipeline().settings().at("look").at("feed").at("color"), "#102030");

  // A look colour that some button happens to have makes it a background from then on.
  app->dialogs().preview_look(look_of(BTN_BG, 100, "#102030", 100), sel_of(SEL, 100));
  app->dialogs().preview_look(look_of("#223344", 100, "#102030", 100), sel_of(SEL, 100));
  // The button was BTN_BG when the panel took that colour, so the next repaint counts it as panel
  // background and moves it on to #223344. In the first preview the same button was left alone.
  EXPECT_EQ(cget(r.copy_btn, "-bg"), "#223344");
  EXPECT_EQ(log_entries(), 0) << error_log();
}

// Each part repaints the widgets it made, also those it shows after the build: the first-run
// panel over the chat, the pause notice in the reply area and the update link in the status bar.
TEST_F(AppearanceTest, LookReachesWhatThePartsShowAfterTheBuild) {
  begin();
  Settings& settings = ChatPipelineTestAccess::settings(app->pipeline());
  // begin() forces this to true, so it is turned off afterwards and the panel is called up by
  // hand.
  settings["onboarded"] = false;
  MainWindowTestAccess::_show_onboarding(app->window());
  // With a limit of one, the second line brings up the pause notice.
  settings["pub_cap"] = 1;
  for (const char* text : {"first", "second"}) {
    ChatPipelineTestAccess::incoming(app->pipeline()).put(frame(1, "Kira", text));
    app->_poll_once();
  }
  // There may be no slot for the result of the update check yet; one is put in so that a version
  // can be stored without a network request.
  if (!app->window().update_info()) MainWindowTestAccess::set_update_info(app->window(), std::make_shared<UpdateSlot>());
  app->window().update_info()->store({"9.9", "https://example.org/dl"});
  // Lets the timers run that pick up the stored version and show the link.
  advance(1.1);
  const std::string panel = w().body + ".onboard";
  // All three parts must be on screen before the preview; otherwise the colour checks would not be
  // about widgets that came after the build.
  ASSERT_EQ(tk().call({"winfo", "exists", panel}), "1");
  ASSERT_EQ(tk().call({"winfo", "manager", w().pause_row}), "pack");
  ASSERT_EQ(tk().call({"winfo", "manager", w().upd}), "pack");

  app->dialogs().preview_look(look_of("#203040", 100, "#102030", 100), sel_of(SEL, 100));
  // The panel and its children are checked by name, as they lie over the chat and so belong to the
  // feed's region.
  for (const std::string& widget : {panel, panel + ".title", panel + ".ob_1"})
    EXPECT_EQ(cget(widget, "-bg"), "#102030") << widget;
  for (const std::string& widget : tree(w().pause_row)) EXPECT_EQ(cget(widget, "-bg"), "#203040") << widget;
  EXPECT_EQ(cget(w().upd, "-bg"), "#203040");
  EXPECT_EQ(log_entries(), 0) << error_log();
}

TEST_F(AppearanceTest, SelectedMessageFill) {
  begin();
  // Only the selection varies. The feed stays at #102030, which shows through in the case at 50.
  const struct {
    Json sel;
    std::string want;
  } cases[] = {
      {sel_of("#aabbcc", 0), ""},  // no fill
      {sel_of("#aabbcc", 100), "#aabbcc"},
      {sel_of("#ffffff", 50), blend("#ffffff", "#102030", 0.5)},  // laid over the feed's colour
      {sel_of("nonsense", 100), SEL},                             // a colour Tk cannot paint: the default
      {sel_of("#010203", 100), "#010204"},                        // never the colour key
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sel.dump());
    app->dialogs().preview_look(look_of(PANEL, 100, "#102030", 100), c.sel);
    EXPECT_EQ(tk().call({v().text, "tag", "cget", "selected", "-background"}), c.want);
  }
}

TEST_F(AppearanceTest, ColourKeyHolesOnlyWhereThePlatformCutsThem) {
  const struct {
    bool holes, compositor;
    int feed_op;
    bool hole;
  } cases[] = {
      {false, true, 60, false}, {false, true, 0, false},  // a platform without holes
      {true, true, 60, true},   {true, true, 0, true},    {true, true, 100, false},
      {true, false, 60, false},                           // no compositor: painted opaque
      {true, false, 0, true},                             // a bare hole needs none
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.holes) + std::to_string(c.compositor) + " " + std::to_string(c.feed_op));
    // Both flags change while the application runs; the preview after them makes it work out the
    // backgrounds afresh. For the first case they are set before the start.
    platform->layers = c.holes;
    platform->compositor = c.compositor;
    if (!app) begin();
    app->dialogs().preview_look(look_of("#203040", 100, "#102030", c.feed_op), sel_of(SEL, 100));
    const std::string feed = c.hole ? CLEAR_KEY : "#102030";
    // The window asks the appearance for its colours, so both answers have to agree.
    EXPECT_EQ(look()._region_bg(Region::feed), feed);
    EXPECT_EQ(app->window().region_bg(Region::feed), feed);
    EXPECT_EQ(AppearanceTestAccess::_layered(look()), c.hole);
    // The wrapper lies behind all regions. As soon as one is a hole it has to show the key too, or
    // its own colour would fill the gap.
    EXPECT_EQ(cget(w().wrap, "-bg"), c.hole ? CLEAR_KEY : BG);
    EXPECT_EQ(cget(v().text, "-bg"), feed);
    for (const std::string& item : tab_bar_items()) EXPECT_EQ(cget(item, "-bg"), feed) << item;
    EXPECT_EQ(cget(w().head, "-bg"), "#203040");
    // The fill stays opaque over a hole.
    EXPECT_EQ(tk().call({v().text, "tag", "cget", "selected", "-background"}), SEL);
  }
}

// ---- see-through regions ----

// Both looks translucent on a platform with holes and a compositor, as the program starts.
class SeeThroughTest : public AppearanceTest {
 protected:
  // The ids have to be registered before begin(), because the back windows are made during the
  // start. Each path ends in a running number, so another order of creation would not match these
  // names. The rectangle is given as x, y, width and height.
  App& begin_translucent(int panel_op = 50, int feed_op = 40) {
    platform->layers = true;
    platform->compositor = true;
    // The back windows the first start makes, in the order of the regions.
    for (const auto& [path, id] : {std::pair{".qmback_head1", 0x2001ul}, {".qmback_feed2", 0x2002ul},
                                   {".qmback_foot3", 0x2003ul}}) {
      platform->window_ids[path] = id;
      platform->window_states[path] = WindowState{id, true, {10, 20, 300, 40}};
    }
    Json s = DEFAULTS();
    s["look"] = look_of("#203040", panel_op, "#102030", feed_op);
    return begin(s);
  }
  // Recorded with the root window and the colour key, written without its "#".
  long cuts() { return count_calls("cut_key_holes . 010203"); }
  std::vector<std::string> back_paths() {
    std::vector<std::string> out;
    // Goes by the plan's order, not by Tk's list of windows, and looks up the path for each id.
    const BackWindows& backs = AppearanceTestAccess::backs(look());
    for (const BackRecord& b : backs.plan().backs()) out.push_back(backs.path_of(b.id));
    return out;
  }
};

TEST_F(SeeThroughTest, AStartWithBothLooksTranslucentSetsUpThreeBackWindowsAndLogsEach) {
  begin_translucent();
  // Read before the clock moves, as the log's time stamp is checked against it.
  const double made = clock->now();
  EXPECT_EQ(back_paths(), (std::vector<std::string>{".qmback_head1", ".qmback_feed2", ".qmback_foot3"}));
  advance(0.1);
  for (const char* back : {".qmback_head1", ".qmback_feed2", ".qmback_foot3"}) {
    // The opacity comes from each region's own look: 40 for the feed, 50 for the head and foot
    // that share the panel's.
    EXPECT_EQ(tk().call({"wm", "attributes", back, "-alpha"}), back == std::string(".qmback_feed2") ? "0.4" : "0.5");
    EXPECT_TRUE(called(std::string("stack_below ") + back + " .")) << back;
  }
  // The stamp lies 0.05 s after the start. The window ids are written in decimal, so 0x2001
  // appears as 8193, and the rectangle by its corners: x 10 with width 300 ends at 310, y 20 with
  // height 40 at 60.
  const std::string top = "--- " + format_log_time(clock->local(made + 0.05)) + "  main=4096\n";
  const std::string head = "head: hwnd=8193 visible=1 rect=(10,20,310,60) op=0.5\n";
  const std::string feed = "feed: hwnd=8194 visible=1 rect=(10,20,310,60) op=0.4\n";
  const std::string foot = "foot: hwnd=8195 visible=1 rect=(10,20,310,60) op=0.5\n";
  // One block is written per back window, and each lists all three regions. The first therefore
  // knows only the head, and the last is complete.
  EXPECT_EQ(test::read_file(data() / "layers.log"), top + head + "feed: no hwnd\nfoot: no hwnd\n" +  //
                                                        top + head + feed + "foot: no hwnd\n" +  //
                                                        top + head + feed + foot);
  EXPECT_EQ(log_entries(), 0) << error_log();
}

TEST_F(SeeThroughTest, HolesAreCutOnceAfterEachRedrawOnTheTickAndResetWhenTheLooksTurnOpaque) {
  // The panel is opaque and the feed fully clear, which leaves the hole cutting as the only layer
  // work to watch.
  begin_translucent(100, 0);  // a bare hole in the feed: no back window, and so no back-window tick
  tk().update();
  EXPECT_TRUE(AppearanceTestAccess::backs(look()).empty());
  ASSERT_GE(cuts(), 1) << "cut at the first idle";

  // A poll that adds a line redraws the chat view once, and the holes follow once.
  long before = cuts();
  ChatPipelineTestAccess::incoming(app->pipeline()).put(frame(7, "Dwalin", "Wer kommt mit in die Mine?"));
  app->_poll_once();
  tk().update();
  // Exactly one more: the line is drawn once, and the cut asked for by that redraw must not be
  // repeated.
  EXPECT_EQ(cuts(), before + 1);
  tk().update();
  EXPECT_EQ(cuts(), before + 1) << "nothing drawn, nothing cut";

  // What changes without telling (the status line, a hint) is caught by the tick.
  before = cuts();
  // Enough for one round of the hole timer. The check is for at least one cut, since a redraw in
  // that time may add its own.
  advance(0.26);
  EXPECT_GE(cuts(), before + 1);

  app->dialogs().preview_look(look_of("#203040", 100, "#102030", 100), sel_of(SEL, 100));
  tk().update();
  // Cutting has to be undone when the last hole goes, or the window would keep its old shape with
  // parts missing.
  EXPECT_EQ(count_calls("clear_key_holes ."), 1);
  before = cuts();
  ChatPipelineTestAccess::incoming(app->pipeline()).put(frame(7, "Dwalin", "Noch jemand?"));
  app->_poll_once();
  // Spans several rounds of the hole timer and a redraw; neither may cut or reset again.
  advance(1.0);
  EXPECT_EQ(cuts(), before) << "an opaque window is not cut";
  EXPECT_EQ(count_calls("clear_key_holes ."), 1) << "the shape is reset once";
}

// A redraw asked for by a click, a dialog or the reply composer outside the poll: the holes
// follow it at the next idle, without waiting for their tick.
TEST_F(SeeThroughTest, RedrawsAskedForOutsideThePollAreFollowedByACut) {
  begin_translucent(100, 0);
  // The first frame has no sender and becomes the notice whose menu is used below; the second is a
  // player's line that can serve as reply target.
  ChatPipelineTestAccess::incoming(app->pipeline()).put(frame(20, "", "Server wird neu gestartet"));
  ChatPipelineTestAccess::incoming(app->pipeline()).put(frame(3, "Kira", "Hallo, kannst du mir helfen?"));
  app->_poll_once();
  tk().update();
  const MsgPtr notice = app->pipeline().msgs().front();
  notice->state = MsgState::none;  // not sent for translation yet
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"a line sent for translation from its menu",
       [&] {
         // Opens the menu at a point and for the message with this id. Entry 0 is run directly and
         // the menu then taken down, because a posted menu keeps the grab and would disturb the
         // next case.
         ChatViewTestAccess::message_menu(app->view(), {"100", "100"}, notice->id);
         const std::string menu = ChatViewTestAccess::message_menu_path(app->view());
         ASSERT_EQ(tk().call({menu, "entrycget", 0, "-label"}), app->pipeline().t("m_translate"));
         tk().call({menu, "invoke", 0});
         tk().call({"tk::MenuUnpost", menu});
       }},
      {"another tab chosen", [&] { app->pipeline().select_tab(1); }},
      {"a settings change applied", [&] { app->dialogs().apply_settings({{"pub_cap", 0}}); }},
      {"a reply target picked", [&] { app->reply().set_target(app->pipeline().msgs().back()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const long before = cuts();
    c.change();
    // Only Tk's events and idle tasks run here. The clock stands still, so the hole timer cannot
    // be what makes the cut.
    tk().update();
    EXPECT_GT(cuts(), before);
  }
}

TEST_F(SeeThroughTest, HiddenOverlayClearsTheBackWindowsAndLetsClicksThroughThem) {
  begin_translucent();
  // Lets the back windows settle at their opacity before the hide.
  advance(0.1);
  meta("overlay:hide");
  for (const std::string& back : back_paths()) {
    EXPECT_EQ(tk().call({"wm", "attributes", back, "-alpha"}), "0.0") << back;
    EXPECT_TRUE(called("set_click_through " + back + " on")) << back;
  }
  // Each back window has to return to its own opacity, not to a common value, so the feed is
  // expected at 0.4 again.
  meta("overlay:show");
  for (const std::string& back : back_paths()) {
    EXPECT_EQ(tk().call({"wm", "attributes", back, "-alpha"}), back == ".qmback_feed2" ? "0.4" : "0.5") << back;
    EXPECT_TRUE(called("set_click_through " + back + " off")) << back;
  }
  EXPECT_EQ(log_entries(), 0) << error_log();
}

TEST_F(SeeThroughTest, WithoutACompositorOnlyBareHolesAndNoBackWindows) {
  // begin_translucent() would turn the compositor on, so this test sets the platform and the looks
  // itself.
  platform->compositor = false;
  Json s = DEFAULTS();
  s["look"] = look_of("#203040", 50, "#102030", 0);
  platform->layers = true;
  begin(s);
  advance(0.1);
  EXPECT_TRUE(AppearanceTestAccess::backs(look()).empty());
  EXPECT_EQ(cget(w().head, "-bg"), "#203040") << "translucency needs a compositor: opaque";
  EXPECT_EQ(cget(v().text, "-bg"), CLEAR_KEY) << "a bare hole needs none";
  EXPECT_GE(cuts(), 1);
}

TEST_F(SeeThroughTest, ACompositorThatComesOrGoesIsFollowedWithinASecond) {
  platform->compositor = false;
  platform->layers = true;
  Json s = DEFAULTS();
  // The feed at 60 depends on the compositor, while the opaque panel stays out of it.
  s["look"] = look_of("#203040", 100, "#102030", 60);
  begin(s);
  EXPECT_EQ(cget(v().text, "-bg"), "#102030");
  platform->compositor = true;
  // Just over one round of the check that runs each second. Nothing else tells the application
  // that the compositor has started.
  advance(1.05);
  EXPECT_EQ(cget(v().text, "-bg"), CLEAR_KEY);
  for (const std::string& item : tab_bar_items()) EXPECT_EQ(cget(item, "-bg"), CLEAR_KEY) << item;
  EXPECT_EQ(back_paths().size(), 1u) << "the feed's";
  // On the way back the hole has to be painted and its back window removed, since neither can be
  // shown translucent any more.
  platform->compositor = false;
  advance(1.05);
  EXPECT_EQ(cget(v().text, "-bg"), "#102030");
  EXPECT_TRUE(AppearanceTestAccess::backs(look()).empty());
  EXPECT_EQ(log_entries(), 0) << error_log();
}

// Where the feed is a hole the click lands on the window behind it. _back_click takes screen
// coordinates and has to find the message as a click on the text itself would.
TEST_F(SeeThroughTest, AClickOnTheFeedsBackWindowSelectsTheMessageWhoseTextIsThere) {
  begin_translucent();
  advance(0.1);
  ChatPipelineTestAccess::incoming(app->pipeline()).put(frame(7, "Dwalin", "Wer kommt mit in die Mine?"));
  app->_poll_once();
  tk().update();
  MsgPtr dwalin;
  // The waiting queue may have brought other lines, so the message is picked by its sender.
  for (const MsgPtr& m : app->pipeline().msgs())
    if (m->sender == "Dwalin") dwalin = m;
  ASSERT_TRUE(dwalin);

  // A point on a character of the line, and one below the last line.
  const auto point_at = [&](const std::string& needle) {
    // The search gives a text index, and bbox turns it into a box relative to the widget. Adding
    // the widget's place on the screen gives the coordinates of a click; one pixel more puts it
    // inside the character.
    const std::string index = tk().call({v().text, "search", needle, "1.0"});
    const std::vector<std::string> box = tk().call_list({v().text, "bbox", index});
    EXPECT_EQ(box.size(), 4u) << needle;
    return std::pair{static_cast<int>(tk().call_int({"winfo", "rootx", v().text}) + py_int(box.at(0)).value_or(0) + 1),
                     static_cast<int>(tk().call_int({"winfo", "rooty", v().text}) + py_int(box.at(1)).value_or(0) + 1)};
  };
  const auto [x, y] = point_at("Mine");
  AppearanceTestAccess::_back_click(look(), x, y);
  EXPECT_EQ(ReplyComposerTestAccess::target_ptr(app->reply()), dwalin);
  AppearanceTestAccess::_back_click(look(), x, y);
  EXPECT_EQ(ReplyComposerTestAccess::target_ptr(app->reply()), nullptr) << "a second click clears the target";
  // Three pixels above the lower edge of the widget, where a single short line does not reach. Tk
  // would still name a nearest line there, so the click has to be checked against the text's
  // actual extent.
  const int below = static_cast<int>(tk().call_int({"winfo", "rooty", v().text}) +
                                     tk().call_int({"winfo", "height", v().text}) - 3);
  AppearanceTestAccess::_back_click(look(), x, below);
  EXPECT_EQ(ReplyComposerTestAccess::target_ptr(app->reply()), nullptr) << "empty space below the last line";
  EXPECT_EQ(log_entries(), 0) << error_log();
}

// ---- window styles ----

TEST_F(AppearanceTest, WindowStylesGoThroughThePlatform) {
  Json s = DEFAULTS();
  s["exclude_capture"] = true;
  begin(s);
  // The style is applied by a timer and not during the start, so it is still off here.
  EXPECT_FALSE(AppearanceTestAccess::noactivate(look()));
  // Just past the later of the two delays, so both styles are due.
  advance(0.41);
  EXPECT_TRUE(called("set_no_activate . on")) << "400 ms after start, from no_focus";
  EXPECT_TRUE(AppearanceTestAccess::noactivate(look()));
  EXPECT_TRUE(called("exclude_from_capture .")) << "300 ms after start";
  EXPECT_EQ(log_entries(), 0) << "capture exclusion that the platform lacks is no error";
  EXPECT_EQ(AppearanceTestAccess::_hwnd(look()), platform->window_id);

  // From here the fake platform refuses window changes. The field has to follow what the platform
  // really did, or a later call would take the change as already made.
  platform->window_ops_fail = true;
  look()._set_noactivate(false);
  EXPECT_TRUE(AppearanceTestAccess::noactivate(look())) << "a failed change leaves the field as it was";
  AppearanceTestAccess::_click_through(look(), true);
  // Two changes have failed, but there is only one entry: the refused no-activate style leaves
  // nothing in the log.
  EXPECT_EQ(log_entries(), 1) << "a failed click-through is logged";
  EXPECT_NE(error_log().find("click-through"), std::string::npos) << error_log();
  platform->window_ops_fail = false;
  // The same call succeeds once the platform accepts it again, so the earlier failure has not
  // blocked it.
  look()._set_noactivate(false);
  EXPECT_FALSE(AppearanceTestAccess::noactivate(look()));
}

// ---- the window frame ----

TEST_F(AppearanceTest, DragAndResizeWithTheRememberedGeometry) {
  begin();
  ASSERT_EQ(geometry(), "480x400+40+40");
  // The pointer is at 60, 50 and the window at 40, 40, so the offset kept for the whole drag is
  // 20, 10. Moving to 130, 90 puts the window at 110, 80, and moving to 0, 0 puts it at -20, -10.
  look()._drag_start(60, 50);
  look()._drag_move(130, 90);
  EXPECT_EQ(geometry(), "480x400+110+80");
  look()._drag_move(0, 0);
  EXPECT_EQ(geometry(), "480x400+-20+-10") << "nothing keeps the window on screen";
  EXPECT_EQ(saved_settings()["geometry"], "480x400+40+40") << "moving writes nothing";
  // The release of the button is what saves. A file write for each motion is avoided this way.
  look()._remember_geometry();
  EXPECT_EQ(saved_settings()["geometry"], "480x400+-20+-10");

  // From a size of 480x400 the pointer's way is added: 700 - 500 and 650 - 400 give 680x650. Going
  // to 100, 100 would give 80x100 and stops at the minimum.
  look()._resize_start(500, 400);
  look()._resize_move(100, 100);
  EXPECT_EQ(geometry(), "300x180+-20+-10") << "down to the minimum, the corner stays";
  look()._resize_move(700, 650);
  // Released before Tk's idle round: the size of the last motion is the one saved.
  look()._remember_geometry();
  EXPECT_EQ(saved_settings()["geometry"], "680x650+-20+-10");
  EXPECT_EQ(geometry(), "680x650+-20+-10");

  // Locked: the window stays put, yet the release still saves the geometry.
  app->window().toggle_lock();
  // The start is called under the lock as well, as a press on the locked handle would do it.
  look()._drag_start(10, 10);
  look()._drag_move(300, 300);
  look()._resize_start(10, 10);
  look()._resize_move(300, 300);
  EXPECT_EQ(geometry(), "680x650+-20+-10");
  // With the file gone, a geometry found afterwards must have been written by this very call and
  // not be left over from before.
  std::filesystem::remove(data() / "settings.json");
  look()._remember_geometry();
  EXPECT_EQ(saved_settings()["geometry"], "680x650+-20+-10");
  EXPECT_EQ(saved_settings()["locked"], true);
}

// Once the strip stayed 180 pixels high: Tk raised it to the minimum size.
TEST_F(AppearanceTest, CollapseShrinksToTheHeaderAndExpandPutsTheWindowBack) {
  begin();
  tk().update();
  // Taken before the collapse: the strip is as high as the header asks for, plus 2 pixels.
  const long long head = tk().call_int({"winfo", "reqheight", w().head});
  look().toggle_collapse();
  tk().update();
  // Holds only if the minimum height is lowered before the strip's size is set, since Tk keeps a
  // window from going below its minimum.
  EXPECT_EQ(tk().call_int({"winfo", "height", "."}), head + 2);
  EXPECT_EQ(tk().call_int({"winfo", "width", "."}), 480);
  EXPECT_EQ(geometry(), "480x" + std::to_string(head + 2) + "+40+40");
  // The other rows are taken out of the layout, not just covered, so only the header is left in
  // the wrapper.
  EXPECT_EQ(test::packed_top_down(tk(), w().wrap), std::vector<std::string>{w().head});
  EXPECT_EQ(cget(w().btn_collapse, "-text"), "▢");
  EXPECT_EQ(saved_settings()["geometry"], "480x400+40+40") << "the full size, saved at the collapse";

  // The handle still moves the strip; a release saves nothing.
  look()._drag_start(50, 50);
  look()._drag_move(150, 100);
  look()._remember_geometry();
  EXPECT_EQ(saved_settings()["geometry"], "480x400+40+40");

  look().toggle_collapse();
  EXPECT_EQ(geometry(), "480x400+40+40") << "the size and place from before the collapse";
  // The normal minimum has to come back too, or the expanded window could be made smaller than its
  // contents allow.
  EXPECT_EQ(tk().call({"wm", "minsize", "."}), "300 180");
  EXPECT_EQ(cget(w().btn_collapse, "-text"), "—");
  // The rows must be packed again in their first order, since pack places each one after those
  // already there.
  EXPECT_EQ(test::packed_top_down(tk(), w().wrap),
            (std::vector<std::string>{w().head, w().tabbar, w().tabline, w().body, w().rep, w().status_bar}));
}

// Once a banner that the collapse took away never came back: its notice counted as seen.
TEST_F(AppearanceTest, BannerTakenAwayByTheCollapseComesBackOnExpand) {
  begin();
  MainWindowTestAccess::show_banner(app->window(), "Maintenance tonight");
  look().toggle_collapse();
  // The collapse takes the banner out of the layout, but its text has to be kept for the expand.
  EXPECT_FALSE(MainWindowTestAccess::banner_shown(app->window()));
  look().toggle_collapse();
  tk().update();
  ASSERT_TRUE(MainWindowTestAccess::banner_shown(app->window()));
  EXPECT_EQ(cget(w().banner_text, "-text"), "Maintenance tonight");
  const std::vector<std::string> order = test::packed_top_down(tk(), w().wrap);
  // The banner goes back just above the status bar and not to the end, where a plain pack would
  // put it.
  EXPECT_EQ(order.back(), w().status_bar);
  EXPECT_EQ(order[order.size() - 2], w().banner);

  // One that was closed before the collapse stays closed.
  MainWindowTestAccess::_hide_banner(app->window());
  look().toggle_collapse();
  look().toggle_collapse();
  EXPECT_FALSE(MainWindowTestAccess::banner_shown(app->window()));
}

TEST_F(AppearanceTest, LockButtonHandleGripAndModeButton) {
  begin();
  // Sends a real Tk event, so the button's own bindings run and not just the functions behind
  // them.
  auto hover = [&](const char* ev) {
    tk().call({"event", "generate", w().btn_lock, ev});
    tk().update();
  };
  app->window().toggle_lock();
  EXPECT_EQ(saved_settings()["locked"], true);
  // Locked, the button rests in the accent colour, and the handle and grip go blank because they
  // have no effect.
  EXPECT_EQ(cget(w().btn_lock, "-fg"), ACCENT);
  EXPECT_EQ(cget(w().handle, "-text"), " ");
  EXPECT_EQ(cget(w().handle, "-cursor"), "arrow");
  EXPECT_EQ(cget(w().grip, "-text"), " ");
  hover("<Enter>");
  EXPECT_EQ(cget(w().btn_lock, "-fg"), TEXT);
  EXPECT_EQ(app->view().hover_hint(), app->pipeline().t("tip_unlock"));
  app->window().toggle_lock();
  // Toggling does not wait for the pointer to leave: the hover colour gives way to the resting
  // one, while the hint is only renewed by the next entry.
  EXPECT_EQ(cget(w().btn_lock, "-fg"), MUTED) << "the new resting colour at once, under the pointer";
  EXPECT_EQ(app->view().hover_hint(), app->pipeline().t("tip_unlock")) << "until the pointer leaves";
  hover("<Leave>");
  EXPECT_EQ(app->view().hover_hint(), "");
  hover("<Enter>");
  EXPECT_EQ(app->view().hover_hint(), app->pipeline().t("tip_lock"));
  EXPECT_EQ(cget(w().handle, "-text"), "⠿");
  EXPECT_EQ(cget(w().handle, "-cursor"), "fleur");
  EXPECT_EQ(cget(w().grip, "-text"), "◢");
  EXPECT_EQ(cget(w().grip, "-cursor"), "bottom_right_corner");

  EXPECT_EQ(cget(w().btn_mode, "-text"), app->pipeline().t("mode_full"));
  EXPECT_EQ(cget(w().btn_mode, "-font"), tcl_list({interface_font(), "9"}));
  look().toggle_mode();
  EXPECT_EQ(saved_settings()["mode"], "compact");
  EXPECT_EQ(cget(w().btn_mode, "-text"), app->pipeline().t("mode_compact"));
  // Stored past the normal way of switching, as a hand-edited file might do. Any text other than
  // "full" counts as compact, so the next click has to give "full".
  ChatPipelineTestAccess::settings(app->pipeline())["mode"] = "tiny";
  look()._update_mode_btn();
  EXPECT_EQ(cget(w().btn_mode, "-text"), app->pipeline().t("mode_compact"));
  look().toggle_mode();
  EXPECT_EQ(saved_settings()["mode"], "full");
}

// Once the window manager's close box (framed) ended the program without saving the geometry
// and left the capture thread running.
TEST_F(AppearanceTest, CloseBoxQuitsAsTheCloseButtonDoes) {
  // Installed before the start, because begin() with threads starts the capture at once.
  auto capture = std::make_shared<test::FakeCapture>(clock);
  capture->install(*platform);
  Json s = DEFAULTS();
  s["frame"] = true;
  begin(s, true);
  ASSERT_TRUE(ChatPipelineTestAccess::capture(app->pipeline()));
  look()._drag_start(50, 50);
  look()._drag_move(80, 70);
  // Read while the window still exists; after the close there is nothing left to ask.
  const std::string moved = geometry();
  // Tk returns the command bound to the close box. Calling it does what the window manager's
  // message would.
  const std::string close = tk().call({"wm", "protocol", ".", "WM_DELETE_WINDOW"});
  ASSERT_FALSE(close.empty());
  tk().call({close});
  EXPECT_FALSE(tk().root_alive());
  EXPECT_EQ(saved_settings()["geometry"], moved);
  EXPECT_TRUE(ChatPipelineTestAccess::capture(app->pipeline())->wait_ended(5.0))
      << "the capture thread was asked to stop";
}

// The strip's size must not be saved as the window's, or the next start would open a window as
// flat as the header.
TEST_F(AppearanceTest, QuitWhileCollapsedKeepsTheFullGeometry) {
  begin();
  look().toggle_collapse();
  look().quit();
  EXPECT_EQ(saved_settings()["geometry"], "480x400+40+40");
}

// ---- overlay hide and show ----

TEST_F(AppearanceTest, HideWithACompositorMakesTheWindowClearAndClickThrough) {
  // With a compositor the window stays mapped and only turns fully transparent, which is why its
  // state is still "normal".
  begin();
  meta("overlay:hide");
  tk().update();
  EXPECT_EQ(tk().call({"wm", "attributes", ".", "-alpha"}), "0.0");
  EXPECT_EQ(tk().call({"wm", "state", "."}), "normal");
  EXPECT_TRUE(called("set_click_through . on"));
  // Five rounds of the timer that keeps the window on top pass here, and each has to skip a hidden
  // window.
  advance(5.0);
  EXPECT_TRUE(AppearanceTestAccess::overlay_hidden(look()));
  EXPECT_EQ(count_calls("keep_on_top ."), 0) << "nothing raises a hidden window";
  meta("overlay:show");
  tk().update();
  EXPECT_FALSE(AppearanceTestAccess::overlay_hidden(look()));
  EXPECT_EQ(tk().call({"wm", "attributes", ".", "-alpha"}), "1.0");
  EXPECT_EQ(tk().call({"wm", "attributes", ".", "-topmost"}), "1");
  EXPECT_TRUE(called("set_click_through . off"));
  // The one raise comes from the show itself; the timer has not run since.
  EXPECT_EQ(count_calls("keep_on_top ."), 1);
  // Goes well past the 20 seconds of the hide. A second show would take click-through off again,
  // which the count below would reveal.
  advance(30.0);
  EXPECT_FALSE(AppearanceTestAccess::overlay_hidden(look())) << "the automatic show was cancelled";
  EXPECT_EQ(count_calls("set_click_through . off"), 1);
  EXPECT_EQ(log_entries(), 0) << error_log();
}

// Once the window stayed in sight: without a compositor X11 ignores the opacity.
TEST_F(AppearanceTest, HideWithoutACompositorWithdrawsTheWindow) {
  // The hide asks for the compositor when it happens, so the fake platform has to lack one by
  // then.
  platform->compositor = false;
  begin();
  meta("overlay:hide");
  tk().update();
  EXPECT_EQ(tk().call({"wm", "state", "."}), "withdrawn");
  EXPECT_EQ(tk().call_int({"winfo", "ismapped", "."}), 0);
  EXPECT_TRUE(look().overlay_withdrawn());
  meta("overlay:show");
  tk().update();
  EXPECT_EQ(tk().call({"wm", "state", "."}), "normal");
  EXPECT_EQ(tk().call_int({"winfo", "ismapped", "."}), 1);
  EXPECT_EQ(count_calls("keep_on_top ."), 1) << "mapped and raised again";
  // Mapping a window again may let a window manager place it anew; the old place has to survive.
  EXPECT_EQ(geometry(), "480x400+40+40");
}

// The times add up to 19.9 s and then 20.1 s after the first hide, on either side of the limit.
// Had the second hide restarted the wait, the window would still be hidden at 20.1.
TEST_F(AppearanceTest, ShownByItselfTwentySecondsAfterTheFirstHide) {
  begin();
  meta("overlay:hide");
  advance(5.0);
  meta("overlay:hide");  // does not restart the wait
  advance(14.9);
  EXPECT_TRUE(AppearanceTestAccess::overlay_hidden(look()));
  advance(0.2);
  EXPECT_FALSE(AppearanceTestAccess::overlay_hidden(look()));
  EXPECT_EQ(tk().call({"wm", "attributes", ".", "-alpha"}), "1.0");
  // One show and no more: the automatic one clears the deadline it has met.
  EXPECT_EQ(count_calls("set_click_through . off"), 1);
  meta("overlay:hide");
  advance(19.9);
  EXPECT_TRUE(AppearanceTestAccess::overlay_hidden(look())) << "a new hide waits 20 s again";
  advance(0.2);
  EXPECT_FALSE(AppearanceTestAccess::overlay_hidden(look()));
}

// Click-through is only one step of hiding and showing. Its failure must not stop the steps after
// it, or the window could stay invisible.
TEST_F(AppearanceTest, FailedClickThroughIsLoggedAndTheOverlayStillHidesAndShows) {
  begin();
  platform->window_ops_fail = true;
  meta("overlay:hide");
  EXPECT_EQ(tk().call({"wm", "attributes", ".", "-alpha"}), "0.0");
  EXPECT_EQ(log_entries(), 1);
  meta("overlay:show");
  EXPECT_EQ(tk().call({"wm", "attributes", ".", "-alpha"}), "1.0");
  EXPECT_EQ(tk().call({"wm", "attributes", ".", "-topmost"}), "1");
  // The hide and the show each add an entry of their own.
  EXPECT_EQ(log_entries(), 2);
}

TEST_F(AppearanceTest, StaysOnTopEverySecondUnlessHiddenOrAMenuIsOpen) {
  begin();
  // A little over the second, so that the first round has surely run; the next advance of a full
  // second then brings exactly one more.
  advance(1.01);
  EXPECT_EQ(count_calls("keep_on_top ."), 1);
  advance(1.0);
  EXPECT_EQ(count_calls("keep_on_top ."), 2);
  tk().call({"grab", "set", v().text});
  advance(1.0);
  EXPECT_EQ(count_calls("keep_on_top ."), 2) << "a posted menu holds the grab; raising would cover it";
  tk().call({"grab", "release", v().text});
  // The grab is released first, so it is the hidden state alone that now holds the timer back.
  meta("overlay:hide");
  advance(1.0);
  EXPECT_EQ(count_calls("keep_on_top ."), 2);
}

}  // namespace
}  // namespace qm
