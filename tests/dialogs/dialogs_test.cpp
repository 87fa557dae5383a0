// test-labels: gui
// The tab editor and the dialog of chats translated automatically on the X server, over a fake host
// with a real Tk root: what they show when they open, Tk's colour chooser, Save and Cancel, an editor
// whose tab moves or goes while it is open, and dialogs that must be gone with their windows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "dialogs/tab_dialog.h"
#include "dialogs/tr_channels_dialog.h"
#include "support/fake_dialog_host.h"
#include "support/tk_wait.h"
#include "ui/window/widgets.h"
#include "support/json_text.h"

namespace qm {
namespace {

using test::FakeDialogHost;

using test::J;

// A dialog that uses the base's builders the two dialogs here leave out.
class ProbeDialog : public Dialog {
 public:
  // Returns a weak pointer, as the real dialogs' open() does. A test that locks it keeps the
  // object readable after its window has gone; one that keeps it weak can check that the object
  // has ended.
  static std::weak_ptr<ProbeDialog> open(DialogHost& host) { return open_dialog<ProbeDialog>(host); }
  std::string packed_check, placed_check, packed_radio, placed_radio, cap_var, radio_var;
  std::vector<VarRow<std::vector<int>>> items;
  int saves = 0, cancels = 0;
  long long cap() const { return _cap_value(cap_var); }

 private:
  // The constructor is private, so the base Dialog needs friendship to create the object for
  // open().
  friend class Dialog;
  ProbeDialog(DialogHost& host) : Dialog(host, "Probe") {}
  // Each box and each radio button is made twice, once without a parent and once with row as the
  // parent, so that the test can compare who places the widget.
  void build() override {
    packed_check = check("packed", bool_var(true));
    const std::string row = new_child(tk, d, "row");
    tk.call({"frame", row});
    tk.call({"pack", row});
    placed_check = check("placed", bool_var(false), row);
    // Both radio buttons share this one global Tcl variable. It holds "a" before they are made,
    // and invoking the second button must turn it into "b".
    radio_var = "::qm_probe_radio";
    tk.call({"set", radio_var, "a"});
    packed_radio = radio("A", radio_var, "a");
    placed_radio = radio("B", radio_var, "b", row);
    // No stored selection is passed here, so the last argument alone decides the ticks: with false
    // all three boxes must start off.
    items = grid_items(std::span<const ChatItem>(CHAT_ITEMS).subspan(0, 3), std::nullopt, false);
    // The blanks around the number belong to the check: cap() must still read 250 from " 250 ".
    cap_var = "::qm_probe_cap";
    tk.call({"set", cap_var, " 250 "});
    // Both callbacks just count. Neither closes the window, so the test can press Save and then
    // Cancel on the same dialog and see what the base does by itself.
    buttons(guard<ProbeDialog>([](ProbeDialog& self) { ++self.saves; }), "v0.23.1",
            guard<ProbeDialog>([](ProbeDialog& self) { ++self.cancels; }), true);
    place();
  }
};

// Fixture in which each test gets its own fake host with its own Tk root and settings. Widgets are
// reached by their Tk path names and driven by generated events or the widgets' own commands, so
// the tests see what a user's action would cause. Errors collected by the host are checked at the
// end of each test.
class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests address these tabs by index: 0 and 1 have an empty name and take their titles
    // "All" and "Whisper" from the preset, 2 has its own name and a colour.
    Settings s = DEFAULTS();
    s["tabs"] = J(R"([
      {"name": "", "preset": "tab_all", "color": null, "types": [1, 2, 3, 4, 7, 9], "hidden_channels": []},
      {"name": "", "preset": "tab_whisper", "color": null, "types": [3, 4, 12, 13, 18, 19], "hidden_channels": ["Trade"]},
      {"name": "Chan", "color": "#336699", "types": [9, 7], "hidden_channels": ["Trade"]}])");
    // The value is the channel's number, which gives both order and label: General with 1 comes
    // first as "1. General", Trade with 2 follows as "2. Trade". A channel with number 0 is shown
    // by its bare name.
    s["known_channels"] = J(R"({"Trade": 2, "General": 1})");
    host = std::make_unique<FakeDialogHost>(s);
  }
  void TearDown() override {
    // One test destroys the host itself, so there may be none left to ask.
    if (host) {
      // The streamed message is evaluated only when the expectation fails, so front() is not
      // called on an empty list.
      EXPECT_TRUE(host->errors.empty()) << host->errors.front();
    }
  }

  Tk& tk() { return host->tk(); }
  std::string cget(const std::string& w, const char* opt) { return tk().call({w, "cget", opt}); }
  bool exists(const std::string& w) { return tk().call_int({"winfo", "exists", w}) != 0; }
  // Asks which geometry manager holds the widget, which tells a shown button from one taken out of
  // its row even while the window is not mapped. An unmanaged widget gives an empty string.
  bool packed(const std::string& w) { return tk().call({"winfo", "manager", w}) == "pack"; }
  // The first widget under w (depth first) whose option has value; empty when none has.
  std::string find_widget(const std::string& w, const char* option, const std::string& value) {
    // A child is tested before its own children, so an outer widget wins over one nested in it.
    // The widget w itself is not tested.
    for (const std::string& child : tk().call_list({"winfo", "children", w})) {
      // cget raises TclError on a widget class without the option, such as a frame asked for
      // -text. That is no failure here: the search goes on into the widget's children.
      try {
        if (cget(child, option) == value) return child;
      } catch (const TclError&) {
      }
      if (std::string found = find_widget(child, option, value); !found.empty()) return found;
    }
    return "";
  }
  // The whole text must be equal, so the box of a numbered channel is found by "2. Trade" and not
  // by "Trade".
  std::string find_text(const std::string& w, const std::string& text) { return find_widget(w, "-text", text); }
  // The check box bound to the Tk variable var.
  std::string box_of(const std::string& w, const std::string& var) { return find_widget(w, "-variable", var); }
  // A left press as the user gives it (the program's buttons act on the press).
  void press(const std::string& w) {
    // Catches the empty path of a search that found nothing. The assertion leaves just this
    // helper; the calling test goes on after it.
    ASSERT_FALSE(w.empty());
    // Pending layout and events are handled before the press, and whatever the press has queued is
    // handled after it, so the caller can check the result at once.
    tk().update();
    tk().call({"event", "generate", w, "<Button-1>"});
    tk().update();
  }
  void press_text(const std::string& window, const std::string& text) { press(find_text(window, text)); }
  bool until(const std::function<bool()>& pred) { return test::run_events_until(tk(), pred); }
  // Uses the titles as shown, so a preset tab with an empty name appears as "All" or "Whisper"
  // instead of "".
  std::vector<std::string> tab_names() {
    std::vector<std::string> out;
    for (const Json& t : host->tabs()) out.push_back(host->tab_title(t));
    return out;
  }
  void rename(const TabDialog& ed, const std::string& name) {
    tk().call({ed.name_entry(), "delete", 0, "end"});
    tk().call({ed.name_entry(), "insert", 0, name});
  }

  // Answers Tk's colour chooser once it is up: OK with colour, or Cancel without one. before runs
  // first, while the chooser is still open.
  struct ChooserSeen {
    // Read from the chooser at the moment it is answered; each new answer overwrites them.
    std::string initial, title, parent;
  };
  // Call this before the press that opens the chooser: Tk's chooser returns to its caller only
  // once it is closed, so the press blocks, and the answer has to come from a timer that runs
  // inside the chooser's own event loop.
  void answer_chooser(std::optional<std::string> colour, std::function<void()> before = {}) {
    // Kept in a member because the function schedules itself again and outlives this call. For the
    // same reason colour and before are captured by value, while the timers capture just this.
    answer_ = [this, colour, before] {
      const std::string w = ".__tk__color";
      // The timer may fire before the chooser is up, for instance in the update() at the start of
      // press(), so it tries again every 10 ms. Existence is asked first because winfo viewable
      // raises an error for a path that does not exist.
      if (!exists(w) || tk().call_int({"winfo", "viewable", w}) == 0) {
        tk().after(10, [this] { answer_(); });
        return;
      }
      // On X11 Tk's chooser is written in Tcl and keeps its state in this array, with the options
      // it was called with as elements.
      const std::string data = "::tk::dialog::color::__tk__color";
      chooser = {tk().call({"set", data + "(-initialcolor)"}), tk().call({"wm", "title", w}),
                 tk().call({"set", data + "(-parent)"})};
      // The chooser's path hangs from the root and not from the editor, so it is still there to be
      // answered when before closes the editor.
      if (before) before();
      if (colour) {
        // Sets the result directly instead of moving the chooser's sliders; its OK button returns
        // this element.
        tk().call({"set", data + "(finalColor)", *colour});
        tk().call({w + ".bot.ok", "invoke"});
      } else {
        // After Cancel the chooser returns an empty string, which the editor must take as no
        // change.
        tk().call({w + ".bot.cancel", "invoke"});
      }
    };
    tk().after(20, [this] { answer_(); });
  }
  // Opens the editor on the tab at index, or for a new tab without one. The update() lays the
  // window out, so that sizes and positions read afterwards are real. The shared pointer returned
  // keeps the object readable after the window has closed.
  std::shared_ptr<TabDialog> editor(std::optional<std::size_t> index) {
    auto ed = TabDialog::open(*host, index).lock();
    tk().update();
    return ed;
  }
  // The colour the square in the editor shows: the inner frame of the one square in the holder.
  std::string square_colour(const TabDialog& ed) {
    // Redrawing must replace the old square, not add another. With any other count the text
    // returned equals no colour, so the comparison fails and shows the count.
    const auto kids = tk().call_list({"winfo", "children", ed.swatch_holder()});
    if (kids.size() != 1) return "squares: " + std::to_string(kids.size());
    return cget(kids[0] + ".c", "-bg");
  }
  // The background of the outer frame, which is what the tests compare with MUTED when no colour
  // is set. at(0) throws when the holder is empty.
  std::string square_edge(const TabDialog& ed) {
    return cget(tk().call_list({"winfo", "children", ed.swatch_holder()}).at(0), "-bg");
  }

  std::unique_ptr<FakeDialogHost> host;
  std::function<void()> answer_;
  ChooserSeen chooser;
};

// ---- the tab editor ----

TEST_F(DialogsTest, EditorOnAnExistingTabShowsItsRecordWithTheNameSelectedAndFocused) {
  const auto ed = editor(2);
  ASSERT_TRUE(ed);
  const std::string top = ed->window();
  EXPECT_EQ(tk().call({"wm", "title", top}), "Tab");
  EXPECT_EQ(tk().call({"wm", "transient", top}), ".");
  EXPECT_EQ(tk().call({"wm", "attributes", top, "-topmost"}), "1");
  EXPECT_EQ(tk().call({"wm", "resizable", top}), "0 0");
  EXPECT_EQ(cget(top, "-bg"), PANEL);

  const std::string name = ed->name_entry();
  EXPECT_EQ(tk().call({name, "get"}), "Chan");
  // The whole name must be selected, from index 0 to the end, so that the first typed character
  // replaces it.
  EXPECT_EQ(tk().call({name, "selection", "present"}), "1");
  EXPECT_EQ(tk().call({name, "index", "sel.first"}), "0");
  EXPECT_EQ(tk().call({name, "index", "sel.last"}), tk().call({name, "index", "end"}));
  // Asks Tk which widget gets the focus when the window has it, so the check does not depend on
  // the X server having focused the window already.
  EXPECT_EQ(tk().call({"focus", "-lastfor", top}), name);

  EXPECT_EQ(ed->color(), "#336699");
  EXPECT_EQ(square_colour(*ed), "#336699");
  EXPECT_TRUE(packed(ed->reset_button()));

  ASSERT_EQ(ed->chat_vars().size(), CHAT_ITEMS.size());
  // Of the stored types [9, 7] the 7 alone ticks a kind here. The 9 belongs to the channels:
  // saving with a channel ticked adds it, as the test of Save below shows.
  for (std::size_t i = 0; i < CHAT_ITEMS.size(); ++i)
    EXPECT_EQ(ed->bool_value(ed->chat_vars()[i].first), CHAT_ITEMS[i].head == 7) << CHAT_ITEMS[i].head;
  // The tab stores the hidden channels, so the ticks are the reverse of its list: Trade is listed
  // and off, General is not listed and on.
  ASSERT_EQ(ed->chan_vars().size(), 2u);
  EXPECT_EQ(ed->chan_vars()[0].second, "General");
  EXPECT_TRUE(ed->bool_value(ed->chan_vars()[0].first));
  EXPECT_EQ(ed->chan_vars()[1].second, "Trade");
  EXPECT_FALSE(ed->bool_value(ed->chan_vars()[1].first)) << "hidden in the tab";
  EXPECT_EQ(cget(box_of(top, ed->chan_vars()[0].first), "-text"), "1. General");
  EXPECT_TRUE(ed->other_vars().empty());
  EXPECT_TRUE(find_text(top, (*host->tr)("sec_other")).empty());

  // Left of the main window (at 700, 100) with a 12-pixel gap, top-aligned.
  const long long width = tk().call_int({"winfo", "width", top});
  // An editor 300 pixels wide, for example, must stand at 700 - 300 - 12 = 388.
  EXPECT_EQ(tk().call_int({"winfo", "x", top}), 700 - width - 12);
  EXPECT_EQ(tk().call_int({"winfo", "y", top}), 100);
  // The host hears of the new window from a timer and not during open(), so the test has to run
  // events until the call arrives.
  EXPECT_TRUE(until([&] { return host->dark == std::vector<std::string>{top}; }));
}

TEST_F(DialogsTest, EditorOnANewTabStartsFromTheWhisperKindsAndSaveAppendsIt) {
  // Both ways must give a new tab. When the second editor opens there are four tabs, so the index
  // 7 still names none of them.
  for (std::optional<std::size_t> index : {std::optional<std::size_t>(), std::optional<std::size_t>(7)}) {
    SCOPED_TRACE(index ? "an index that names no tab" : "the + button");
    const auto ed = editor(index);
    ASSERT_TRUE(ed);
    // The key ties an editor to an existing tab. Without one, Save has nothing to replace and
    // appends.
    EXPECT_EQ(ed->key(), std::nullopt);
    EXPECT_EQ(tk().call({ed->name_entry(), "get"}), "New");
    EXPECT_EQ(tk().call({ed->name_entry(), "selection", "present"}), "1");
    EXPECT_EQ(ed->color(), std::nullopt);
    EXPECT_FALSE(packed(ed->reset_button()));
    EXPECT_EQ(square_edge(*ed), MUTED) << "the empty square";
    for (std::size_t i = 0; i < CHAT_ITEMS.size(); ++i) {
      // Each ticked kind stands for a pair of codes: the heads 3, 12 and 18 are saved as 3, 4, 12,
      // 13, 18, 19.
      const int head = CHAT_ITEMS[i].head;
      EXPECT_EQ(ed->bool_value(ed->chat_vars()[i].first), head == 3 || head == 12 || head == 18) << head;
    }
    // All channels start off, which is why the saved tab lists both of them as hidden and has no 9
    // among its types.
    for (const auto& [var, name] : ed->chan_vars()) EXPECT_FALSE(ed->bool_value(var)) << name;
    const std::string top = ed->window();
    press_text(top, "Save");
    EXPECT_FALSE(exists(top));
  }
  EXPECT_EQ(host->dialogs().size(), 0u);
  ASSERT_EQ(host->tabs().size(), 5u);
  const char* expected =
      R"({"name": "New", "color": null, "types": [3, 4, 12, 13, 18, 19], "hidden_channels": ["General", "Trade"]})";
  // Comparing the dumped text also checks the order of keys and codes, and that a new tab carries
  // no preset.
  EXPECT_EQ(json_dump(host->tabs()[3]), expected);
  EXPECT_EQ(json_dump(host->tabs()[4]), expected);
  const auto saved = host->saved();
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)["tabs"], host->tabs());
  // The tab saved last becomes the active one: three tabs at the start, then the new ones at 3 and
  // 4.
  EXPECT_EQ((*saved)["active_tab"], 4);
}

TEST_F(DialogsTest, SaveWritesTheEditedTabIntoTheListAndTheSettingsFile) {
  const Json before = host->tabs();
  const auto ed = editor(1);
  // The blanks at both ends are dropped and the rest is cut to 20 characters, which leaves
  // "Friends and family f".
  rename(*ed, "  Friends and family forever  ");
  tk().call({box_of(ed->window(), ed->chat_vars()[7].first), "invoke"});  // Blizzard whispers off
  tk().call({box_of(ed->window(), ed->chan_vars()[0].first), "invoke"});  // General on
  press_text(ed->window(), "Save");

  EXPECT_EQ(host->tab_saves, 1);
  EXPECT_EQ(host->tabs()[0], before[0]);
  EXPECT_EQ(host->tabs()[2], before[2]);
  // Turning the one kind off removes 12 and 13; turning General on adds 9 and takes General off
  // the hidden list, so Trade remains. The preset goes because the tab now has a name of its own.
  EXPECT_EQ(json_dump(host->tabs()[1]),
            R"({"name": "Friends and family f", "color": null, "types": [3, 4, 9, 18, 19], "hidden_channels": ["Trade"]})");
  const auto saved = host->saved();
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)["tabs"][1], host->tabs()[1]);
  EXPECT_EQ((*saved)["active_tab"], 1);
}

TEST_F(DialogsTest, ADefaultTabSavedUnchangedKeepsItsPreset) {
  const auto ed = editor(0);
  EXPECT_EQ(tk().call({ed->name_entry(), "get"}), "All");
  press_text(ed->window(), "Save");
  // The entry showed the preset's title "All", but an unchanged title must not be stored as a
  // name: the name stays empty and the preset stays.
  EXPECT_EQ(host->tabs()[0]["name"], "");
  EXPECT_EQ(host->tabs()[0]["preset"], "tab_all");
}

TEST_F(DialogsTest, TheColourComesFromTksChooserAndResetShowsOnlyWhileOneIsSet) {
  const auto ed = editor(0);
  ASSERT_FALSE(ed->color());
  EXPECT_FALSE(packed(ed->reset_button()));

  answer_chooser("#12ab34");
  press(ed->choose_button());
  EXPECT_EQ(chooser.initial, ACCENT) << "no colour yet: the chooser starts at the accent colour";
  EXPECT_EQ(chooser.title, "Tab color");
  EXPECT_EQ(chooser.parent, ed->window());
  EXPECT_EQ(ed->color(), "#12ab34");
  EXPECT_EQ(square_colour(*ed), "#12ab34");
  EXPECT_TRUE(packed(ed->reset_button()));
  // The packing order tells where the buttons stand. Reset is taken out and packed again as the
  // colour changes, and it must come back at the end of the row, after Choose.
  const auto order = tk().call_list({"pack", "slaves", tk().call({"winfo", "parent", ed->name_entry()})});
  EXPECT_EQ(order.back(), ed->reset_button());
  EXPECT_EQ(order[order.size() - 2], ed->choose_button()) << "Reset stands right of Choose";

  answer_chooser(std::nullopt);
  press(ed->choose_button());
  EXPECT_EQ(chooser.initial, "#12ab34");
  EXPECT_EQ(ed->color(), "#12ab34") << "Cancel in the chooser changes nothing";
  EXPECT_TRUE(packed(ed->reset_button()));

  press(ed->reset_button());
  EXPECT_EQ(ed->color(), std::nullopt);
  EXPECT_FALSE(packed(ed->reset_button()));
  EXPECT_EQ(square_edge(*ed), MUTED);

  // A colour chosen after a Reset must count again and reach the saved tab.
  answer_chooser("#000080");
  press(ed->choose_button());
  press_text(ed->window(), "Save");
  EXPECT_EQ(host->tabs()[0]["color"], "#000080");

  // Choose, then Reset, then Save: no colour.
  const auto again = editor(2);
  press(again->reset_button());
  press_text(again->window(), "Save");
  EXPECT_TRUE(host->tabs()[2]["color"].is_null());
}

TEST_F(DialogsTest, AColourTkDoesNotKnowOpensAsNone) {
  // "zz" is no hexadecimal number, and Tk raises an error for a colour it cannot parse. The editor
  // must therefore open as if the tab had none.
  host->tabs()[2]["color"] = "#zz0000";
  const auto ed = editor(2);
  EXPECT_EQ(ed->color(), std::nullopt);
  EXPECT_FALSE(packed(ed->reset_button()));
}

TEST_F(DialogsTest, AnEditorIsBoundToItsTabWhileOtherTabsComeAndGo) {
  const Json original = host->tabs();
  // One row for each thing that can happen to the list while an editor is open: the tab it was
  // opened on, the change made before Save, and the titles expected after it.
  const struct {
    const char* what;
    std::size_t opened_on;
    std::function<void(FakeDialogHost&)> meanwhile;
    std::vector<std::string> names;  // tab titles after Save
  } cases[] = {
      {"a tab before it deleted", 1, [](FakeDialogHost& h) { h.delete_tab(0); }, {"Edited", "Chan"}},
      {"the last tab, one before it deleted", 2, [](FakeDialogHost& h) { h.delete_tab(0); }, {"Whisper", "Edited"}},
      {"a tab after it deleted", 0, [](FakeDialogHost& h) { h.delete_tab(2); }, {"Edited", "Whisper"}},
      {"its own tab deleted: added again", 1, [](FakeDialogHost& h) { h.delete_tab(1); }, {"All", "Chan", "Edited"}},
      {"a tab added", 1, [](FakeDialogHost& h) { h.save_tab(std::nullopt, J(R"({"name": "Added", "types": [1]})")); },
       {"All", "Edited", "Chan", "Added"}},
      {"deleted and added again at its old place", 2,
       [](FakeDialogHost& h) {
         // The newcomer takes the index 2 of the deleted tab. An editor that remembered its index
         // would overwrite it; bound to the tab's key, it appends "Edited" as the fourth tab
         // instead.
         h.delete_tab(2);
         h.save_tab(std::nullopt, J(R"({"name": "Newcomer", "types": [1]})"));
       },
       {"All", "Whisper", "Newcomer", "Edited"}},
  };
  for (const auto& c : cases) {
    // The list is put back by plain assignment, not through delete_tab and save_tab, so the keys
    // of the previous case have to be reset together with it.
    host->tabs() = original;
    host->keys = TabKeys();
    const auto ed = editor(c.opened_on);
    rename(*ed, "Edited");
    c.meanwhile(*host);
    press_text(ed->window(), "Save");
    EXPECT_EQ(tab_names(), c.names) << c.what;
  }
}

TEST_F(DialogsTest, CancelAndTheCloseBoxChangeNothing) {
  const Settings before = host->s;
  for (bool by_close_box : {false, true}) {
    // The name, a chat kind and the colour are all changed first, so that a value written too
    // early would show in the settings compared below.
    const auto ed = editor(2);
    rename(*ed, "Changed");
    tk().call({box_of(ed->window(), ed->chat_vars()[0].first), "invoke"});
    press(ed->reset_button());
    const std::string top = ed->window();
    if (by_close_box)
      tk().call({"destroy", top});  // what the window manager's close does without a protocol
    else
      press_text(top, "Cancel");
    EXPECT_FALSE(exists(top));
  }
  EXPECT_EQ(host->s, before);
  EXPECT_EQ(host->tab_saves, 0);
  EXPECT_FALSE(host->saved()) << "nothing was written";
  EXPECT_EQ(host->dialogs().size(), 0u);
}

// ---- the dialog of chats translated automatically ----

TEST_F(DialogsTest, ChannelsDialogListsTheKnownChannelsAndItsSaveChangesOnlyTheWorkingList) {
  host->s["known_channels"] = J(R"({"Trade": 2, "General": 1, "LookingForGroup": 0, "custom": 0})");
  // Differs from the working list on purpose: "t:2" must still show as ticked, because the dialog
  // reads the list it is given and not the stored settings.
  host->s["tr_off"] = J(R"(["t:2"])");
  const Settings before = host->s;
  // Three cases in one list: "t:11" has no box in the dialog, "c:Gone" is not among the known
  // channels, and "t:5" has a box, which must open unticked.
  auto working = std::make_shared<TrOffList>(TrOffList{"t:11", "c:Gone", "t:5"});

  auto dlg = TrChannelsDialog::open(*host, working).lock();
  ASSERT_TRUE(dlg);
  tk().update();
  const std::string top = dlg->window();
  EXPECT_EQ(tk().call({"wm", "title", top}), "Channels to translate");
  EXPECT_FALSE(find_text(top, (*host->tr)("tr_channels_note")).empty());

  std::vector<std::string> keys;
  for (const auto& [var, key] : dlg->type_vars()) {
    keys.push_back(key);
    EXPECT_EQ(dlg->bool_value(var), key != "t:5") << key;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"t:1", "t:2", "t:7", "t:8", "t:3", "t:12", "t:18", "t:5", "t:14", "t:6",
                                            "t:15", "t:16", "t:10", "t:17"}));

  // Numbered channels first by number, then the rest; the grid fills its left column first.
  const struct {
    const char* key;
    const char* label;
    const char* row;
    const char* column;
  } channels[] = {{"c:General", "1. General", "0", "0"},
                  {"c:Trade", "2. Trade", "1", "0"},
                  {"c:LookingForGroup", "LookingForGroup", "0", "1"},
                  {"c:custom", "custom", "1", "1"}};
  ASSERT_EQ(dlg->chan_vars().size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& [var, key] = dlg->chan_vars()[i];
    EXPECT_EQ(key, channels[i].key);
    EXPECT_TRUE(dlg->bool_value(var));
    const std::string box = box_of(top, var);
    EXPECT_EQ(cget(box, "-text"), channels[i].label);
    // The box sits in a frame of its own and that frame is what the grid holds, so its parent is
    // asked. The answer is a flat list of names and values, in which field() takes the element
    // after the name.
    const auto info = tk().call_list({"grid", "info", tk().call({"winfo", "parent", box})});
    auto field = [&](const std::string& name) {
      const auto it = std::find(info.begin(), info.end(), name);
      return it == info.end() ? std::string() : *(it + 1);
    };
    // Four channels make two rows, so entry i stands in row i % 2 and column i / 2:
    // LookingForGroup, entry 2, comes to row 0 of column 1.
    EXPECT_EQ(field("-row"), channels[i].row) << key;
    EXPECT_EQ(field("-column"), channels[i].column) << key;
  }

  tk().call({find_text(top, "Whisper"), "invoke"});   // off
  tk().call({find_text(top, "Party"), "invoke"});     // on again
  tk().call({find_text(top, "2. Trade"), "invoke"});  // off
  working->push_back("c:Added");  // the settings window's list may change while the dialog is open
  press_text(top, "Save");
  EXPECT_FALSE(exists(top));
  // Save works on the list as it is now, not on a copy from the opening. Keys without a box stay
  // in their places, also the one added meanwhile; "t:5" goes because Party was ticked; the newly
  // unticked "t:3" and "c:Trade" are appended.
  EXPECT_EQ(*working, (TrOffList{"t:11", "c:Gone", "c:Added", "t:3", "c:Trade"}));
  EXPECT_EQ(host->s, before) << "the settings are the settings window's business";
  EXPECT_FALSE(host->saved());

  // Opened again, it shows what the first one saved.
  dlg = TrChannelsDialog::open(*host, working).lock();
  for (const auto* group : {&dlg->type_vars(), &dlg->chan_vars()})
    for (const auto& [var, key] : *group) EXPECT_EQ(dlg->bool_value(var), key != "t:3" && key != "c:Trade") << key;
  press_text(dlg->window(), "Cancel");
  EXPECT_EQ(*working, (TrOffList{"t:11", "c:Gone", "c:Added", "t:3", "c:Trade"}));
}

TEST_F(DialogsTest, ChannelsDialogWithoutKnownChannelsShowsTheNoteAndKeepsChannelKeys) {
  host->s.erase("known_channels");
  // With no known channels "c:Trade" has no box, so Save must leave it alone, while "t:1" has one
  // and goes once it is ticked.
  auto working = std::make_shared<TrOffList>(TrOffList{"c:Trade", "t:1"});
  const auto dlg = TrChannelsDialog::open(*host, working).lock();
  tk().update();
  EXPECT_TRUE(dlg->chan_vars().empty());
  EXPECT_FALSE(find_text(dlg->window(), channels_none_note(*host->tr)).empty());
  EXPECT_FALSE(find_text(dlg->window(), "Cancel").empty());
  tk().call({find_text(dlg->window(), "Say"), "invoke"});  // t:1 back on
  press_text(dlg->window(), "Save");
  EXPECT_EQ(*working, (TrOffList{"c:Trade"}));
}

TEST_F(DialogsTest, ChannelsDialogSavedAfterItsOwnerWentAwayChangesNothing) {
  auto working = std::make_shared<TrOffList>(TrOffList{"t:1"});
  const auto dlg = TrChannelsDialog::open(*host, working).lock();
  working.reset();  // the settings window closed
  press_text(dlg->window(), "Save");
  // The press must still close the window and report no error to the host, which TearDown checks.
  // The shared pointer held here lets window() answer after the window is gone.
  EXPECT_FALSE(exists(dlg->window()));
}

TEST_F(DialogsTest, TheTabEditorShowsTheNoteWhenNoChannelIsKnown) {
  host->s["known_channels"] = Json::object();
  const auto ed = editor(2);
  EXPECT_FALSE(find_text(ed->window(), channels_none_note(*host->tr)).empty());
  EXPECT_EQ(tk().call({"focus", "-lastfor", ed->window()}), ed->name_entry());
  press_text(ed->window(), "Save");
  // The codes come back in ascending order, and with no channel boxes to decide it, both the 9 and
  // the hidden Trade are kept from the stored tab.
  EXPECT_EQ(host->tabs()[2]["types"], J("[7, 9]"));
  EXPECT_EQ(host->tabs()[2]["hidden_channels"], J(R"(["Trade"])"));
}

// ---- the base's other builders ----

TEST_F(DialogsTest, BaseBuildersPackingButtonRowAndLinks) {
  const auto p = ProbeDialog::open(*host).lock();
  tk().update();
  EXPECT_TRUE(packed(p->packed_check));
  EXPECT_TRUE(packed(p->packed_radio));
  EXPECT_EQ(tk().call({"winfo", "manager", p->placed_check}), "") << "with a parent the caller places it";
  EXPECT_EQ(tk().call({"winfo", "manager", p->placed_radio}), "");
  // Invoking the widget runs its own action, so the shared variable shows that the second button
  // is bound to it with the value "b".
  tk().call({p->placed_radio, "invoke"});
  EXPECT_EQ(tk().call({"set", p->radio_var}), "b");
  for (const auto& [var, codes] : p->items) EXPECT_FALSE(p->bool_value(var)) << "default_on applies with no selection";
  EXPECT_EQ(p->cap(), 250);

  const std::string top = p->window();
  EXPECT_FALSE(find_text(top, "v0.23.1").empty());
  press_text(top, "Save");
  press_text(top, "Cancel");
  EXPECT_EQ(p->saves, 1);
  EXPECT_EQ(p->cancels, 1);
  EXPECT_TRUE(exists(top)) << "a Cancel of its own closes nothing by itself";

  const std::string support = find_text(top, "Support on Telegram");
  const std::string donate = find_text(top, "♥ Support the project");
  press(support);
  host->donate_currency = "USD";  // asked at the moment of the click
  press(donate);
  EXPECT_EQ(host->links, (std::vector<std::string>{SUPPORT_URL, std::string(DONATE_URL) + "USD"}));
  tk().call({"event", "generate", donate, "<Enter>"});
  EXPECT_EQ(cget(donate, "-fg"), ACCENT);
  tk().call({"event", "generate", donate, "<Leave>"});
  EXPECT_EQ(cget(donate, "-fg"), GOLD_DIM);
  // The row reads from the left: left text, support link, donation link, ..., Cancel, Save.
  const auto row = tk().call_list({"pack", "slaves", tk().call({"winfo", "parent", support})});
  // This is the order of packing, not the order on the screen: the two buttons, packed first, take
  // 0 and 1, and the widgets at the left follow from 2.
  ASSERT_EQ(row.size(), 5u);
  EXPECT_EQ(cget(row[2], "-text"), "v0.23.1");
  EXPECT_EQ(row[3], support);
  EXPECT_EQ(row[4], donate);
}

TEST_F(DialogsTest, ButtonsWithoutExtrasShowOnlyCancelAndSave) {
  const auto dlg = TrChannelsDialog::open(*host, std::make_shared<TrOffList>()).lock();
  const std::string row = tk().call({"winfo", "parent", find_text(dlg->window(), "Save")});
  // Without a left text and links the same row holds nothing but the two buttons.
  EXPECT_EQ(tk().call_list({"pack", "slaves", row}).size(), 2u);
  dlg->close();
}

// ---- dialogs go with their windows ----

TEST_F(DialogsTest, ACallbackOfAClosedDialogFindsNothing) {
  // The pointer stays weak, because a shared one held by the test would keep the editor from
  // ending with its window.
  auto ed = TabDialog::open(*host, 2);
  tk().update();
  const std::string save = find_text(ed.lock()->window(), "Save");
  // The first word of the binding's script is the Tcl command made for the callback. It is noted
  // before the window goes, since the binding can no longer be read afterwards.
  const std::vector<std::string> script = tk().split_list(tk().call({"bind", save, "<Button-1>"}));
  ASSERT_FALSE(script.empty());

  // A rebuild of the main window destroys every child of the root.
  for (const std::string& child : tk().call_list({"winfo", "children", "."})) tk().call({"destroy", child});
  EXPECT_TRUE(ed.expired());
  EXPECT_EQ(host->dialogs().size(), 0u);
  // The binding's command is freed once the event is over; until then it still answers.
  ASSERT_FALSE(tk().call({"info", "commands", script[0]}).empty());
  // Calls the command as a late event would. It must find that its dialog has ended, and neither
  // save nor touch the freed object.
  tk().call({script[0]});
  EXPECT_EQ(host->tab_saves, 0);
  tk().update();
  EXPECT_TRUE(tk().call({"info", "commands", script[0]}).empty());
}

TEST_F(DialogsTest, ATimerOfAClosedDialogDoesNothing) {
  const auto ed = TabDialog::open(*host, 0);
  // Closed before any event has been handled, so the timer started by the opening is still
  // pending.
  ed.lock()->close();
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  tk().update();
  // Had that timer still acted, the path of the closed window would be listed here.
  EXPECT_TRUE(host->dark.empty());
}

TEST_F(DialogsTest, AnEditorClosedWhileItsChooserIsOpenTakesNoColour) {
  auto ed = TabDialog::open(*host, 0);
  tk().update();
  // The path is copied now, because the editor will have ended by the time the press returns.
  const std::string choose = ed.lock()->choose_button();
  // Closes the editor while its own handler is still waiting for the chooser, and then answers OK
  // with a colour. The handler gets the colour after its dialog has ended and must drop it.
  answer_chooser("#123456", [&] { ed.lock()->close(); });
  press(choose);
  EXPECT_TRUE(ed.expired());
  EXPECT_EQ(host->tab_saves, 0);
}

TEST_F(DialogsTest, TheHostClosesEveryOpenDialog) {
  // Two editors may be open on the same tab, so the set has to hold them as separate dialogs.
  const auto a = TabDialog::open(*host, 0);
  const auto b = TabDialog::open(*host, 0);
  const auto c = TrChannelsDialog::open(*host, std::make_shared<TrOffList>());
  EXPECT_EQ(host->dialogs().size(), 3u);
  EXPECT_EQ(host->dialogs().of_kind<TabDialog>().size(), 2u);
  const std::string w = a.lock()->window();
  host->dialogs().close_all();
  EXPECT_EQ(host->dialogs().size(), 0u);
  EXPECT_TRUE(a.expired() && b.expired() && c.expired());
  EXPECT_FALSE(exists(w));
}

TEST_F(DialogsTest, TheTkObjectMayEndBeforeTheOpenDialogs) {
  const auto a = TabDialog::open(*host, 0);
  const auto b = TrChannelsDialog::open(*host, std::make_shared<TrOffList>());
  // The opposite order to the usual end, in which the dialogs go while Tk is still there.
  host->end_tk();
  // Held until the set goes; letting them go then must touch nothing of the ended Tk object.
  EXPECT_FALSE(a.expired());
  // Destroys the host and with it the set that holds the dialogs, so their cleanup runs without a
  // Tk object. TearDown then finds no host.
  host.reset();
  EXPECT_TRUE(a.expired() && b.expired());
}

}  // namespace
}  // namespace qm
