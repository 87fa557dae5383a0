// test-labels: gui threads
// The settings window on the running program: opened from the header's ⚙, a font size that
// changes the chat view's fonts in place, an interface language that rebuilds the window, the look
// preview that never reaches the file, a new OpenAI-compatible back-end whose next translation goes
// to a server on 127.0.0.1 with the typed key, demo mode, and the failures Save shows.
#include <gtest/gtest.h>

#include "dialogs/settings_dialog.h"
#include "dialogs/tab_dialog.h"
#include "settings/secret.h"
#include "support/app_harness.h"
#include "support/chat_pipeline_access.h"
#include "support/chat_view_access.h"
#include "support/fake_service.h"
#include "support/main_window_access.h"
#include "support/settings_dialog_access.h"
#include "support/tk_find.h"
#include "support/tk_wait.h"
#include "translation/factory.h"
#include "ui/view/view_state.h"

namespace qm {
namespace {

using test::read_file;

// Fixture that runs the program through AppHarness on a settings file written beforehand and then
// works it as a user would: gear() opens the window, the tests change its controls by widget path,
// and save() or cancel() presses the button with that label. What came of it is read from three
// places that may differ on purpose: the live settings in the pipeline, the widgets, and the file.
// The helpers use app, so run_on() comes first in each test; tests that need their own back-end
// set factory even before that.
class AppSettingsTest : public ::testing::Test, public test::AppHarness {
 protected:
  // The program on settings with edits over the defaults.
  void run_on(const Json& edits = Json::object(), bool demo = false, bool threads = false) {
    // Edits replace whole top-level keys, with no merging inside them: {"look", 7} puts the number
    // where the complete look object was. The loop runs after "onboarded" is set, so an edit could
    // override that too.
    Json s = DEFAULTS();
    s["onboarded"] = true;
    for (const auto& [key, value] : edits.items()) s[key] = value;
    write_settings(s);
    start(demo, threads);
    tk().update();
  }
  Tk& tk() { return app->root(); }
  // Weak pointers, so that listing the windows keeps none of them alive.
  std::vector<std::weak_ptr<SettingsDialog>> windows() {
    return app->dialogs().dialogs().of_kind<SettingsDialog>();
  }
  // Opens a settings window with the header's ⚙ and returns it.
  std::shared_ptr<SettingsDialog> gear() {
    // The count before the press is what shows that exactly one window was added. With two open,
    // only a count of three afterwards gives a result; otherwise the caller gets null, which has
    // to be checked before use.
    const std::size_t before = windows().size();
    test::press(tk(), test::find_widget(tk(), widgets_of(app->window()).head, "-text", "⚙"));
    const auto open = windows();
    if (open.size() != before + 1) return nullptr;
    return open.back().lock();
  }
  void press_text(const SettingsDialog& dlg, const std::string& text) {
    test::press(tk(), test::find_widget(tk(), dlg.window(), "-text", text));
  }
  // The windows here open in English.
  void save(const SettingsDialog& dlg) { press_text(dlg, "Save"); }
  void cancel(const SettingsDialog& dlg) { press_text(dlg, "Cancel"); }
  // The first tab's canvas serves as a sample of the feed's colour in the main window. Without
  // tabs the result is an empty string, not an error.
  std::string first_tab_bg() {
    const auto& tabs = ChatViewTestAccess::view_state(app->view()).tab_canvases;
    return tabs.empty() ? "" : tk().call({tabs[0], "cget", "-bg"});
  }
  std::string settings_file() { return read_file(data() / "settings.json"); }
};

TEST_F(AppSettingsTest, GearOpensTheWindowAndAFontSizeChangesTheChatViewWithoutARebuild) {
  run_on();
  const auto dlg = gear();
  ASSERT_TRUE(dlg);
  // Read after the window is open and just before Save, so a later difference can come only from
  // applying the settings.
  const int builds = MainWindowTestAccess::build_count(app->window());
  dlg->font_size_slider().set(15);
  save(*dlg);
  EXPECT_TRUE(windows().empty()) << "Save closes the window";
  EXPECT_EQ(MainWindowTestAccess::build_count(app->window()), builds) << "no rebuild for a font size";
  EXPECT_EQ(tk().call({"font", "configure", "f_main", "-size"}), "15");
  EXPECT_EQ(tk().call({"font", "configure", "f_small", "-size"}), "13");
  // The tag names the font and not a size, so resizing the named font f_main restyles text already
  // in the view without touching the tag.
  EXPECT_EQ(tk().call({widgets_of(app->view()).text, "tag", "cget", "main", "-font"}), "f_main");
  EXPECT_EQ(saved_settings()["font_size"], 15);
  EXPECT_TRUE(poll_until([&] { return app->pipeline().translator_status().key == "tr_ready"; }))
      << "one check of the new back-end at once";
  EXPECT_EQ(log_entries(), 0) << error_log();
}

TEST_F(AppSettingsTest, AnInterfaceLanguageRebuildsTheWindowAndSaveRunsToItsEnd) {
  run_on();
  // The tab editor and the extra settings window give the rebuild more to close than the dialog
  // being saved: three are open here, and the count must be 0 afterwards.
  app->dialogs().open_tab_editor(0);
  const auto other = gear();  // a second settings window, left open
  const auto dlg = gear();
  ASSERT_TRUE(dlg && other);
  const int builds = MainWindowTestAccess::build_count(app->window());
  const std::string menu = widgets_of(*dlg).ui_menu;
  tk().call({menu + ".m", "invoke", "Deutsch"});
  save(*dlg);
  EXPECT_EQ(MainWindowTestAccess::build_count(app->window()), builds + 1);
  EXPECT_EQ(app->pipeline().T()->ui(), "de");
  const Tr de("de");
  EXPECT_EQ(tk().call({widgets_of(app->window()).btn_mode, "cget", "-text"}), de("mode_full"));
  EXPECT_EQ(app->pipeline().tab_title(app->pipeline().settings().at("tabs").at(0)), de("tab_all"));
  EXPECT_EQ(app->dialogs().dialogs().size(), 0u) << "the rebuild closed every dialog";
  // The shared pointer keeps the dialog object alive after the rebuild has destroyed its window,
  // so its state can still be asked for here.
  EXPECT_TRUE(dlg->closed());
  EXPECT_TRUE(dlg->saved()) << "Save ran to its end";
  EXPECT_EQ(saved_settings()["ui_lang"], "de");
  EXPECT_EQ(log_entries(), 0) << error_log();
}

TEST_F(AppSettingsTest, TheLookPreviewShowsAtOnceNeverReachesTheFileAndCancelTakesItBack) {
  run_on();
  // Three starting points, taken before the window opens: the live look, the colour drawn and the
  // file's text. The preview must change the first two and leave the third as it is; Cancel must
  // bring the first two back.
  const Json look = app->pipeline().settings().at("look");
  const std::string before_bg = first_tab_bg();
  const std::string file = settings_file();
  auto dlg = gear();
  ASSERT_TRUE(dlg);
  // The answer is arranged before the press below, which is what asks for the colour.
  test::answer_color_chooser(tk(), "#336699");
  test::press(tk(), widgets_of(*dlg).look_sw.at("feed"));
  dlg->look_scale("feed").set(30);
  EXPECT_EQ(app->pipeline().settings().at("look").at("feed"), (Json{{"color", "#336699"}, {"op", 30}}));
  EXPECT_EQ(first_tab_bg(), "#336699") << "the main window shows it at once";
  EXPECT_EQ(settings_file(), file) << "nothing written";

  app->appearance()._remember_geometry();  // a save of something else while the preview shows
  // At this point the live look holds the preview (#336699 at 30), so a save for another reason
  // must write the look from before it, not simply the live settings.
  EXPECT_EQ(saved_settings()["look"], look);
  EXPECT_NE(saved_settings()["geometry"], nullptr);

  cancel(*dlg);
  EXPECT_EQ(app->pipeline().settings().at("look"), look);
  EXPECT_EQ(first_tab_bg(), before_bg);
  EXPECT_EQ(saved_settings()["look"], look);

  // Two windows: the one saved last sets the look; the other's Cancel keeps that one.
  const auto a = gear();
  // Both windows open before either previews, so b starts with the panel at 100. Then a previews
  // the panel at 50 and b the feed at 20; saving b writes feed 20 and panel 100, and cancelling a
  // must return to that pair.
  const auto b = gear();
  ASSERT_TRUE(a && b);
  a->look_scale("panel").set(50);
  b->look_scale("feed").set(20);
  save(*b);
  const Json saved_look = saved_settings()["look"];
  EXPECT_EQ(saved_look["feed"]["op"], 20);
  EXPECT_EQ(saved_look["panel"]["op"], 100) << "b's own look, not a's preview";
  cancel(*a);
  EXPECT_EQ(app->pipeline().settings().at("look"), saved_look) << "back to the look saved last, not a's opening one";
  EXPECT_EQ(log_entries(), 0) << error_log();
}

TEST_F(AppSettingsTest, AnOpenAICompatibleBackEndWithItsKeyServesTheNextTranslation) {
  // The real factory is used here, so the back-end chosen in the window sends actual HTTP requests
  // to the fake service.
  factory = [](const Settings& s) { return make_translator(s); };
  test::FakeService service;
  // The answer is JSON within JSON: the message's content is itself a JSON text, hence the dump().
  // The translation expected further down is the field inside it.
  const Json content = {{"language", "German"}, {"translation", "Hello! Can you help me?"}};
  Json choice = {{"index", 0}, {"message", {{"role", "assistant"}, {"content", content.dump()}}}};
  service.on("POST", "/v1/chat/completions", {test::json_answer(200, {{"choices", Json::array({choice})}})});
  service.on("GET", "/v1/models", {test::json_answer(200, {{"data", Json::array()}})});
  // The one test here that runs with threads; the translation is then awaited with poll_until
  // instead of a single poll.
  run_on(Json::object(), false, true);

  const auto dlg = gear();
  ASSERT_TRUE(dlg);
  const SettingsWidgets& w = widgets_of(*dlg);
  tk().call({test::find_widget(tk(), dlg->window(), "-value", "openai"), "invoke"});
  test::type_into(tk(), w.oa_key, "sk-e2e-secret-42");
  test::type_into(tk(), w.oa_url, service.base() + "/v1");
  test::type_into(tk(), w.oa_model, "test-model");
  save(*dlg);
  ASSERT_TRUE(windows().empty()) << dlg->message();

  const Json saved = saved_settings();
  EXPECT_EQ(saved["translator"], "openai");
  EXPECT_EQ(saved["openai_url"], service.base() + "/v1");
  EXPECT_EQ(saved["openai_model"], "test-model");
  // The stored key is checked by a round trip: the prefix marks it as protected, and unprotecting
  // it with the same platform must give back what was typed.
  const std::string enc = saved["openai_key_enc"].get<std::string>();
  EXPECT_TRUE(enc.starts_with("dpapi:")) << enc;
  EXPECT_EQ(unprotect(*platform, enc), "sk-e2e-secret-42");
  EXPECT_EQ(settings_file().find("sk-e2e-secret-42"), std::string::npos) << "only the protected key is written";
  EXPECT_FALSE(app->pipeline().settings().contains("openai_key")) << "the clear key lives in the back-end alone";

  ChatPipelineTestAccess::incoming(app->pipeline()).put(frame(3, "Kristin", "Hallo! Kannst du mir helfen?"));
  ASSERT_TRUE(poll_until([&] {
    return !app->pipeline().msgs().empty() && app->pipeline().msgs().back()->state == MsgState::done;
  })) << error_log();
  EXPECT_EQ(app->pipeline().msgs().back()->translation, "Hello! Can you help me?");
  bool asked = false;
  for (const test::SeenRequest& r : service.requests()) {
    // Requests for the model list may be among those seen and are passed over. The flag keeps the
    // loop from succeeding when no translation request arrived at all.
    if (r.method != "POST") continue;
    asked = true;
    EXPECT_EQ(r.target, "/v1/chat/completions");
    EXPECT_EQ(r.header("Authorization"), "Bearer sk-e2e-secret-42");
    EXPECT_EQ(r.json()["model"], "test-model");
  }
  EXPECT_TRUE(asked) << "the translation went to the server";
  EXPECT_EQ(error_log().find("sk-e2e-secret-42"), std::string::npos);
}

TEST_F(AppSettingsTest, DemoModeShowsTheFilesBackEndAndSaveKeepsTheDemoRunning) {
  run_on(Json::object(), true);
  const auto dlg = gear();
  ASSERT_TRUE(dlg);
  // The running back-end is the demo one, yet the window must offer the file's choice; otherwise
  // Save would write the demo back-end into the settings.
  EXPECT_EQ(tk().call({"set", widgets_of(*dlg).trk_var}), "none");
  const std::size_t built = factory_calls.size();
  save(*dlg);
  ASSERT_EQ(factory_calls.size(), built + 1);
  EXPECT_EQ(factory_calls.back()["translator"], "demo") << "the demo back-end goes on for the session";
  EXPECT_EQ(saved_settings()["translator"], "none");
  EXPECT_EQ(settings_file().find("\"demo\""), std::string::npos);
}

TEST_F(AppSettingsTest, HandEditedValuesOfTheWrongTypeNeverStopSave) {
  // Text and a list where numbers belong, and a number where the look object belongs. Save must
  // replace the four numeric ones with usable numbers, "big" becoming 11 for instance, instead of
  // throwing on the type.
  run_on({{"font_size", "big"}, {"monitor", "two"}, {"pub_cap", "lots"}, {"ctx_dm", {1}}, {"look", 7}});
  const auto dlg = gear();
  ASSERT_TRUE(dlg);
  save(*dlg);
  EXPECT_TRUE(windows().empty()) << dlg->message();
  const Json saved = saved_settings();
  EXPECT_EQ(saved["font_size"], 11);
  EXPECT_EQ(saved["monitor"], 1);
  EXPECT_EQ(saved["pub_cap"], 300);
  EXPECT_EQ(saved["ctx_dm"], 15);
  EXPECT_EQ(log_entries(), 0) << error_log();
}

TEST_F(AppSettingsTest, AFailureWhileApplyingStaysInTheOpenWindowAndTheLog) {
  // Captured by reference and still false while the program starts, so start-up gets a working
  // back-end. It is set just before Save, which makes the new back-end the step that throws, after
  // the font size is already written.
  bool fail = false;
  factory = [&](const Settings&) -> TranslatorPtr {
    if (fail) throw std::runtime_error("no back-end today");
    return translator;
  };
  run_on();
  const auto dlg = gear();
  ASSERT_TRUE(dlg);
  dlg->font_size_slider().set(13);
  fail = true;
  save(*dlg);
  EXPECT_FALSE(dlg->closed());
  EXPECT_EQ(dlg->message(), app->pipeline().t("apply_failed", {{"e", "no back-end today"}}));
  EXPECT_EQ(log_entries(), 1);
  EXPECT_NE(error_log().find("no back-end today"), std::string::npos);
  EXPECT_EQ(saved_settings()["font_size"], 13) << "the steps before the failure stay done";
}

TEST_F(AppSettingsTest, AMonitorChangeRestartsTheCaptureAndAnUnchangedOneDoesNot) {
  run_on({{"monitor", 0}});
  // Kept only to compare addresses: the same pointer after Save means the capture went on, another
  // one means it was replaced.
  const CaptureThread* first = ChatPipelineTestAccess::capture(app->pipeline());
  ASSERT_TRUE(first);
  auto dlg = gear();
  save(*dlg);
  EXPECT_EQ(ChatPipelineTestAccess::capture(app->pipeline()), first);
  // 0 is a valid choice, so Save must not take it for a missing value and put another monitor in
  // its place.
  EXPECT_EQ(saved_settings()["monitor"], 0) << "all monitors together, kept";
  dlg = gear();
  test::type_into(tk(), widgets_of(*dlg).mon, "2");
  save(*dlg);
  EXPECT_NE(ChatPipelineTestAccess::capture(app->pipeline()), first);
  EXPECT_EQ(saved_settings()["monitor"], 2);
}

TEST_F(AppSettingsTest, TheFrameSwitchesAtOnceAndTheOwnLanguageClearsSuggestions) {
  run_on();
  ChatPipelineTestAccess::incoming(app->pipeline()).put(frame(3, "Kristin", "Hallo!"));
  app->_poll_once();
  ASSERT_FALSE(app->pipeline().msgs().empty());
  const MsgPtr m = app->pipeline().msgs().back();
  // Finished suggestions are written straight into the message, so no back-end has to produce
  // them. m is shared with the pipeline, so what Save does to the message shows through it.
  auto suggest = [&] {
    m->suggestions = std::vector<Suggestion>{{"Hi", "Hi"}};
    m->sugg_state = SuggState::done;
  };
  suggest();
  EXPECT_EQ(tk().call({"wm", "overrideredirect", "."}), "1");

  auto dlg = gear();
  tk().call({test::find_widget(tk(), dlg->window(), "-variable", widgets_of(*dlg).checks.at("frame")), "invoke"});
  tk().call({widgets_of(*dlg).my_menu + ".m", "invoke", 1});  // "en" itself: the own language stays
  save(*dlg);
  EXPECT_EQ(tk().call({"wm", "overrideredirect", "."}), "0") << "framed at once";
  // A change of overrideredirect takes hold when the window is mapped anew, so it may be unmapped
  // for a moment; events are run until it is back.
  EXPECT_TRUE(test::run_events_until(tk(), [&] { return tk().call_int({"winfo", "ismapped", "."}) == 1; }));
  EXPECT_EQ(m->sugg_state, SuggState::done) << "the same own language keeps the suggestions";

  dlg = gear();
  // Another entry than before, so the own language really changes. The suggestions are still those
  // set at the start, having survived the first Save, and must now be dropped along with their
  // state.
  tk().call({widgets_of(*dlg).my_menu + ".m", "invoke", 2});
  save(*dlg);
  EXPECT_EQ(m->suggestions, std::nullopt);
  EXPECT_EQ(m->sugg_state, SuggState::none);
  EXPECT_EQ(log_entries(), 0) << error_log();
}

}  // namespace
}  // namespace qm
