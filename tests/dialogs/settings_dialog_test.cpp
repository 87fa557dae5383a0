// test-labels: gui
// The settings window on the X server over a fake host with a real Tk root: what every row shows
// when it opens (hand-edited settings included), the advanced block, the look preview with Cancel
// and the close box, Save and the update it hands over, and the failures Save tells the user of.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "dialogs/settings_dialog.h"
#include "settings/languages.h"
#include "settings/secret.h"
#include "support/fake_dialog_host.h"
#include "support/json_text.h"
#include "support/settings_dialog_access.h"
#include "support/tk_find.h"
#include "support/tk_wait.h"

namespace qm {
namespace {

using test::FakeDialogHost;

using test::J;

// Drives a real settings window in Tk and compares what the widgets, the fake host and the
// settings file then hold. Each test first builds a host with make_host or open_in, then opens a
// window on it, works the controls through Tk commands or real X events, and reads the outcome
// from what the host recorded: previews, updates, restores, logged lines. The helpers ask Tk
// itself for state, so a check sees what is on the screen and not only what the dialog believes.
// One host with its Tk root is shared by the helpers and has to exist before they are called.
class SettingsDialogTest : public ::testing::Test {
 protected:
  // Runs after each test, so an error the host collected fails a test that did not look for it.
  // The host is null when a test never built one.
  void TearDown() override {
    if (host) {
      // The streamed front() is evaluated only when the expectation fails, which is when the list
      // has an entry to show.
      EXPECT_TRUE(host->errors.empty()) << host->errors.front();
    }
  }
  // A host on the defaults with edits laid over them.
  void make_host(const char* edits = "{}", const std::string& ui = "en") {
    // The assignment further down would build the new host before it destroyed the old one, so the
    // old one has to go first.
    host.reset();  // one Tk object at a time
    Settings s = DEFAULTS();
    const Json e = J(edits);
    // An edit replaces the whole value of its key and is not merged into it: edits with a "look"
    // of two rows leave a look of just those two.
    for (const auto& [key, value] : e.items()) s[key] = value;
    host = std::make_unique<FakeDialogHost>(s, ui);
  }
  // Locking the weak pointer gives the test a share in the dialog, so saved(), closed() and
  // opened() can still be read after the window is gone. The update lets Tk lay the window out,
  // without which winfo would give sizes from before the layout.
  std::shared_ptr<SettingsDialog> open() {
    auto dlg = SettingsDialog::open(*host).lock();
    tk().update();
    return dlg;
  }
  Tk& tk() { return host->tk(); }
  const Tr& T() { return *host->tr; }
  std::string cget(const std::string& w, const char* opt) { return tk().call({w, "cget", opt}); }
  bool exists(const std::string& w) { return tk().call_int({"winfo", "exists", w}) != 0; }
  std::string var(const std::string& v) { return tk().call({"set", v}); }
  // Tk answers "pack" for a packed widget and an empty string for one that no geometry manager
  // holds, so an empty answer is how the tests recognise a hidden row.
  std::string manager(const std::string& w) { return tk().call({"winfo", "manager", w}); }
  std::string find_text(const std::string& w, const std::string& text) {
    return test::find_widget(tk(), w, "-text", text);
  }
  void press(const std::string& w) { test::press(tk(), w); }
  // The radio button that sets value.
  std::string find_widget_value(const std::string& w, const std::string& value) {
    return test::find_widget(tk(), w, "-value", value);
  }
  // Picks a menu entry by its label, as a click in the drop-down does.
  void pick(const std::string& menubutton, const std::string& label) {
    // The position in the list of labels is also the menu's entry index, because menu_labels reads
    // the entries from 0 upward. The ASSERT below leaves only this helper: the calling test runs
    // on with nothing picked, though marked as failed.
    const std::vector<std::string> labels = menu_labels(menubutton);
    const auto it = std::find(labels.begin(), labels.end(), label);
    ASSERT_NE(it, labels.end()) << label;
    tk().call({menubutton + ".m", "invoke", static_cast<long long>(it - labels.begin())});
  }
  std::vector<std::string> menu_labels(const std::string& menubutton) {
    std::vector<std::string> out;
    // "end" gives the index of the last entry and not the count, so the loop includes it: a menu
    // of 13 entries has 12 as its last index.
    const long long last = tk().call_int({menubutton + ".m", "index", "end"});
    for (long long i = 0; i <= last; ++i) out.push_back(tk().call({menubutton + ".m", "entrycget", i, "-label"}));
    return out;
  }
  // The slider is a canvas that draws its value as a text item. The first such item in the
  // canvas's list is taken, and an empty string means there is none.
  std::string slider_text(Slider& s) {
    for (const std::string& item : tk().call_list({s.path(), "find", "all"}))
      if (tk().call({s.path(), "type", item}) == "text") return tk().call({s.path(), "itemcget", item, "-text"});
    return "";
  }
  // Tk lists packed widgets in their packing order, which is what the tests on the order of
  // sections and on the place of the advanced block compare.
  std::vector<std::string> packed_in(const std::string& w) { return tk().call_list({"pack", "slaves", w}); }
  long long winfo(const char* what, const std::string& w) { return tk().call_int({"winfo", what, w}); }
  // This is the first pixel row below the widget, so bottom(a) <= rooty(b) holds for two widgets
  // that touch and fails as soon as they overlap by one pixel.
  long long bottom(const std::string& w) { return winfo("rooty", w) + winfo("height", w); }
  long long screen_height() { return winfo("screenheight", "."); }
  // The first fraction of the area's view: 0 at the top.
  double view_top(const SettingsDialog& dlg) { return std::stod(tk().call_list({widgets_of(dlg).area, "yview"}).at(0)); }
  // The height of the window when its columns take their whole height, as before they could scroll:
  // the columns, then the row of buttons with its padding.
  long long natural_height(const SettingsDialog& dlg) {
    // The row of buttons is found as the parent of Save. Requested heights are used because the
    // columns go on asking for their full height while the area shows only a part of them.
    const std::string buttons = tk().call({"winfo", "parent", find_text(dlg.window(), T()("save"))});
    return winfo("reqheight", widgets_of(dlg).columns) + winfo("reqheight", buttons) + 2 * 16;
  }
  // A settings window in language ui, as it opens for a player of that language.
  std::shared_ptr<SettingsDialog> open_in(const std::string& ui, const char* edits) {
    // The language goes in twice: as the host's own language, and as the stored setting that Save
    // writes back. The second assignment wins over a ui_lang in the edits.
    make_host(edits, ui);
    host->s["ui_lang"] = ui;
    return open();
  }

  // Null until make_host runs. tk(), T() and open() dereference it unchecked, so make_host or
  // open_in has to come first in a test.
  std::unique_ptr<FakeDialogHost> host;
};

// ---- what the window shows ----

TEST_F(SettingsDialogTest, EveryRowShowsTheHandEditedSettings) {
  // Good values stand beside broken ones, so each row shows whether it keeps or replaces its own:
  // size "big" gives 11, the colour "red" gives PANEL, the cap 250 gives 300 and the count "many"
  // gives 15, while the channel count 3 and the opacity 0 are kept.
  make_host(R"({"ui_lang": "xx", "my_lang": "de", "mode": "compact", "font_family": "", "font_size": "big",
                "locked": true, "look": {"panel": {"color": "red", "op": 40}, "feed": {"color": "#112233", "op": 70}},
                "sel": {"color": "#445566", "op": 0}, "translator": "claude", "claude_key_enc": "dpapi:stored",
                "cloud_url": "", "openai_model": "", "pub_cap": 250, "ctx_chan": 3, "ctx_dm": "many",
                "tr_off": ["c:Trade"], "monitor": 0, "beep": "no", "frame": true})");
  // The code has to be protected by this host's platform, so it can only be stored once the host
  // exists, and it has to be there before the window opens.
  host->s["cloud_code_enc"] = protect(host->platform, "QM-ABCDEFGH-IJKLMNOP");
  const auto dlg = open();
  ASSERT_TRUE(dlg);
  const SettingsWidgets& w = widgets_of(*dlg);
  EXPECT_EQ(tk().call({"wm", "title", dlg->window()}), T()("settings_title"));
  // The whole form is compared, so a control that altered its value while being filled would show
  // up here, even if no later line looks at that control.
  EXPECT_EQ(dlg->read_form(), dlg->opened()) << "the controls hold what the window opened with";

  EXPECT_EQ(var(w.ui_var), "en");
  EXPECT_EQ(cget(w.ui_menu, "-text"), "English") << "a code outside the thirteen";
  EXPECT_EQ(menu_labels(w.ui_menu).size(), 13u);
  EXPECT_NE(var(w.my_var).find("German"), std::string::npos) << var(w.my_var);
  // One more than the interface menu: thirteen languages after the entry "same as interface",
  // which stands first.
  EXPECT_EQ(menu_labels(w.my_menu).size(), 14u);
  EXPECT_EQ(menu_labels(w.my_menu).front(), "same as interface");
  EXPECT_EQ(var(w.mode_var), "compact");
  EXPECT_EQ(var(w.font_var), "Roboto Condensed");
  EXPECT_EQ(menu_labels(w.font_menu).front(), "Roboto Condensed");
  EXPECT_EQ(dlg->font_size_slider().get(), 11) << "a size that is no number";
  EXPECT_EQ(var(w.checks.at("locked")), "1");
  EXPECT_EQ(cget(w.look_sw.at("panel"), "-bg"), PANEL) << "a colour that is none";
  EXPECT_EQ(cget(w.look_sw.at("feed"), "-bg"), "#112233");
  EXPECT_EQ(dlg->look_scale("panel").get(), 40);
  EXPECT_EQ(dlg->look_scale("feed").get(), 70);
  EXPECT_EQ(dlg->look_scale("sel").get(), 0);
  EXPECT_EQ(slider_text(dlg->look_scale("feed")), "70 %");

  EXPECT_EQ(var(w.trk_var), "claude");
  for (const std::string& e : {w.cloud_code, w.key, w.oa_key}) {
    EXPECT_EQ(tk().call({e, "get"}), "") << "stored keys never fill a field";
    EXPECT_EQ(cget(e, "-show"), "•") << "typed characters are masked";
  }
  // rfind with position 0 can match only at the very start, so it tests for a prefix and lets
  // further text follow. The code QM-ABCDEFGH-IJKLMNOP may show as far as "QM-A" and then as dots,
  // which the search for "BCDEF" confirms.
  const std::string code_note = cget(w.cloud_note, "-text");
  EXPECT_EQ(code_note.rfind(T()("cloud_saved", {{"code", "QM-A••••"}}), 0), 0u) << code_note;
  EXPECT_EQ(code_note.find("BCDEF"), std::string::npos);
  EXPECT_EQ(cget(w.key_note, "-text").rfind(T()("key_saved"), 0), 0u);
  EXPECT_EQ(cget(w.oa_note, "-text").rfind(T()("key_none"), 0), 0u);
  EXPECT_EQ(tk().call({w.cloud_url, "get"}), CLOUD_URL);
  EXPECT_EQ(tk().call({w.oa_model, "get"}), "") << "an empty model stays empty";
  EXPECT_EQ(tk().call({w.oa_url, "get"}), "https://api.openai.com/v1");
  EXPECT_TRUE(dlg->adv_opened());
  EXPECT_EQ(cget(w.adv_lbl, "-text"), T()("adv_open"));
  EXPECT_EQ(manager(w.ollama_block), "") << "the local model server rows stay hidden";
  EXPECT_EQ(tk().call({w.model, "get"}), "gemma4:31b-cloud") << "but still hold the model";

  EXPECT_EQ(var(w.pub_cap_var), "300") << "a stored cap that is no entry";
  EXPECT_EQ(cget(w.cap_spin, "-state"), "readonly");
  // The order matters as well as the entries: the arrows of the spin box walk this list, and "off"
  // lies one step above 600.
  EXPECT_EQ(tk().split_list(cget(w.cap_spin, "-values")), (std::vector<std::string>{"100", "300", "600", "off"}));
  EXPECT_EQ(dlg->ctx_chan_slider().get(), 3) << "taken as it is until moved";
  EXPECT_EQ(slider_text(dlg->ctx_chan_slider()), "3 msgs");
  EXPECT_EQ(dlg->ctx_dm_slider().get(), 15) << "a count that is no number";
  EXPECT_EQ(*dlg->tr_off(), (TrOffList{"c:Trade"}));
  EXPECT_EQ(var(w.checks.at("beep")), "1") << "a boolean that is none";
  EXPECT_EQ(var(w.checks.at("frame")), "1");
  EXPECT_EQ(tk().call({w.mon, "get"}), "0") << "all monitors together";
}

TEST_F(SettingsDialogTest, TheTwoColumnsHoldTheirSectionsInOrder) {
  make_host();
  const auto dlg = open();
  const SettingsWidgets& w = widgets_of(*dlg);
  // winfo y counts from the parent's top edge, so two results can be compared only for widgets
  // with the same parent. A text that is not found fails the check here and gives -1.
  auto y = [&](const std::string& text, const std::string& column) {
    const std::string found = find_text(column, text);
    EXPECT_FALSE(found.empty()) << text;
    return found.empty() ? -1 : tk().call_int({"winfo", "y", found});
  };
  EXPECT_LT(y(T()("sec_lang"), w.left), y(T()("sec_view"), w.left));
  EXPECT_LT(y(T()("sec_view"), w.left), y(T()("sec_look"), w.left));
  EXPECT_EQ(find_text(w.right, T()("sec_look")), "");
  const std::vector<std::string> right = packed_in(w.right);
  // Gives a widget's place in the packing order of the right column. A widget that is not packed
  // there gets the index one past the last.
  auto at = [&](const std::string& widget) { return std::find(right.begin(), right.end(), widget) - right.begin(); };
  EXPECT_LT(at(find_text(w.right, T()("sec_tr"))), at(w.adv_lbl));
  EXPECT_LT(at(w.adv_lbl), at(find_text(w.right, T()("sec_reply"))));
  EXPECT_LT(at(find_text(w.right, T()("sec_reply"))), at(find_text(w.right, T()("sec_window"))));
  // The footer: version at the left, Cancel left of Save.
  EXPECT_FALSE(find_text(dlg->window(), std::string("Quillmot Ruvi ") + VERSION).empty());
  const std::string save = find_text(dlg->window(), "Save"), cancel = find_text(dlg->window(), "Cancel");
  EXPECT_LT(tk().call_int({"winfo", "rootx", cancel}), tk().call_int({"winfo", "rootx", save}));
}

TEST_F(SettingsDialogTest, AdvancedBlockOpensUnderItsToggleAndKeepsWhatWasTyped) {
  make_host(R"({"translator": "ollama"})");
  auto dlg = open();
  const SettingsWidgets& w = widgets_of(*dlg);
  EXPECT_TRUE(dlg->adv_opened());
  EXPECT_EQ(manager(w.ollama_block), "pack") << "shown for the stored local model server";
  // Typed before the block is hidden, so that reading the text back later shows that the toggle
  // only unpacks the entries and does not destroy and rebuild them.
  test::type_into(tk(), w.cloud_url, "https://mine.example");
  press(w.adv_lbl);
  EXPECT_FALSE(dlg->adv_opened());
  EXPECT_EQ(manager(w.adv), "");
  EXPECT_EQ(cget(w.adv_lbl, "-text"), T()("adv_closed"));
  press(w.adv_lbl);
  const std::vector<std::string> right = packed_in(w.right);
  const auto lbl = std::find(right.begin(), right.end(), w.adv_lbl);
  // Both assertions have to hold before the entry after the toggle is read: the toggle must be in
  // the list and must not be its last element.
  ASSERT_NE(lbl, right.end());
  ASSERT_NE(lbl + 1, right.end());
  EXPECT_EQ(*(lbl + 1), w.adv) << "directly under its toggle, above the rows packed later";
  EXPECT_EQ(tk().call({w.cloud_url, "get"}), "https://mine.example");
  tk().call({find_widget_value(dlg->window(), "cloud"), "invoke"});
  EXPECT_TRUE(dlg->adv_opened()) << "choosing a back-end leaves the block as it is";
  // The window is closed and its object released while its host still exists, because the loop
  // below replaces the host through make_host.
  dlg->close();
  dlg.reset();

  struct Case {
    const char* name;
    const char* edits;
    // The host's own switch, apart from the stored show_ollama. In the case "the switch" it packs
    // the ollama rows while the block stays closed, so opened and ollama_rows need separate
    // columns.
    bool ollama_switch;
    bool opened, ollama_rows;
    const char* chosen;
  };
  // With openai or claude stored the block starts open, with none or cloud it starts closed. The
  // ollama rows follow the switch or show_ollama and not the chosen back-end.
  const std::vector<Case> cases{
      {"none", R"({"translator": "none"})", false, false, false, "none"},
      {"cloud", R"({"translator": "cloud"})", false, false, false, "cloud"},
      {"openai", R"({"translator": "openai"})", false, true, false, "openai"},
      {"the switch", R"({"translator": "none"})", true, false, true, "none"},
      {"show_ollama", R"({"translator": "claude", "show_ollama": true})", false, true, true, "claude"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_host(c.edits);
    host->ollama = c.ollama_switch;
    dlg = open();
    EXPECT_EQ(dlg->adv_opened(), c.opened);
    EXPECT_EQ(manager(widgets_of(*dlg).ollama_block) == "pack", c.ollama_rows);
    EXPECT_EQ(var(widgets_of(*dlg).trk_var), c.chosen);
    dlg->close();
    dlg.reset();
  }
}

TEST_F(SettingsDialogTest, DemoModeShowsTheBackEndTheFileHolds) {
  // The settings in memory say "demo", yet the chosen radio button comes from the host's
  // file_translator. Changing that between two windows on one host shows that it is read anew at
  // each opening.
  make_host(R"({"translator": "demo"})");
  host->file_translator = "none";
  auto dlg = open();
  EXPECT_EQ(var(widgets_of(*dlg).trk_var), "none");
  dlg->close();
  host->file_translator = "cloud";
  dlg = open();
  EXPECT_EQ(var(widgets_of(*dlg).trk_var), "cloud");
}

// ---- the look preview ----

TEST_F(SettingsDialogTest, LookRowsPreviewAtOnceAndCancelTakesThePreviewBack) {
  make_host();
  // These are copies taken before the window opens, so they keep the starting look even if a
  // preview changes the host's record.
  const Json look = host->s["look"], sel = host->s["sel"];
  auto dlg = open();
  dlg->look_scale("feed").set(25);
  // A preview carries the complete look and selection, not just the row that moved: feed has the
  // new opacity 25 while panel and sel arrive unchanged.
  ASSERT_EQ(host->previews.size(), 1u);
  EXPECT_EQ(host->previews[0].first["feed"]["op"], 25);
  EXPECT_EQ(host->previews[0].first["panel"], look["panel"]);
  EXPECT_EQ(host->previews[0].second, sel);

  // The answer has to be in place before the press, since the press is what opens the chooser. The
  // swatch keeps the spelling that came back, while the preview gets it in lower case.
  test::answer_color_chooser(tk(), "#A1B2C3");
  press(widgets_of(*dlg).look_sw.at("sel"));
  ASSERT_EQ(host->previews.size(), 2u);
  EXPECT_EQ(host->previews[1].second["color"], "#a1b2c3") << "stored in lower case";
  EXPECT_EQ(cget(widgets_of(*dlg).look_sw.at("sel"), "-bg"), "#A1B2C3");
  test::answer_color_chooser(tk(), std::nullopt);
  press(widgets_of(*dlg).look_sw.at("panel"));
  EXPECT_EQ(host->previews.size(), 2u) << "a cancelled chooser changes nothing";

  // One press puts back the colours of all three rows, but the host must see a single preview and
  // not one per row. The feed opacity of 25 set above has to come through, which shows that only
  // colours are reset.
  press(widgets_of(*dlg).look_reset);
  ASSERT_EQ(host->previews.size(), 3u) << "reset previews once";
  EXPECT_EQ(host->previews[2].first["panel"]["color"], PANEL);
  EXPECT_EQ(host->previews[2].first["feed"], (Json{{"color", BG}, {"op", 25}})) << "opacities stay";
  EXPECT_EQ(host->previews[2].second, (Json{{"color", SEL}, {"op", 100}}));
  EXPECT_EQ(dlg->look_scale("feed").get(), 25);
  EXPECT_FALSE(host->saved()) << "nothing was written";

  // Cancel asks the host to restore once, and the record must then equal the copies taken at the
  // start. No update is handed over on this path.
  press(find_text(dlg->window(), "Cancel"));
  EXPECT_EQ(host->restores, 1);
  EXPECT_EQ(host->s["look"], look);
  EXPECT_EQ(host->s["sel"], sel);
  EXPECT_EQ(host->dialogs().size(), 0u);
  EXPECT_TRUE(host->updates.empty());

  dlg = open();
  dlg->look_scale("panel").set(10);
  const std::string top = dlg->window();
  // The inner call asks Tk for the script registered for the close box and the outer call runs it,
  // so the handler is tested without a window manager having to send the message. The restore
  // count below is 2 because it adds to the earlier Cancel.
  tk().call({tk().call({"wm", "protocol", top, "WM_DELETE_WINDOW"})});  // the window manager's close box
  EXPECT_FALSE(exists(top));
  EXPECT_EQ(host->restores, 2);
  EXPECT_EQ(host->s["look"], look);
}

TEST_F(SettingsDialogTest, AFailingPreviewIsLoggedAndTheWindowGoesOn) {
  make_host();
  auto dlg = open();
  host->s = Json::array();  // the host's record is broken: previews throw
  dlg->look_scale("panel").set(10);
  // A proper record is put back before the checks, so that whatever reads the settings later in
  // the test does not throw as well. Only the one failed preview may be in the log.
  host->s = DEFAULTS();
  ASSERT_EQ(host->logged.size(), 1u);
  EXPECT_NE(host->logged[0].find("_preview"), std::string::npos) << host->logged[0];
  EXPECT_EQ(dlg->working_look()["panel"]["op"], 10) << "the working copy keeps the change";
  EXPECT_FALSE(dlg->closed());
}

// ---- the rules' rows ----

TEST_F(SettingsDialogTest, ContextSlidersSnapAndStopAtTheirTops) {
  make_host();
  const auto dlg = open();
  // Between 0 and 5 the slider has no stops: 1 and 2 go to 0, 3 and 4 go to 5. From there single
  // values such as 12 are kept, and 99 ends at the top, 30. The slider for direct messages has its
  // top at 50.
  const std::vector<std::pair<int, int>> moves{{1, 0}, {2, 0}, {3, 5}, {4, 5}, {12, 12}, {99, 30}};
  for (const auto& [to, shown] : moves) {
    dlg->ctx_chan_slider().set(to);
    EXPECT_EQ(dlg->ctx_chan_slider().get(), shown) << to;
  }
  EXPECT_EQ(slider_text(dlg->ctx_chan_slider()), "30 msgs");
  dlg->ctx_dm_slider().set(99);
  EXPECT_EQ(dlg->ctx_dm_slider().get(), 50);
  // 2 snaps to 0 here too, and a count of 0 reads "off" instead of a number of messages.
  dlg->ctx_dm_slider().set(2);
  EXPECT_EQ(slider_text(dlg->ctx_dm_slider()), "off");
}

TEST_F(SettingsDialogTest, CapSpinBoxStepsThroughItsEntries) {
  make_host(R"({"pub_cap": 600})");
  const auto dlg = open();
  const SettingsWidgets& w = widgets_of(*dlg);
  EXPECT_EQ(var(w.pub_cap_var), "600");
  // Starting from 600, one step up reaches "off", the last entry. The two steps down then go
  // through 600 to 300.
  tk().call({w.cap_spin, "invoke", "buttonup"});
  EXPECT_EQ(var(w.pub_cap_var), "off");
  tk().call({w.cap_spin, "invoke", "buttondown"});
  tk().call({w.cap_spin, "invoke", "buttondown"});
  EXPECT_EQ(var(w.pub_cap_var), "300");
}

TEST_F(SettingsDialogTest, ChannelsDialogEditsOnlyTheWorkingListUntilSave) {
  // Trade is already off, and the number stored with a channel is the one in front of its label,
  // hence "1. General" below.
  make_host(R"({"tr_off": ["c:Trade"], "known_channels": {"Trade": 2, "General": 1}})");
  auto dlg = open();
  press(widgets_of(*dlg).channels_btn);
  const auto channels = host->dialogs().of_kind<TrChannelsDialog>();
  ASSERT_EQ(channels.size(), 1u);
  const auto ch = channels[0].lock();
  tk().call({find_text(ch->window(), "1. General"), "invoke"});
  // Saving the channels window changes the list that the settings window works on, and General is
  // sorted in before Trade. The host's settings keep the old list until the outer Save hands the
  // new one over.
  ch->save();
  EXPECT_EQ(*dlg->tr_off(), (TrOffList{"c:General", "c:Trade"}));
  EXPECT_EQ(host->s["tr_off"], J(R"(["c:Trade"])")) << "the settings wait for Save";
  press(find_text(dlg->window(), "Save"));
  ASSERT_EQ(host->updates.size(), 1u);
  EXPECT_EQ(host->updates[0]["tr_off"], J(R"(["c:General", "c:Trade"])"));
}

// ---- Save ----

TEST_F(SettingsDialogTest, SaveHandsOverWhatTheRowsHoldAndCloses) {
  make_host(R"({"openai_key_enc": "", "claude_key_enc": "dpapi:kept"})");
  auto dlg = open();
  const SettingsWidgets& w = widgets_of(*dlg);
  pick(w.ui_menu, "Deutsch");
  EXPECT_EQ(var(w.ui_var), "de");
  EXPECT_EQ(cget(w.ui_menu, "-text"), "Deutsch");
  EXPECT_EQ(find_text(dlg->window(), "Language").empty(), false) << "the window keeps its texts before Save";
  const std::vector<std::string> my = menu_labels(w.my_menu);
  // Index 0 is "same as interface", so index 2 is a real language. The check after Save looks up
  // the same index in my_options, which relies on the menu and that list having the same order.
  pick(w.my_menu, my[2]);
  tk().call({find_widget_value(dlg->window(), "compact"), "invoke"});
  dlg->font_size_slider().set(14);
  tk().call({test::find_widget(tk(), dlg->window(), "-variable", w.checks.at("locked")), "invoke"});
  tk().call({find_widget_value(dlg->window(), "openai"), "invoke"});
  // The typed values are untidy on purpose. Save trims the spaces around the key, the address and
  // the monitor, puts the code in upper case, drops both slashes at the end of the cloud address
  // and fills the empty model with its default.
  test::type_into(tk(), w.oa_key, "  sk-Test-Key-123 ");
  test::type_into(tk(), w.oa_url, " http://127.0.0.1:9/v1 ");
  test::type_into(tk(), w.oa_model, "");
  test::type_into(tk(), w.cloud_code, "qm-code-xyz");
  test::type_into(tk(), w.cloud_url, "https://relay.example//");
  tk().call({w.cap_spin, "invoke", "buttonup"});
  test::type_into(tk(), w.mon, " 3 ");
  // Each invoke flips a check box, so the values expected below are the opposites of the defaults:
  // suggest and exclude_capture go on, always_group goes off.
  for (const std::string& v : {w.checks.at("suggest"), w.checks.at("always_group"), w.checks.at("exclude_capture")})
    tk().call({test::find_widget(tk(), dlg->window(), "-variable", v), "invoke"});
  press(find_text(dlg->window(), "Save"));

  ASSERT_EQ(host->updates.size(), 1u);
  const Json& u = host->updates[0];
  // A guard on the whole update: a key that Save gains or loses changes this number, even when no
  // line below checks that key.
  EXPECT_EQ(u.size(), 36u);
  EXPECT_EQ(u["ui_lang"], "de");
  EXPECT_EQ(u["my_lang"], dlg->opened().my_options[2].first.value());
  EXPECT_EQ(u["mode"], "compact");
  EXPECT_EQ(u["font_size"], 14);
  EXPECT_EQ(u["locked"], true);
  EXPECT_EQ(u["translator"], "openai");
  EXPECT_EQ(unprotect(host->platform, u["openai_key_enc"].get<std::string>()), "sk-Test-Key-123");
  EXPECT_EQ(unprotect(host->platform, u["cloud_code_enc"].get<std::string>()), "QM-CODE-XYZ");
  // The Claude key field was left empty, and an empty field means that the stored key is kept, not
  // that it is cleared.
  EXPECT_EQ(u["claude_key_enc"], "dpapi:kept");
  EXPECT_EQ(u["openai_url"], "http://127.0.0.1:9/v1");
  EXPECT_EQ(u["openai_model"], "gpt-6-luna");
  EXPECT_EQ(u["cloud_url"], "https://relay.example");
  EXPECT_EQ(u["pub_cap"], 600);
  EXPECT_EQ(u["monitor"], 3);
  EXPECT_EQ(u["suggest"], true);
  EXPECT_EQ(u["always_group"], false);
  EXPECT_EQ(u["exclude_capture"], true);
  EXPECT_TRUE(dlg->saved());
  EXPECT_TRUE(dlg->closed());
  EXPECT_EQ(host->restores, 0) << "a saved window does not take its look back";
  // The file must hold the secrets in protected form only. The code is searched for both as typed
  // and in the upper case that Save gives it.
  const std::string file = test::read_file(host->settings_path());
  for (const char* clear : {"sk-Test-Key-123", "QM-CODE-XYZ", "qm-code-xyz"})
    EXPECT_EQ(file.find(clear), std::string::npos) << clear;
}

// A NUL reaches a field only by a paste (a chat line copied in the program can hold one).
TEST_F(SettingsDialogTest, ANulInATextFieldIsDroppedAtSaveAndEveryOtherFieldKeepsItsValue) {
  // The length is given because a string built from the bare literal would end at the NUL: two
  // letters, the NUL, two letters and the four bytes of one emoji make 9. The emoji shows that
  // dropping the NUL leaves the characters after it whole.
  const std::string typed("ab\0cd\xF0\x9F\x98\x80", 9), kept = "abcd\xF0\x9F\x98\x80";
  const std::vector<std::string> keys = {"cloud_code_enc", "cloud_url", "ollama_model", "claude_key_enc",
                                         "claude_model", "openai_key_enc", "openai_model", "openai_url", "monitor"};
  // Each case names its entry through a pointer to member, so one loop can type into nine
  // different fields. The monitor case has its own text, since that value has to end as the number
  // 3.
  const struct {
    std::string SettingsWidgets::*field;
    const char* key;
    std::string typed;
    Json expected;  // for a key or code: what it protects
  } cases[] = {
      {&SettingsWidgets::cloud_code, "cloud_code_enc", typed, "ABCD\xF0\x9F\x98\x80"},
      {&SettingsWidgets::cloud_url, "cloud_url", typed, kept},
      {&SettingsWidgets::model, "ollama_model", typed, kept},
      {&SettingsWidgets::key, "claude_key_enc", typed, kept},
      {&SettingsWidgets::cmodel, "claude_model", typed, kept},
      {&SettingsWidgets::oa_key, "openai_key_enc", typed, kept},
      {&SettingsWidgets::oa_model, "openai_model", typed, kept},
      {&SettingsWidgets::oa_url, "openai_url", typed, kept},
      {&SettingsWidgets::mon, "monitor", std::string("3\0", 2), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    make_host(R"({"translator": "openai", "show_ollama": true, "cloud_url": "https://relay.example",
                  "ollama_model": "o-model", "claude_model": "c-model", "openai_model": "m-model",
                  "openai_url": "http://127.0.0.1:9/v1", "monitor": 2})");
    // Each secret gets a different text, so one that was saved under the wrong key would be
    // noticed.
    for (const char* k : {"cloud_code_enc", "claude_key_enc", "openai_key_enc"})
      host->s[k] = protect(host->platform, std::string("stored ") + k);
    const Settings before = host->s;
    auto dlg = open();
    test::type_into(tk(), widgets_of(*dlg).*c.field, c.typed);
    press(find_text(dlg->window(), "Save"));
    const std::optional<Json> file = host->saved();
    ASSERT_TRUE(file);
    // Protected values are opened before they are compared, because the table lists the clear
    // text. Plain settings are compared as stored.
    auto value = [&](const Json& s, const std::string& k) -> Json {
      return k.ends_with("_enc") ? Json(unprotect(host->platform, s[k].get<std::string>())) : s[k];
    };
    for (const std::string& k : keys)
      EXPECT_EQ(value(*file, k), k == c.key ? c.expected : value(before, k)) << k;
    // A NUL inside a JSON string is written as this escape, so the text of the file is searched
    // for the six characters and not for a zero byte.
    EXPECT_EQ(test::read_file(host->settings_path()).find("\\u0000"), std::string::npos);
  }
}

TEST_F(SettingsDialogTest, AStoredMonitorZeroSurvivesASaveThatDidNotTouchIt) {
  // Zero is a valid choice here and must not be taken for a missing value, which would turn into
  // monitor 1 as a value of the wrong type does.
  make_host(R"({"monitor": 0})");
  auto dlg = open();
  press(find_text(dlg->window(), "Save"));
  ASSERT_EQ(host->updates.size(), 1u);
  EXPECT_EQ(host->updates[0]["monitor"], 0);
}

TEST_F(SettingsDialogTest, HandEditedValuesOfTheWrongTypeNeverStopSave) {
  // A value of the wrong type is replaced and not converted: "yes" does not switch suggest on, and
  // the text "c:Trade" gives an empty list instead of a list with one channel. The language 9
  // becomes null, the value behind "same as interface".
  make_host(R"({"font_size": "big", "monitor": "two", "pub_cap": {"a": 1}, "ctx_chan": "x", "look": 5,
                "mode": 3, "tr_off": "c:Trade", "suggest": "yes", "my_lang": 9})");
  auto dlg = open();
  press(find_text(dlg->window(), "Save"));
  ASSERT_EQ(host->updates.size(), 1u);
  const Json& u = host->updates[0];
  EXPECT_EQ(u["font_size"], 11);
  EXPECT_EQ(u["monitor"], 1);
  EXPECT_EQ(u["pub_cap"], 300);
  EXPECT_EQ(u["ctx_chan"], 5);
  EXPECT_EQ(u["look"], DEFAULTS()["look"]);
  EXPECT_EQ(u["mode"], "full");
  EXPECT_EQ(u["tr_off"], Json::array());
  EXPECT_EQ(u["suggest"], false);
  EXPECT_EQ(u["my_lang"], nullptr);
  EXPECT_TRUE(dlg->closed());
}

TEST_F(SettingsDialogTest, AKeyThatCannotBeProtectedKeepsTheStoredOneAndTheWindowOpen) {
  make_host(R"({"openai_key_enc": "dpapi:stored-before"})");
  host->platform.protect_fails = true;
  auto dlg = open();
  test::type_into(tk(), widgets_of(*dlg).oa_key, "sk-new");
  press(find_text(dlg->window(), "Save"));
  // The key is protected before anything is handed to the host, so a failure at that point leaves
  // the settings, the file and the stored key as they were.
  EXPECT_TRUE(host->updates.empty()) << "nothing applied";
  EXPECT_FALSE(host->saved());
  EXPECT_EQ(host->s["openai_key_enc"], "dpapi:stored-before");
  EXPECT_FALSE(dlg->closed());
  EXPECT_FALSE(dlg->saved());
  EXPECT_EQ(dlg->message(), T()("key_protect_failed"));
  EXPECT_EQ(manager(widgets_of(*dlg).message), "pack") << "shown in the window";
  host->platform.protect_fails = false;
  // Nothing is typed again before this press: the entry still holds the new key after the failed
  // attempt, so the second Save can protect it.
  press(find_text(dlg->window(), "Save"));
  ASSERT_EQ(host->updates.size(), 1u) << "a second try goes through";
  EXPECT_EQ(unprotect(host->platform, host->updates[0]["openai_key_enc"].get<std::string>()), "sk-new");
}

TEST_F(SettingsDialogTest, AFailureWhileApplyingIsShownInTheWindowAndLogged) {
  make_host();
  host->apply_error = "the disk is full";
  auto dlg = open();
  press(find_text(dlg->window(), "Save"));
  // Unlike a key that cannot be protected, this failure comes after the handover, so one update is
  // recorded although the dialog does not count as saved.
  EXPECT_EQ(host->updates.size(), 1u);
  EXPECT_FALSE(dlg->closed());
  EXPECT_FALSE(dlg->saved());
  EXPECT_EQ(dlg->message(), T()("apply_failed", {{"e", "the disk is full"}}));
  ASSERT_EQ(host->logged.size(), 1u);
  EXPECT_NE(host->logged[0].find("the disk is full"), std::string::npos);
  press(find_text(dlg->window(), "Cancel"));
  EXPECT_TRUE(dlg->closed());
  EXPECT_EQ(host->restores, 1) << "not saved: Cancel takes the preview back";
}

TEST_F(SettingsDialogTest, SaveRunsToItsEndWhenApplyingDestroysTheWindow) {
  make_host();
  // The fixture's open() is not used because it returns a shared pointer, which would keep the
  // dialog alive and make the check for expiry below meaningless. Each lock() further down lasts
  // for one statement only.
  std::weak_ptr<SettingsDialog> dlg = SettingsDialog::open(*host);
  tk().update();
  const std::string top = dlg.lock()->window();
  const std::string save = find_text(top, "Save");
  // As a rebuild of the main window does: every dialog goes, the saving one too.
  host->on_apply = [this] { host->dialogs().close_all(); };
  press(save);
  EXPECT_FALSE(exists(top));
  EXPECT_TRUE(dlg.expired()) << "the dialog is gone with its window once Save has ended";
  EXPECT_EQ(host->updates.size(), 1u);
  EXPECT_TRUE(host->logged.empty());
  EXPECT_EQ(host->dialogs().size(), 0u);

  // A step after the rebuild fails: logged, and nothing touches the window that is gone.
  dlg = SettingsDialog::open(*host);
  tk().update();
  host->apply_error = "a step after the rebuild";
  press(find_text(dlg.lock()->window(), "Save"));
  EXPECT_TRUE(dlg.expired());
  // With the window gone there is no message line to write to, so the log is the only place where
  // the failure can be told.
  ASSERT_EQ(host->logged.size(), 1u);
  EXPECT_NE(host->logged[0].find("a step after the rebuild"), std::string::npos);
}

TEST_F(SettingsDialogTest, ASecondPressWhileSavingIsIgnored) {
  make_host();
  auto dlg = open();
  // The nested save() runs while the outer one is still applying. It has to return at once:
  // otherwise it would apply again, call this function again and never come to an end.
  host->on_apply = [&] { dlg->save(); };  // an event round inside applying delivers another press
  dlg->save();
  EXPECT_EQ(host->updates.size(), 1u);
}

// ---- a window taller than the screen ----

constexpr char kEveryBackEnd[] = R"({"translator": "openai", "show_ollama": true})";
// With no back-end chosen the advanced block starts closed, which keeps the columns short enough
// to fit. The tests use it as the counterpart that does not scroll.
constexpr char kBlockClosed[] = R"({"translator": "none"})";

TEST_F(SettingsDialogTest, ColumnsTooTallForTheScreenScrollAndSaveStaysOnTheScreen) {
  const struct {
    const char* ui;
    const char* edits;
    bool scrolls;
  } cases[] = {
      {"de", kEveryBackEnd, true},
      {"en", kEveryBackEnd, true},  // as tall as a 1080-pixel screen: its footer would touch the edge
      {"de", kBlockClosed, false},
      {"en", kBlockClosed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ui) + " " + c.edits);
    auto dlg = open_in(c.ui, c.edits);
    const SettingsWidgets& w = widgets_of(*dlg);
    const std::string top = dlg->window(), save = find_text(top, T()("save"));
    ASSERT_FALSE(save.empty());
    EXPECT_EQ(dlg->area_scrolls(), c.scrolls);
    EXPECT_EQ(manager(w.area_bar), c.scrolls ? "pack" : "");
    // Ties scrolling to one rule: the window scrolls when its full height is more than the screen
    // height less the margin. A window of exactly that height still fits.
    EXPECT_EQ(natural_height(*dlg) > screen_height() - kDialogScreenMargin, c.scrolls);
    EXPECT_LE(winfo("height", top), screen_height() - kDialogScreenMargin);
    EXPECT_GE(winfo("rooty", top), 0);
    EXPECT_LE(bottom(save), screen_height()) << "Save is on the screen";
    EXPECT_LE(bottom(w.area), winfo("rooty", save)) << "and under the area";
    EXPECT_EQ(view_top(*dlg), 0.0);
    if (c.scrolls) {
      EXPECT_LT(winfo("height", w.area), winfo("reqheight", w.columns));
      EXPECT_LT(winfo("height", top), natural_height(*dlg));
    } else {
      EXPECT_EQ(winfo("height", top), natural_height(*dlg)) << "the window as it always was";
      EXPECT_EQ(winfo("height", w.area), winfo("reqheight", w.columns));
      EXPECT_EQ(winfo("rooty", w.columns), winfo("rooty", top));
      EXPECT_EQ(tk().call({w.area, "yview"}), "0.0 1.0");
    }

    // A real click where the player sees Save.
    const std::string click = "xdotool mousemove " + std::to_string(winfo("rootx", save) + winfo("width", save) / 2) +
                              " " + std::to_string(winfo("rooty", save) + winfo("height", save) / 2) + " click 1";
    // The click goes through the X server and lands on whatever lies at that point, so a Save
    // button that was covered or off the screen would not get it. A result of 0 says only that the
    // command ran, so the next line waits for the update.
    ASSERT_EQ(std::system(click.c_str()), 0);
    ASSERT_TRUE(test::run_events_until(tk(), [&] { return !host->updates.empty(); }));
    EXPECT_TRUE(dlg->saved());
    EXPECT_TRUE(dlg->closed());
    const std::optional<Json> file = host->saved();
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)["ui_lang"], c.ui);
    dlg.reset();
  }
}

TEST_F(SettingsDialogTest, WheelAndBarMoveTheAreaAndAFocusedRowComesIntoView) {
  auto dlg = open_in("de", kEveryBackEnd);
  const SettingsWidgets& w = widgets_of(*dlg);
  ASSERT_TRUE(dlg->area_scrolls());
  const std::string label = find_text(w.left, T()("sec_lang")), save = find_text(dlg->window(), T()("save"));
  const std::string slider = dlg->font_size_slider().path();
  // Sends one notch in either of the two forms Tk can get it: as a press and release of button 4
  // (up) or 5 (down), or as a MouseWheel event, where a negative delta means down.
  auto wheel = [&](const std::string& widget, bool down, bool mouse_wheel) {
    if (mouse_wheel) {
      tk().call({"event", "generate", widget, "<MouseWheel>", "-delta", down ? -120 : 120});
    } else {
      const char* b = down ? "5" : "4";
      tk().call({"event", "generate", widget, std::string("<ButtonPress-") + b + ">", "-x", 2, "-y", 2});
      tk().call({"event", "generate", widget, std::string("<ButtonRelease-") + b + ">", "-x", 2, "-y", 2});
    }
    tk().update();
  };
  const struct {
    const char* name;
    std::string widget;
    bool mouse_wheel, moves;
  } cases[] = {
      {"buttons 4 and 5 over a row", label, false, true},
      {"the wheel event over a row", label, true, true},
      {"over the area between rows", w.area, false, true},
      {"over the footer", save, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    wheel(c.widget, true, c.mouse_wheel);
    const double down = view_top(*dlg);
    EXPECT_EQ(down > 0.0, c.moves) << down;
    // The bar and the area have to agree after a scroll that did not start at the bar, which shows
    // that the area reports its position back to it.
    EXPECT_EQ(tk().call({w.area_bar, "get"}), tk().call({w.area, "yview"})) << "the bar shows where the area is";
    wheel(c.widget, false, c.mouse_wheel);
    EXPECT_EQ(view_top(*dlg), 0.0) << "and back";
  }
  // The value is read and not written as a number, since the test is only about the slider staying
  // where it was.
  const int size = dlg->font_size_slider().get();
  for (const bool mouse_wheel : {false, true}) {
    wheel(slider, true, mouse_wheel);
    EXPECT_EQ(dlg->font_size_slider().get(), size) << "a slider leaves the wheel to the area that scrolls";
    EXPECT_GT(view_top(*dlg), 0.0);
    wheel(slider, false, mouse_wheel);
    EXPECT_EQ(view_top(*dlg), 0.0);
  }

  // Dragging the bar's slider down, as the mouse does.
  const std::vector<std::string> at = tk().call_list({w.area_bar, "get"});
  const long long x = winfo("width", w.area_bar) / 2;
  // The bar reports where its slider begins as a fraction of the height. At the top that is 0, so
  // the press lands 20 pixels down and the drag ends at 220.
  const auto y = static_cast<long long>(std::stod(at[0]) * winfo("height", w.area_bar)) + 20;
  tk().call({"event", "generate", w.area_bar, "<ButtonPress-1>", "-x", x, "-y", y});
  tk().call({"event", "generate", w.area_bar, "<B1-Motion>", "-x", x, "-y", y + 200});
  tk().call({"event", "generate", w.area_bar, "<ButtonRelease-1>", "-x", x, "-y", y + 200});
  tk().update();
  EXPECT_GT(view_top(*dlg), 0.0);
  // The view goes back to the top, so that the movement checked next can only come from the focus.
  tk().call({w.area, "yview", "moveto", 0});

  // Keyboard focus on the last row, then back on the first.
  tk().call({"focus", "-force", w.mon});
  tk().update();
  EXPECT_GT(view_top(*dlg), 0.0);
  EXPECT_GE(winfo("rooty", w.mon), winfo("rooty", w.area));
  EXPECT_LE(bottom(w.mon), bottom(w.area)) << "the focused row is in view";
  tk().call({"focus", "-force", w.ui_menu});
  tk().update();
  EXPECT_EQ(view_top(*dlg), 0.0);
}

// The wheel as the X server sends it (buttons 4 and 5), over the panel's opacity slider.
TEST_F(SettingsDialogTest, TheWheelOverASliderScrollsAWindowThatScrollsAndMovesTheSliderOnlyInOneThatDoesNot) {
  constexpr int kNotches = 5;
  // A round trip to the server brings every event it sent before into Tk's queue.
  auto settle = [&] {
    tk().call({"winfo", "pointerxy", "."});
    tk().update();
  };
  for (const bool scrolls : {true, false}) {
    SCOPED_TRACE(scrolls ? "the area scrolls" : "the area does not scroll");
    auto dlg = open_in("de", scrolls ? kEveryBackEnd : kBlockClosed);
    const SettingsWidgets& w = widgets_of(*dlg);
    ASSERT_EQ(dlg->area_scrolls(), scrolls);
    Slider& panel = dlg->look_scale("panel");
    // The opacity starts at its top, so each notch down has room to lower it and the result can be
    // worked out from the number of notches.
    ASSERT_EQ(panel.get(), 100);
    // All six sliders are watched and not just the one under the pointer: as the area moves,
    // others pass below the resting pointer and could take a notch.
    std::vector<Slider*> sliders = {&dlg->font_size_slider(), &dlg->ctx_chan_slider(), &dlg->ctx_dm_slider()};
    for (const char* r : {"panel", "feed", "sel"}) sliders.push_back(&dlg->look_scale(r));
    auto values = [&] {
      std::vector<int> v;
      for (Slider* s : sliders) v.push_back(s->get());
      return v;
    };
    const std::vector<int> before = values();
    const std::string& s = panel.path();
    const std::string wheel = "xdotool mousemove " + std::to_string(winfo("rootx", s) + winfo("width", s) / 2) + " " +
                              std::to_string(winfo("rooty", s) + winfo("height", s) / 2) + " click --repeat " +
                              std::to_string(kNotches) + " --delay 20 5";
    ASSERT_EQ(std::system(wheel.c_str()), 0) << wheel;
    if (scrolls) {
      // Three steps of the area a notch, or to the area's end.
      const long long room = winfo("reqheight", w.columns) - winfo("height", w.area);
      // Five notches of three steps at 20 pixels make 300 pixels. If fewer are hidden below the
      // area, it stops at its end and that smaller number is expected.
      const long long expected = std::min<long long>(kNotches * 3 * 20, room);
      auto top = [&] { return std::stod(tk().call({w.area, "canvasy", 0})); };
      ASSERT_TRUE(test::run_events_until(tk(), [&] { return top() >= static_cast<double>(expected); }))
          << "the area scrolled " << kNotches << " notches: " << top() << " of " << expected;
      // The wait above ends once the area has gone far enough. Events that are still on their way
      // are taken in first, since one of them could yet move a slider.
      settle();
      EXPECT_EQ(values(), before) << "the opacity stays, and so does every slider scrolled past";
      EXPECT_TRUE(host->previews.empty()) << "and nothing was previewed";
    } else {
      // One notch lowers the opacity by one, so five take it from 100 to 95, each with a preview
      // of its own.
      ASSERT_TRUE(test::run_events_until(tk(), [&] { return panel.get() == 100 - kNotches; }))
          << "the slider took " << kNotches << " notches: " << panel.get();
      settle();
      EXPECT_EQ(panel.get(), 100 - kNotches);
      ASSERT_EQ(host->previews.size(), static_cast<std::size_t>(kNotches)) << "a live preview for each";
      EXPECT_EQ(host->previews.back().first["panel"]["op"], 100 - kNotches);
      EXPECT_EQ(view_top(*dlg), 0.0);
    }
    dlg->close();
  }
}

TEST_F(SettingsDialogTest, TheAdvancedBlockAndTheMessageRefitTheWindowWithoutMovingItDown) {
  auto dlg = open_in("de", kBlockClosed);
  const SettingsWidgets& w = widgets_of(*dlg);
  const std::string top = dlg->window(), save = find_text(top, T()("save"));
  ASSERT_FALSE(dlg->area_scrolls());
  // The position and height with the block closed are the reference for both later steps: the open
  // block may lift the window, and closing it has to bring the height back but not the position.
  const long long x = winfo("rootx", top), y = winfo("rooty", top), closed_height = winfo("height", top);
  // The window needs some space above it, or the lift checked below could not happen.
  EXPECT_GT(y, 0);

  press(w.adv_lbl);
  // The window is refitted while Tk handles its events and not necessarily within the press, so
  // the test runs events until the state is reached.
  ASSERT_TRUE(test::run_events_until(tk(), [&] { return dlg->area_scrolls(); })) << "the block made it too tall";
  EXPECT_EQ(manager(w.area_bar), "pack");
  EXPECT_LE(winfo("height", top), screen_height() - kDialogScreenMargin);
  EXPECT_LE(bottom(save), screen_height());
  EXPECT_LT(winfo("rooty", top), y) << "lifted just enough";
  EXPECT_GE(winfo("rooty", top), 0);
  const long long lifted = winfo("rooty", top);

  press(w.adv_lbl);
  ASSERT_TRUE(test::run_events_until(tk(), [&] { return !dlg->area_scrolls(); }));
  EXPECT_EQ(manager(w.area_bar), "");
  EXPECT_TRUE(test::run_events_until(tk(), [&] { return winfo("height", top) == closed_height; }));
  EXPECT_EQ(winfo("rooty", top), lifted) << "a window that shrinks stays where it is";
  EXPECT_EQ(winfo("rootx", top), x);
  dlg->close();

  // The message line under the area takes its room from the area.
  dlg = open_in("de", kEveryBackEnd);
  // A key that cannot be protected is a way to get a message while the window stays open. This
  // window already has its greatest height, so the new line can only take room from the area.
  host->platform.protect_fails = true;
  test::type_into(tk(), widgets_of(*dlg).oa_key, "sk-new");
  const long long area = winfo("height", widgets_of(*dlg).area);
  press(find_text(dlg->window(), T()("save")));
  ASSERT_EQ(dlg->message(), T()("key_protect_failed"));
  ASSERT_TRUE(test::run_events_until(tk(), [&] { return winfo("height", widgets_of(*dlg).area) < area; }));
  EXPECT_LE(winfo("height", dlg->window()), screen_height() - kDialogScreenMargin);
  EXPECT_LE(bottom(find_text(dlg->window(), T()("save"))), screen_height());
  EXPECT_LE(bottom(widgets_of(*dlg).message), winfo("rooty", find_text(dlg->window(), T()("save"))));
}

// The labels that stand in a column of one width (font rows, look rows, context rows) are cut when
// their text is wider than the column.
TEST_F(SettingsDialogTest, EveryLabelOfAColumnShowsItsWholeTextInEveryLanguageAndFont) {
  for (const char* family : {"Roboto Condensed", "DejaVu Sans"}) {
    for (const auto& [code, native] : UI_LANGS) {
      SCOPED_TRACE(std::string(family) + ", " + std::string(code));
      make_host("{}", std::string(code));
      // The font family has to be set before the window opens, as the labels are measured with the
      // font they were built with.
      host->family = family;
      host->s["ui_lang"] = std::string(code);
      auto dlg = open();
      // Walks through the whole widget tree with a list of widgets still to visit, so labels
      // inside nested frames are found as well.
      std::vector<std::string> labels, todo{dlg->window()};
      while (!todo.empty()) {
        const std::string w = todo.back();
        todo.pop_back();
        for (const std::string& c : tk().call_list({"winfo", "children", w})) todo.push_back(c);
        // A label of width 0 takes the size of its text and cannot cut it. Only labels with a
        // fixed width are collected.
        if (tk().call({"winfo", "class", w}) == "Label" && cget(w, "-width") != "0") labels.push_back(w);
      }
      EXPECT_EQ(labels.size(), 7u) << "two font rows, three look rows, two context rows";
      for (const std::string& l : labels) {
        const std::string text = cget(l, "-text");
        const long long needs = tk().call_int({"font", "measure", cget(l, "-font"), text});
        // The border, the padding and the focus ring each take their room on both sides, hence the
        // factor 2: with 1, 1 and 0 pixels, 4 are lost to the text.
        long long inset = 0;
        for (const char* opt : {"-bd", "-padx", "-highlightthickness"}) inset += 2 * std::stoll(cget(l, opt));
        // The width on the screen is used because a label's -width option counts characters, while
        // the measured text is in pixels.
        EXPECT_LE(needs, winfo("width", l) - inset) << "\"" << text << "\" is cut";
      }
      dlg->close();
    }
  }
}

}  // namespace
}  // namespace qm
