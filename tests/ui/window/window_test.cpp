// test-labels: gui threads
// The main window on the X server: its widget tree and packing order, hover colours and hints,
// buttons that act on the press, the first-run panel, rebuilds, the update link against a local version server,
// and banner notices from the relay.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/app_harness.h"
#include "support/chat_view_access.h"
#include "support/local_server.h"
#include "support/main_window_access.h"
#include "support/reply_composer_access.h"
#include "support/tk_find.h"
#include "support/tk_wait.h"
#include "translation/cloud.h"
#include "ui/window/update_check.h"
#include "ui/window/widgets.h"

namespace qm {
namespace {

using test::AppHarness;

// Starts the whole program for a test and offers short forms of the Tk queries used below. SetUp
// only lays out the icons; each test calls open() itself, because the settings have to be chosen
// before the program starts.
class WindowTest : public ::testing::Test, public AppHarness {
 protected:
  void SetUp() override {
    // The program's icons, as the build puts them beside the program.
    const std::filesystem::path src = std::filesystem::path(std::getenv("QM_SOURCE_DIR")) / "resources" / "icons";
    // This must happen before the program starts, since the title's icon is looked for among these
    // files. QM_SOURCE_DIR has to be set: getenv gives null otherwise, and no path can be made
    // from that.
    std::filesystem::copy(src, dir / "program" / "icons", std::filesystem::copy_options::recursive);
  }
  // Writes the settings, starts the program and handles the pending events so that the widgets are
  // laid out. The reference is good until app.reset().
  App& open(Json settings = DEFAULTS()) {
    // Without an address of its own a test gets a local port with no server behind it, which keeps
    // the update check at start away from the public service.
    if (!settings.contains("cloud_url")) settings["cloud_url"] = "http://127.0.0.1:" + std::to_string(test::unused_port());
    write_settings(settings);
    start(false, false);
    tk().update();
    return *app;
  }
  // Asks the current program each time, so it follows a restart, but it must not be called between
  // app.reset() and the next start.
  Tk& tk() { return app->root(); }
  // Gives the packing order, not the order on screen: widgets packed to the right are listed from
  // the right edge inwards.
  std::vector<std::string> packed(const std::string& w) { return tk().call_list({"pack", "slaves", w}); }
  // Tk hands every option back as text, which is why numbers are compared with strings such as
  // "1".
  std::string cget(const std::string& w, const char* opt) { return tk().call({w, "cget", opt}); }
  // Tells whether the widget itself is packed. The manager is an empty text for one that exists
  // but is not packed, and a packed widget inside a hidden parent still counts as shown.
  bool shown(const std::string& w) { return tk().call({"winfo", "manager", w}) == "pack"; }
  // Tk delivers generated events only to mapped windows.
  void event(const std::string& w, const char* ev) {
    // The first update lets new widgets be mapped; the one after the event runs what its handler
    // left for idle time.
    tk().update();
    tk().call({"event", "generate", w, ev});
    tk().update();
  }
  // Handles X events until pred holds (at most five seconds of real time).
  bool until(const std::function<bool()>& pred) { return test::run_events_until(tk(), pred); }
  // Counts the panels that exist as direct children of the body, shown or not, so zero means that
  // the panel was destroyed and not merely hidden.
  int onboard_panels() {
    int n = 0;
    for (const std::string& c : tk().call_list({"winfo", "children", widgets_of(app->window()).body}))
      if (c.ends_with(".onboard")) ++n;
    return n;
  }
};

// ---- layout ----

TEST_F(WindowTest, RegionsAndControlsArePackedInTheirOrder) {
  open();
  App& a = *app;
  // Border, inner frame and wrap are nested, each the only packed child of the one before; the
  // regions are all packed in the wrap.
  EXPECT_EQ(packed("."), std::vector<std::string>{widgets_of(a.window()).border});
  EXPECT_EQ(packed(widgets_of(a.window()).border), std::vector<std::string>{widgets_of(a.window()).inner});
  EXPECT_EQ(packed(widgets_of(a.window()).inner), std::vector<std::string>{widgets_of(a.window()).wrap});
  EXPECT_EQ(test::packed_top_down(tk(), widgets_of(a.window()).wrap), (std::vector<std::string>{widgets_of(a.window()).head, widgets_of(a.window()).tabbar, widgets_of(a.window()).tabline, widgets_of(a.window()).body, widgets_of(a.window()).rep, widgets_of(a.window()).status_bar}));
  EXPECT_EQ(cget(widgets_of(a.window()).border, "-bg"), FRAME_OUT);
  EXPECT_EQ(cget(widgets_of(a.window()).inner, "-bg"), FRAME_IN);
  EXPECT_EQ(cget(widgets_of(a.window()).tabline, "-bg"), GOLD_EDGE);
  EXPECT_EQ(cget(widgets_of(a.window()).tabline, "-height"), "1");

  // Header from the left: handle, dot, title; from the right: close, collapse, settings, lock, mode.
  const std::vector<std::string> head = packed(widgets_of(a.window()).head);
  // Three widgets from the left and five from the right. The right-hand ones are listed from the
  // edge inwards, so the close button at index 3 is the outermost.
  ASSERT_EQ(head.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(head.begin(), head.begin() + 3),
            (std::vector<std::string>{widgets_of(a.window()).handle, widgets_of(a.window()).dot, widgets_of(a.window()).title}));
  EXPECT_EQ(tk().call({"winfo", "class", head[3]}), "Canvas") << "the round close button";
  EXPECT_EQ(head[4], widgets_of(a.window()).btn_collapse);
  EXPECT_EQ(cget(head[5], "-text"), "⚙");
  EXPECT_EQ(head[6], widgets_of(a.window()).btn_lock);
  EXPECT_EQ(head[7], widgets_of(a.window()).btn_mode);
  EXPECT_EQ(cget(widgets_of(a.window()).btn_collapse, "-text"), "—");
  EXPECT_EQ(cget(widgets_of(a.window()).btn_lock, "-text"), "⚓");
  EXPECT_EQ(cget(widgets_of(a.window()).btn_mode, "-text"), "Full");
  EXPECT_EQ(cget(widgets_of(a.window()).title, "-text"), " Quillmot Ruvi");
  EXPECT_NE(cget(widgets_of(a.window()).title, "-image"), "") << "the 20-pixel icon beside the title";
  EXPECT_EQ(cget(widgets_of(a.window()).title, "-compound"), "left");

  // The chat view is packed last in its frame, after the arrow column.
  const std::vector<std::string> body = packed(widgets_of(a.window()).body);
  // Tk's packer hands out space in packing order, so the last widget takes what is left and is the
  // first to shrink. Packing the chat text last keeps the arrow column visible in a narrow window.
  ASSERT_EQ(body.size(), 2u);
  EXPECT_EQ(body[1], widgets_of(a.view()).text);
  const std::vector<std::string> arrows = packed(body[0]);
  ASSERT_EQ(arrows.size(), 4u) << "spacer, up, down, bottom";
  EXPECT_TRUE(arrows[1].ends_with(".up") && arrows[2].ends_with(".down") && arrows[3].ends_with(".bottom"));
  EXPECT_EQ(cget(widgets_of(a.view()).text, "-height"), "1");
  EXPECT_EQ(cget(widgets_of(a.view()).text, "-insertwidth"), "0");
  EXPECT_EQ(cget(widgets_of(a.view()).text, "-selectbackground"), SEL);

  // Reply area without the entry row, status bar, hidden widgets.
  const std::vector<std::string> rep = packed(widgets_of(a.window()).rep);
  // Without the entry row the result row has index 3; with it the entry row takes that index and
  // the result row moves to 4.
  ASSERT_EQ(rep.size(), 4u) << "target row, mode row, suggestions, result row";
  EXPECT_EQ(rep[1], widgets_of(a.reply()).mode_row);
  EXPECT_EQ(rep[2], widgets_of(a.reply()).sugg_frame);
  EXPECT_EQ(packed(rep[0]), (std::vector<std::string>{widgets_of(a.reply()).target_lbl, widgets_of(a.reply()).lang_btn}));
  EXPECT_EQ(packed(rep[3]), std::vector<std::string>{widgets_of(a.reply()).result_lbl});
  EXPECT_EQ(cget(widgets_of(a.reply()).result_lbl, "-text"), a.pipeline().t("hint_tr"));
  EXPECT_EQ(packed(widgets_of(a.window()).status_bar), (std::vector<std::string>{widgets_of(a.window()).grip, widgets_of(a.view()).status}));
  // These widgets are built at start and merely left unpacked, so showing one later needs no
  // rebuild.
  for (const std::string& w : {widgets_of(a.reply()).clear_target_btn, widgets_of(a.reply()).again_btn, widgets_of(a.window()).pause_row, widgets_of(a.window()).upd, widgets_of(a.window()).banner, widgets_of(a.window()).banner_link})
    EXPECT_FALSE(shown(w)) << w;
  // The banner's own children are already packed inside it while the banner itself is not.
  EXPECT_EQ(packed(widgets_of(a.window()).banner), (std::vector<std::string>{widgets_of(a.window()).banner_x, widgets_of(a.window()).banner_text}));
  EXPECT_TRUE(ChatViewTestAccess::follow(a.view()));
  EXPECT_EQ(ReplyComposerTestAccess::reply_mode(a.reply()), ReplyMode::chan);

  // The language menu: automatic, a separator, thirteen languages with English first.
  const std::string menu = cget(widgets_of(a.reply()).lang_btn, "-menu");
  // Tk counts menu entries from 0: the automatic entry is 0, the separator 1, and the thirteen
  // languages take 2 to 14.
  EXPECT_EQ(tk().call_int({menu, "index", "end"}), 14);
  EXPECT_EQ(tk().call({menu, "type", 1}), "separator");
  EXPECT_TRUE(tk().call({menu, "entrycget", 2, "-label"}).starts_with("EN "));
  EXPECT_EQ(tk().call({"set", widgets_of(a.reply()).lang_var}), a.pipeline().t("lang_auto_btn"));
}

TEST_F(WindowTest, ReplyEntryRowOnlyWithTheSetting) {
  Json s = DEFAULTS();
  s["show_entry"] = true;
  open(s);
  const std::vector<std::string> rep = packed(widgets_of(app->window()).rep);
  ASSERT_EQ(rep.size(), 5u);
  EXPECT_EQ(packed(rep[3]), (std::vector<std::string>{widgets_of(app->reply()).entry, widgets_of(app->reply()).copy_btn}));
  // The hint depends on the entry row: this text goes with it, while the layout without it shows
  // hint_tr.
  EXPECT_EQ(cget(widgets_of(app->reply()).result_lbl, "-text"), app->pipeline().t("hint"));
  event(widgets_of(app->reply()).copy_btn, "<Enter>");
  EXPECT_EQ(cget(widgets_of(app->reply()).copy_btn, "-bg"), BTN_HOVER);
  event(widgets_of(app->reply()).copy_btn, "<Leave>");
  EXPECT_EQ(cget(widgets_of(app->reply()).copy_btn, "-bg"), BTN_BG);
}

TEST_F(WindowTest, WrapLengthsFollowTheReplyAreaAndTheBanner) {
  open();
  const std::string chip = widgets_of(app->reply()).sugg_frame + ".chip";
  // No suggestions have come in, so the test puts a label of its own into the frame; the handler
  // has to reach whatever labels are there.
  tk().call({"label", chip, "-text", "a suggestion"});
  // The generated event carries the width to the handler without resizing the window. From 400,
  // the result text gets 400 - 24 = 376 and a suggestion 400 - 40 = 360.
  tk().call({"event", "generate", widgets_of(app->window()).rep, "<Configure>", "-width", 400});
  EXPECT_EQ(cget(widgets_of(app->reply()).result_lbl, "-wraplength"), "376");
  EXPECT_EQ(cget(chip, "-wraplength"), "360");
  // The banner has to be on screen first, because a generated event does not reach an unmapped
  // widget.
  MainWindowTestAccess::show_banner(app->window(), "a notice");
  tk().update();
  tk().call({"event", "generate", widgets_of(app->window()).banner_text, "<Configure>", "-width", 100});
  // 100 pixels would leave less than the lower limit, so the limit of 120 applies.
  EXPECT_EQ(cget(widgets_of(app->window()).banner_text, "-wraplength"), "120");
}

TEST_F(WindowTest, SavedGeometryIsUsedAndABadOneGivesTheDefaultPlace) {
  // The default place expected here belongs to a screen 1080 pixels high: 1080 - 510 = 570.
  struct Case {
    Json saved;
    std::string expect;
  } cases[] = {
      {"500x420+100+80", "500x420+100+80"},
      {nullptr, "480x400+40+570"},
      {"garbage", "480x400+40+570"},
      {"500x420+5000+5000", "480x400+40+570"},  // wholly off the screen
  };
  for (const Case& c : cases) {
    Json s = DEFAULTS();
    s["geometry"] = c.saved;
    open(s);
    // The geometry may settle only after further X events, so the test waits for it instead of
    // reading it once.
    ASSERT_TRUE(until([&] { return tk().call({"wm", "geometry", "."}) == c.expect; }))
        << c.saved.dump() << " gave " << tk().call({"wm", "geometry", "."});
    // Ends this program so that the next case can write its settings and start afresh.
    app.reset();
  }
}

// ---- hover and press ----

TEST_F(WindowTest, HoverColoursAndHints) {
  open();
  App& a = *app;
  event(widgets_of(a.window()).btn_collapse, "<Enter>");
  EXPECT_EQ(cget(widgets_of(a.window()).btn_collapse, "-fg"), TEXT);
  EXPECT_EQ(a.view().hover_hint(), a.pipeline().t("tip_collapse"));
  set_flat_button_fg(tk(), widgets_of(a.window()).btn_collapse, ACCENT);  // the resting colour changes under the pointer
  event(widgets_of(a.window()).btn_collapse, "<Leave>");
  // Leaving must bring back the colour set during the hover, not the one that was there when the
  // pointer entered.
  EXPECT_EQ(cget(widgets_of(a.window()).btn_collapse, "-fg"), ACCENT);
  EXPECT_EQ(a.view().hover_hint(), "");

  const std::string close = packed(widgets_of(a.window()).head)[3];
  // Tk lists canvas items from the lowest upwards, so the first one is the filled ring beneath the
  // cross.
  const std::string ring = tk().call_list({close, "find", "all"})[0];
  event(close, "<Enter>");
  EXPECT_EQ(tk().call({close, "itemcget", ring, "-fill"}), BTN_HOVER);
  event(close, "<Leave>");
  EXPECT_EQ(tk().call({close, "itemcget", ring, "-fill"}), BTN_BG);

  // The arrow column begins with a spacer, so index 1 is the upward arrow.
  const std::string up = packed(packed(widgets_of(a.window()).body)[0])[1];
  const std::string circle = tk().call_list({up, "find", "all"})[0];
  event(up, "<Enter>");
  EXPECT_EQ(tk().call({up, "itemcget", circle, "-fill"}), TAB_ACTIVE);
  EXPECT_EQ(a.view().hover_hint(), a.pipeline().t("tip_up")) << "the hint beside the hover colour";
  event(up, "<Leave>");
  EXPECT_EQ(tk().call({up, "itemcget", circle, "-fill"}), TAB_BG);

  event(widgets_of(a.window()).btn_lock, "<Enter>");
  EXPECT_EQ(a.view().hover_hint(), a.pipeline().t("tip_lock"));
}

TEST_F(WindowTest, AButtonActsOnThePressNotOnTheRelease) {
  open();
  App& a = *app;
  event(widgets_of(a.window()).btn_lock, "<ButtonRelease-1>");
  EXPECT_FALSE(setting_bool(a.pipeline().settings(), "locked", false)) << "a release alone does nothing";
  event(widgets_of(a.window()).btn_lock, "<ButtonPress-1>");
  EXPECT_TRUE(setting_bool(a.pipeline().settings(), "locked", false));
  // The press also saves the setting to the file at once, without waiting for the program to
  // close.
  EXPECT_EQ(saved_settings()["locked"], true);
  EXPECT_EQ(cget(widgets_of(a.window()).btn_lock, "-fg"), ACCENT);
  // One press changes the whole look of the lock: the button's colour and the handle's cursor go
  // together.
  EXPECT_EQ(cget(widgets_of(a.window()).handle, "-cursor"), "arrow");

  event(widgets_of(a.window()).btn_mode, "<ButtonPress-1>");
  EXPECT_EQ(a.pipeline().settings().at("mode"), "compact");
  EXPECT_EQ(cget(widgets_of(a.window()).btn_mode, "-text"), a.pipeline().t("mode_compact"));
}

// ---- first-run panel, rebuilds ----

TEST_F(WindowTest, FirstRunPanelUntilGotItIsPressed) {
  open();
  EXPECT_EQ(onboard_panels(), 0);
  // The panel comes 400 ms after the window is built. advance moves the harness's clock, so none
  // of these steps depends on real time.
  advance(0.4);
  ASSERT_EQ(onboard_panels(), 1);
  const std::string panel = widgets_of(app->window()).body + ".onboard";
  // The panel is placed, not packed, so it lies over the chat and does not push the packed widgets
  // aside.
  EXPECT_EQ(tk().call({"winfo", "manager", panel}), "place");
  const std::vector<std::string> rows = packed(panel);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(cget(rows[0], "-text"), app->pipeline().t("ob_title"));
  EXPECT_EQ(cget(rows[4], "-text"), app->pipeline().t("ob_ok"));
  event(rows[4], "<ButtonPress-1>");
  EXPECT_EQ(onboard_panels(), 0);
  EXPECT_EQ(saved_settings()["onboarded"], true);

  // A rebuild is where the panel would be scheduled again; a full second is well past its 400 ms.
  app->build_all();
  advance(1.0);
  EXPECT_EQ(onboard_panels(), 0) << "never again once confirmed";
}

TEST_F(WindowTest, ARebuildDropsThePendingPanelAndItsTimers) {
  open();
  // The panel is due at 0.4 s and the rebuild comes at 0.3 s. A surviving old timer would fire 0.1
  // s after the rebuild, so the check at 0.2 s would catch it, and the check at 0.4 s sees the new
  // one.
  advance(0.3);
  fill_chat(tk(), app->view(), 50);
  app->view()._wheel(120);  // a follow update pending for the old chat view
  app->build_all();
  advance(0.2);
  EXPECT_EQ(onboard_panels(), 0) << "the old build's timer is gone";
  advance(0.2);
  EXPECT_EQ(onboard_panels(), 1) << "shown 400 ms after the rebuild, once";
  app->build_all();
  // The panel on screen goes with the old widgets, and the new build starts its own wait.
  EXPECT_EQ(onboard_panels(), 0);
  advance(1.0);
  // An empty log shows that no leftover timer failed on a widget that had been destroyed.
  EXPECT_EQ(error_log(), "");
}

TEST_F(WindowTest, RebuildWhileCollapsedShowsOnlyTheHeader) {
  Json s = DEFAULTS();
  // Keeps the first-run panel out of the way.
  s["onboarded"] = true;
  open(s);
  App& a = *app;
  event(widgets_of(a.window()).btn_collapse, "<ButtonPress-1>");
  ASSERT_TRUE(a.window().collapsed());
  // The collapsed state outlives the rebuild, so the new window has to come up with the other
  // regions unpacked.
  a.build_all();
  tk().update();
  EXPECT_EQ(test::packed_top_down(tk(), widgets_of(a.window()).wrap), std::vector<std::string>{widgets_of(a.window()).head});
  EXPECT_EQ(cget(widgets_of(a.window()).btn_collapse, "-text"), "▢");
  event(widgets_of(a.window()).btn_collapse, "<ButtonPress-1>");
  // Expanding must restore every region in its old order, although this build has never shown them
  // before.
  EXPECT_EQ(test::packed_top_down(tk(), widgets_of(a.window()).wrap), (std::vector<std::string>{widgets_of(a.window()).head, widgets_of(a.window()).tabbar, widgets_of(a.window()).tabline, widgets_of(a.window()).body, widgets_of(a.window()).rep, widgets_of(a.window()).status_bar}));
  EXPECT_EQ(cget(widgets_of(a.window()).btn_collapse, "-text"), "—");
}

// ---- update check ----

struct VersionServer {
  // A local server with one fixed reply. The handler runs on the server's thread, hence the atomic
  // counter, and it keeps a pointer to this object, which therefore must stay where it was made.
  // user_agent is a plain string: read it only once the reply has arrived.
  test::LocalServer server;
  std::atomic<int> hits{0};
  std::string user_agent;
  explicit VersionServer(std::string body) {
    // The body is copied into the handler because the constructor's parameter is gone by the time
    // a request comes.
    server.server().Get("/v1/version", [this, body](const httplib::Request& req, httplib::Response& res) {
      user_agent = req.get_header_value("User-Agent");
      ++hits;
      res.set_content(body, "application/json");
    });
  }
};

TEST_F(WindowTest, UpdateLinkFromTheVersionServer) {
  // The offered link is used only when it is https; the http and javascript ones give way to the
  // download page. The last row needs the delimiter j, since its text contains the two characters
  // that end a plain raw string.
  struct Case {
    std::string body;
    std::string url;  // what the link opens
  } cases[] = {
      {R"({"version": "0.24", "url": "https://example.org/get"})", "https://example.org/get"},
      {R"({"version": "0.23.2", "url": "http://example.org/get"})", std::string(CLOUD_URL) + "/#download"},
      {R"j({"version": "0.24", "url": "javascript:alert(1)"})j", std::string(CLOUD_URL) + "/#download"},
  };
  for (const Case& c : cases) {
    // Declared before the program starts, and the program is reset at the end of the loop body, so
    // the server outlives every request made to it.
    VersionServer vs(c.body);
    Json s = DEFAULTS();
    // The extra slashes must be dropped when the request path is added, or the handler would not
    // be reached.
    s["cloud_url"] = vs.server.base() + "//";
    open(s);
    ASSERT_TRUE(app->window().update_info());
    advance(2.9);
    EXPECT_EQ(vs.hits, 0) << "three seconds after start";
    advance(0.1);
    // The request runs on real sockets, so the harness's clock cannot bring the answer; this waits
    // in real time.
    ASSERT_TRUE(until([&] { return app->window().update_info()->load().has_value(); })) << c.body;
    EXPECT_EQ(vs.user_agent, std::string("QuillmotChat/") + VERSION);
    MainWindowTestAccess::_open_update(app->window());
    // The harness's platform records its calls, so the link is checked without opening a browser.
    EXPECT_EQ(platform->calls().back(), "open_link " + c.url);
    app.reset();
  }
}

TEST(WindowUpdateReply, OlderEqualAndGarbageRepliesGiveNoLink) {
  // 0.23.1 gives no link, whereas 0.23.2 in the test above does. The other rows are a version with
  // a letter, a page of HTML, JSON of the wrong shape, and 200,000 opening braces, whose depth
  // must not bring the parser down.
  for (const std::string& body : std::vector<std::string>{R"({"version": "0.23", "url": "https://x.org"})",
                                 R"({"version": "0.23.1"})", R"({"version": "0.24a"})", "<html>busy</html>",
                                 R"(["0.24"])", std::string(200'000, '{')}) {
    VersionServer vs(body);
    EXPECT_EQ(fetch_update(vs.server.base(), VERSION), std::nullopt) << body.substr(0, 40);
    // One request reached the server, so the empty result comes from judging the reply and not
    // from a failed connection.
    EXPECT_EQ(vs.hits, 1);
  }
}

TEST_F(WindowTest, NoUpdateLinkOpensWithoutAFinding) {
  open();
  // Nothing answers on the unused port, so there is no finding to open.
  MainWindowTestAccess::_open_update(app->window());
  for (const std::string& call : platform->calls()) EXPECT_FALSE(call.starts_with("open_link")) << call;
  app.reset();
  // Starts without open(), because demo mode is the first argument of start().
  start(true, false);
  EXPECT_FALSE(app->window().update_info()) << "no check in demo mode";
}

// ---- banners ----

TEST_F(WindowTest, RelayNoticeIsShownOnceAndWaitsWhileCollapsed) {
  test::LocalServer relay;
  relay.server().Post("/v1/translate", [](const httplib::Request&, httplib::Response& res) {
    // The relay sends its notice inside the quota part of an ordinary translation reply. The id is
    // a number and has to stay one in the saved list.
    res.set_content(R"({"translation": "Hallo", "lang": "en",
                        "quota": {"notice": {"id": 7, "en": "Maintenance tonight", "ru": ""}}})",
                    "application/json");
  });
  // The test and the program share this translator, so a translation made here directly leaves its
  // status where the banner check finds it. The factory has to be set before open(), which builds
  // the program.
  auto cloud = std::make_shared<CloudTranslator>(relay.base(), "CODE", VERSION);
  factory = [cloud](const Settings&) { return cloud; };
  Json s = DEFAULTS();
  s["onboarded"] = true;
  s["ui_lang"] = "uk";  // the Russian text is empty: the English one stands in
  open(s);
  App& a = *app;
  // The check is called directly, so the test does not depend on when the program would run it.
  a.window()._check_banners();
  EXPECT_FALSE(shown(widgets_of(a.window()).banner)) << "no notice before the relay sent one";
  // This reply is what brings the notice in; until then the translator has none to give.
  cloud->translate_in("Hello", "de");

  event(widgets_of(a.window()).btn_collapse, "<ButtonPress-1>");
  a.window()._check_banners();
  EXPECT_FALSE(shown(widgets_of(a.window()).banner));
  // The list exists because the first check, made with the window open, added it empty; the
  // collapsed check must leave it so.
  EXPECT_EQ(a.pipeline().settings().at("seen_notices"), Json::array()) << "not marked seen while it cannot be shown";
  event(widgets_of(a.window()).btn_collapse, "<ButtonPress-1>");
  a.window()._check_banners();
  ASSERT_TRUE(shown(widgets_of(a.window()).banner));
  EXPECT_EQ(cget(widgets_of(a.window()).banner_text, "-text"), "🎁 Maintenance tonight");
  EXPECT_EQ(test::packed_top_down(tk(), widgets_of(a.window()).wrap).back(), widgets_of(a.window()).status_bar);
  EXPECT_EQ(test::packed_top_down(tk(), widgets_of(a.window()).wrap)[test::packed_top_down(tk(), widgets_of(a.window()).wrap).size() - 2], widgets_of(a.window()).banner) << "just above the status bar";
  // The link belongs to the support banner; a notice has only its text and the closing cross.
  EXPECT_FALSE(shown(widgets_of(a.window()).banner_link));
  EXPECT_EQ(saved_settings()["seen_notices"], Json::array({7}));

  event(widgets_of(a.window()).banner_x, "<Button-1>");
  EXPECT_FALSE(shown(widgets_of(a.window()).banner));
  a.window()._check_banners();
  EXPECT_FALSE(shown(widgets_of(a.window()).banner)) << "shown once";
  // The rebuild makes new banner widgets, so only the id kept in the settings can hold the notice
  // back.
  a.build_all();
  a.window()._check_banners();
  EXPECT_FALSE(shown(widgets_of(a.window()).banner)) << "also after a rebuild";
}

TEST_F(WindowTest, SupportBannerLinkOpensTheDonationPage) {
  Json s = DEFAULTS();
  s["onboarded"] = true;
  // Exactly the count at which the banner falls due. The default back-end must not be the relay,
  // which would hold it back.
  s["n_tr"] = 100;
  s["ui_lang"] = "ru";
  open(s);
  App& a = *app;
  a.window()._check_banners();
  ASSERT_TRUE(shown(widgets_of(a.window()).banner));
  ASSERT_TRUE(shown(widgets_of(a.window()).banner_link));
  // The link is packed before the text, so a long text cannot squeeze it out of a narrow window.
  EXPECT_EQ(packed(widgets_of(a.window()).banner), (std::vector<std::string>{widgets_of(a.window()).banner_x, widgets_of(a.window()).banner_link, widgets_of(a.window()).banner_text}));
  event(widgets_of(a.window()).banner_link, "<Button-1>");
  EXPECT_EQ(platform->calls().back(), std::string("open_link ") + DONATE_URL + "RUB");
  // Following the link closes the banner too, with no separate click on the cross.
  EXPECT_FALSE(shown(widgets_of(a.window()).banner));
  EXPECT_EQ(saved_settings()["donate_said"], true);
}

}  // namespace
}  // namespace qm
