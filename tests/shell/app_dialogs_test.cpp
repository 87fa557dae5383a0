// test-labels: gui
// The tab editor and the channels dialog on the running program: opened from the tab bar, saved
// into the tab bar and the settings file, and bound to their tab while other tabs come and go.
#include <gtest/gtest.h>

#include "dialogs/tab_dialog.h"
#include "dialogs/tr_channels_dialog.h"
#include "support/app_harness.h"
#include "support/chat_view_access.h"
#include "support/main_window_access.h"
#include "support/tk_wait.h"
#include "ui/view/view_state.h"

namespace qm {
namespace {

class AppDialogsTest : public ::testing::Test, public test::AppHarness {
 protected:
  // The settings file is written before the start so that the program comes up with these channels
  // already known.
  void SetUp() override {
    Json s = DEFAULTS();
    s["onboarded"] = true;
    s["known_channels"] = {{"Trade", 2}, {"General", 1}, {"LookingForGroup", 4}};
    write_settings(s);
    start(false, false);
    tk().update();
  }
  Tk& tk() { return app->root(); }
  // The list holds weak pointers, so asking for the editors keeps none of them alive. Tests read
  // an empty list as "closed", even while they still hold a shared pointer to the editor
  // themselves.
  std::vector<std::weak_ptr<TabDialog>> editors() { return app->dialogs().dialogs().of_kind<TabDialog>(); }
  // The one open editor, once its window is on the screen.
  std::shared_ptr<TabDialog> only_editor() {
    // Gives null when no editor or more than one is open, so callers assert on the result before
    // using it.
    const auto open = editors();
    std::shared_ptr<TabDialog> ed = open.size() == 1 ? open[0].lock() : nullptr;
    if (ed) test::run_events_until(tk(), [&] { return tk().call_int({"winfo", "viewable", ed->window()}) == 1; });
    return ed;
  }
  // Sends only the button press, without a release, so it suits widgets bound to <Button-1>. The
  // first update settles pending layout, the second runs what the press has queued.
  void press(const std::string& w) {
    tk().update();
    tk().call({"event", "generate", w, "<Button-1>"});
    tk().update();
  }
  // Depth-first search for the first descendant whose text matches exactly; an empty string means
  // none was found.
  std::string find_text(const std::string& w, const std::string& text) {
    for (const std::string& child : tk().call_list({"winfo", "children", w})) {
      try {
        // Widgets without a -text option, such as frames, raise an error here. It is swallowed so
        // that the search still goes on into their children.
        if (tk().call({child, "cget", "-text"}) == text) return child;
      } catch (const TclError&) {
      }
      if (std::string found = find_text(child, text); !found.empty()) return found;
    }
    return "";
  }
  // Edits the entry directly instead of typing keys, so neither focus nor selection matters.
  void rename(const TabDialog& ed, const std::string& name) {
    tk().call({ed.name_entry(), "delete", 0, "end"});
    tk().call({ed.name_entry(), "insert", 0, name});
  }
  std::vector<std::string> saved_names() {
    std::vector<std::string> out;
    // The named local keeps the parsed settings alive for the loop, which only refers to the array
    // inside them.
    const Json saved = saved_settings();
    for (const Json& t : saved["tabs"]) out.push_back(app->pipeline().tab_title(t));
    return out;
  }
};

TEST_F(AppDialogsTest, PlusOpensANewTabWhoseSaveReachesTheTabBarAndTheFile) {
  const std::vector<std::string> bar = tk().call_list({"winfo", "children", widgets_of(app->window()).tabbar});
  ASSERT_EQ(bar.size(), 3u) << "two tabs and the + button";
  // Tk lists children in stacking order, lowest first, so the button created last comes at the
  // end.
  press(bar.back());
  std::shared_ptr<TabDialog> ed = only_editor();
  ASSERT_TRUE(ed);
  EXPECT_FALSE(ed->key().has_value()) << "a new tab";
  EXPECT_EQ(tk().call({"focus", "-lastfor", ed->window()}), ed->name_entry()) << "the name has the focus";
  EXPECT_EQ(tk().call({ed->name_entry(), "selection", "present"}), "1") << "and is selected";
  rename(*ed, "Trade talk");
  press(find_text(ed->window(), app->pipeline().t("save")));
  EXPECT_TRUE(editors().empty()) << "Save closes the editor";
  EXPECT_EQ(saved_names(), (std::vector<std::string>{"All", "Whisper", "Trade talk"}));
  // Indices count from zero: the third tab is now the active one.
  EXPECT_EQ(saved_settings()["active_tab"], 2);
  EXPECT_EQ(ChatViewTestAccess::view_state(app->view()).tab_canvases.size(), 3u) << "the bar shows the new tab";
}

TEST_F(AppDialogsTest, AnEditorWhoseTabMovedUpSavesThatTab) {
  app->pipeline().save_tab(std::nullopt, {{"name", "Third"}, {"types", {7}}});
  app->dialogs().open_tab_editor(2);
  std::shared_ptr<TabDialog> ed = only_editor();
  ASSERT_TRUE(ed);
  // The deletion must come after the editor opened on index 2. The list is then Whisper, Third, so
  // a save that relied on the old index would miss the tab.
  app->pipeline().delete_tab(0);  // "Third" now stands at index 1
  rename(*ed, "Guild only");
  press(find_text(ed->window(), app->pipeline().t("save")));
  EXPECT_EQ(saved_names(), (std::vector<std::string>{"Whisper", "Guild only"}));

  app->dialogs().open_tab_editor(1);
  ed = only_editor();
  ASSERT_TRUE(ed);
  // Only Whisper is left now, and the save must append to it rather than overwrite it.
  app->pipeline().delete_tab(1);
  rename(*ed, "Back again");
  press(find_text(ed->window(), app->pipeline().t("save")));
  EXPECT_EQ(saved_names(), (std::vector<std::string>{"Whisper", "Back again"})) << "its tab was gone: a new one";
}

TEST_F(AppDialogsTest, ARebuildClosesTheOpenEditor) {
  app->dialogs().open_tab_editor(0);
  ASSERT_EQ(editors().size(), 1u);
  app->build_all();
  tk().update();
  EXPECT_TRUE(editors().empty());
}

TEST_F(AppDialogsTest, ChannelsDialogListsTheKnownChannelsInTheirOrderAndSavesTheWorkingList) {
  // The list is shared with the dialog, so the test can read the outcome through its own pointer
  // after saving.
  auto working = std::make_shared<TrOffList>(TrOffList{"c:Trade"});
  std::shared_ptr<TrChannelsDialog> dlg = TrChannelsDialog::open(app->dialogs(), working).lock();
  ASSERT_TRUE(dlg);
  tk().update();
  const std::string general = find_text(dlg->window(), "1. General");
  const std::string trade = find_text(dlg->window(), "2. Trade");
  const std::string lfg = find_text(dlg->window(), "4. LookingForGroup");
  ASSERT_FALSE(general.empty() || trade.empty() || lfg.empty());
  // Folds a position into one number, row before column: a widget at x 40, y 300 gives 3000040,
  // which sorts after anything on a higher row.
  auto y = [&](const std::string& w) { return tk().call_int({"winfo", "rooty", w}) * 10000 + tk().call_int({"winfo", "rootx", w}); };
  EXPECT_LT(std::min(y(general), y(trade)), y(lfg)) << "in the order of their numbers, column by column";
  // Only Trade starts in the off list, so a single toggle adds General to it.
  tk().call({general, "invoke"});  // General off
  dlg->save();
  EXPECT_EQ(*working, (TrOffList{"c:General", "c:Trade"}));
  // Passes when the file has no tr_off key as well as when it holds an empty array.
  EXPECT_FALSE(saved_settings().contains("tr_off") && saved_settings()["tr_off"] != Json::array())
      << "only the working list changed";
}

}  // namespace
}  // namespace qm
