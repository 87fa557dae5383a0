// The record the tab editor's Save builds: field order, preset rules, the name cut in code points,
// the union of the checked kinds and the hidden channels; and the keys that tie an editor to its tab.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/labels.h"
#include "app/tab_keys.h"
#include "dialogs/tab_record.h"
#include "settings/tables.h"
#include "support/json_text.h"

namespace qm {
namespace {

using test::J;

// The chat boxes as the editor shows them for types, with the given head codes flipped.
std::vector<std::pair<bool, std::vector<int>>> chats(const std::vector<int>& types, std::vector<int> flip = {}) {
  // The boxes come out in the order of CHAT_ITEMS, and each carries all of its codes, not just
  // those found in types.
  std::vector<std::pair<bool, std::vector<int>>> out;
  for (const ChatItem& item : CHAT_ITEMS) {
    bool on = false;
    // One matching code is enough to check a box. A code that no box covers, such as 20, checks
    // nothing and so disappears from what the form passes on.
    for (int c : item.codes())
      if (std::find(types.begin(), types.end(), c) != types.end()) on = true;
    // The flip acts as the user's click on the finished state: chats(kAll, {1}) first checks every
    // box that covers one of those types, then clears the one headed by 1.
    if (std::find(flip.begin(), flip.end(), item.head) != flip.end()) on = !on;
    // codes() is called once for each end of the range, so both calls must refer to the same
    // storage for the pair to be valid.
    out.emplace_back(on, std::vector<int>(item.codes().begin(), item.codes().end()));
  }
  return out;
}

const std::vector<int> kWhisper{3, 4, 12, 13, 18, 19};
const std::vector<int> kAll{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 27, 28, 29};
// An empty name together with a preset means that the title is looked up in the current language.
// The types are the same as in kAll.
const char* kAllTab =
    R"({"name": "", "preset": "tab_all", "color": null, "types": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 27, 28, 29], "hidden_channels": []})";

TEST(TabRecord, BuildsTheRecordSaveStores) {
  const Tr en("en");
  using Channels = std::vector<std::pair<bool, std::string>>;
  // Code 9 stands for channel messages and has no box of its own; the channel list decides it.
  // With all known channels checked it is in the types, and with all unchecked it is left out.
  // With no channel known, both 9 and the hidden list are taken from the old tab, even an entry
  // such as 5 that is no text. The types come out sorted, so [9, 1] is stored as [1, 9].
  const struct {
    const char* what;
    Json tab;  // as the editor opened it
    // Filled in the order name, colour, chat boxes, channels, where true marks a channel that is
    // shown.
    TabForm form;
    const char* expected;  // in field order
  } cases[] = {
      {"a new tab saved unchanged, channels known but none shown",
       new_tab_record(en),
       {"New", std::nullopt, chats(kWhisper), Channels{{false, "General"}, {false, "Trade"}}},
       R"({"name": "New", "color": null, "types": [3, 4, 12, 13, 18, 19], "hidden_channels": ["General", "Trade"]})"},
      {"the default tab saved unchanged keeps following the language",
       J(kAllTab),
       {"All", std::nullopt, chats(kAll), Channels{{true, "General"}}},
       R"({"name": "", "color": null, "types": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 27, 28, 29], "hidden_channels": [], "preset": "tab_all"})"},
      {"blanks around an unchanged default title keep the preset",
       J(kAllTab),
       {"  All ", std::nullopt, chats(kAll), Channels{{true, "General"}}},
       R"({"name": "", "color": null, "types": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 27, 28, 29], "hidden_channels": [], "preset": "tab_all"})"},
      {"renaming the default tab drops the preset",
       J(kAllTab),
       {"Everything", "#12ab34", chats(kAll, {1}), Channels{{true, "General"}}},
       R"({"name": "Everything", "color": "#12ab34", "types": [2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 27, 28, 29], "hidden_channels": []})"},
      {"a cleared name becomes Tab, and a default tab loses its preset",
       J(kAllTab),
       {"   ", std::nullopt, chats({}), Channels{}},
       R"({"name": "Tab", "color": null, "types": [9], "hidden_channels": []})"},
      {"a name is cut to 20 characters after the blanks around it go",
       new_tab_record(en),
       {"  abcdefghijklmnopqrstuvwxy  ", std::nullopt, chats(kWhisper), Channels{}},
       R"({"name": "abcdefghijklmnopqrst", "color": null, "types": [3, 4, 12, 13, 18, 19], "hidden_channels": []})"},
      {"the cut counts code points and may leave a blank at the end",
       new_tab_record(en),
       {"Шёпот гильдии и дру зья", std::nullopt, chats(kWhisper), Channels{}},
       R"({"name": "Шёпот гильдии и дру ", "color": null, "types": [3, 4, 12, 13, 18, 19], "hidden_channels": []})"},
      {"characters beyond the BMP count once",
       new_tab_record(en),
       {"😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀", std::nullopt, chats(kWhisper), Channels{}},
       R"({"name": "😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀", "color": null, "types": [3, 4, 12, 13, 18, 19], "hidden_channels": []})"},
      {"no channel known: the tab's channel choice stays",
       J(R"({"name": "Chan", "color": "#ff0000", "types": [9, 1], "hidden_channels": ["Trade", 5]})"),
       {"Chan", "#ff0000", chats({1}), Channels{}},
       R"({"name": "Chan", "color": "#ff0000", "types": [1, 9], "hidden_channels": ["Trade", 5]})"},
      {"no channel known and none shown before: no 9, nothing hidden",
       J(R"({"name": "Say", "types": [1]})"),
       {"Say", std::nullopt, chats({1}), Channels{}},
       R"({"name": "Say", "color": null, "types": [1], "hidden_channels": []})"},
      {"checking the hidden Trade again empties the hidden list and keeps 9",
       J(R"({"name": "Chan", "types": [9], "hidden_channels": ["Trade"]})"),
       {"Chan", std::nullopt, chats({}), Channels{{true, "General"}, {true, "Trade"}}},
       R"({"name": "Chan", "color": null, "types": [9], "hidden_channels": []})"},
      {"every channel unchecked: no channel messages at all",
       J(R"({"name": "Chan", "types": [9, 7], "hidden_channels": []})"),
       {"Chan", std::nullopt, chats({7}), Channels{{false, "General"}, {false, "Trade"}}},
       R"({"name": "Chan", "color": null, "types": [7], "hidden_channels": ["General", "Trade"]})"},
      {"codes no box covers are dropped",
       J(R"({"name": "Odd", "types": [20, 21, 7, 30]})"),
       {"Odd", std::nullopt, chats({20, 21, 7, 30}), Channels{}},
       R"({"name": "Odd", "color": null, "types": [7], "hidden_channels": []})"},
      {"other fields of an old record are not carried over",
       J(R"({"name": "X", "types": [1], "channels": [1], "extra": true})"),
       {"X", std::nullopt, chats({1}), Channels{}},
       R"({"name": "X", "color": null, "types": [1], "hidden_channels": []})"},
  };
  for (const auto& c : cases) {
    // The second argument is the title the editor showed when it opened. The preset survives only
    // if the typed name, without the blanks around it, still equals that title; "  All " does,
    // "Everything" does not.
    const Json rec = tab_record(c.tab, tab_title(en, c.tab), c.form, en);
    // Compared as text, because two equal records with their fields in a different order should
    // fail here. A kept preset comes last.
    EXPECT_EQ(json_dump(rec), c.expected) << c.what;
  }
}

TEST(TabRecord, AnUnchangedDefaultTitleLongerThanTheCutKeepsItsPreset) {
  // An interface language whose default title does not fit in a tab name.
  const LocaleTable long_titles{{}, {}, {}, {{"tab_all", "Alle Nachrichten aus allen Kanälen"}}};
  const Tr de("de", long_titles);
  const Json tab = J(kAllTab);
  const std::string shown = tab_title(de, tab);
  // Guards the point of the test: a title that fits would pass without the cut ever mattering.
  // size() counts bytes, here 35 for 34 characters, which is far enough above the limit for the
  // difference not to matter.
  ASSERT_GT(shown.size(), TAB_NAME_MAX);

  // The name must be compared with the title before it is cut. Cut first, it would be "Alle
  // Nachrichten aus", no longer equal to the title, and a plain Save would lose the preset.
  const Json kept = tab_record(tab, shown, {shown, std::nullopt, chats(kAll), {}}, de);
  EXPECT_EQ(kept["name"], "");
  EXPECT_EQ(kept["preset"], "tab_all");

  // A changed name is cut as usual and drops the preset.
  const Json renamed = tab_record(tab, shown, {shown + "!", std::nullopt, chats(kAll), {}}, de);
  // The added "!" lies beyond the 20 characters and does not survive the cut, yet the tab still
  // counts as renamed because the full text differed.
  EXPECT_EQ(renamed["name"], "Alle Nachrichten aus");
  EXPECT_FALSE(renamed.contains("preset"));
}

TEST(TabRecord, FallbackNamesComeFromTheDialogsLanguage) {
  const Tr fr("fr");
  EXPECT_EQ(new_tab_record(fr)["name"], "Nouveau");
  // A cleared name does not go back to the title shown before, "Nouveau"; it gets the general
  // fallback name in the same language.
  const Json rec = tab_record(new_tab_record(fr), "Nouveau", {"", std::nullopt, chats(kWhisper), {}}, fr);
  EXPECT_EQ(rec["name"], "Onglet");
}

TEST(TabRecord, APresetThatIsNoTextKeyIsKeptOnlyWhileItsTitleIsUnchanged) {
  const Tr en("en");
  // The title lookup finds no text for this preset and shows "?". Leaving that "?" alone must
  // still count as unchanged, so that Save does not turn it into the tab's real name.
  const Json tab = J(R"({"name": "", "preset": "no_such_key", "types": [1]})");
  const std::string shown = tab_title(en, tab);  // "?"
  EXPECT_EQ(json_dump(tab_record(tab, shown, {shown, std::nullopt, chats({1}), {}}, en)),
            R"({"name": "", "color": null, "types": [1], "hidden_channels": [], "preset": "no_such_key"})");
  EXPECT_FALSE(tab_record(tab, shown, {"Say", std::nullopt, chats({1}), {}}, en).contains("preset"));
}

TEST(TabKeys, AKeyFollowsItsTabAndNamesNoOtherOne) {
  TabKeys keys;
  // Each call passes the current length of the list, which lets the keys notice a change that
  // nobody reported. Indexes below that length give a key, so these can be dereferenced.
  const TabKey a = *keys.key_at(0, 3), b = *keys.key_at(1, 3), c = *keys.key_at(2, 3);
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_EQ(keys.key_at(1, 3), b) << "stable between calls";
  // An index equal to the length is already past the end and gives no key.
  EXPECT_EQ(keys.key_at(3, 3), std::nullopt);

  // The index is the tab's place before the delete, the count is the length after it. Keys behind
  // the deleted tab move down by one, so b goes from 1 to 0.
  keys.erased(0, 2);  // [b, c]
  EXPECT_EQ(keys.index_of(a, 2), std::nullopt);
  EXPECT_EQ(keys.index_of(b, 2), 0u);
  EXPECT_EQ(keys.index_of(c, 2), 1u);

  // Takes the length after the append; the new tab is the last one.
  keys.appended(3);  // [b, c, d]
  const TabKey d = *keys.key_at(2, 3);
  EXPECT_NE(d, a) << "a deleted tab's key is never given again";
  EXPECT_EQ(keys.index_of(c, 3), 1u);

  keys.erased(1, 2);  // [b, d]
  EXPECT_EQ(keys.index_of(d, 2), 1u);
  EXPECT_EQ(keys.index_of(c, 2), std::nullopt);
}

TEST(TabKeys, AListChangedBehindTheirBackGetsNewKeysForEveryTab) {
  // A report is believed only if it explains the new length exactly. After three tabs, an append
  // must lead to 4 and a delete to 2, so appended(5) and erased(0, 1) are refused; erased(7, 2)
  // has the right length but an index that did not exist.
  const struct {
    const char* what;
    std::function<void(TabKeys&)> change;
    std::size_t count;  // the list's length afterwards
  } cases[] = {
      {"grew without a report", [](TabKeys&) {}, 4},
      {"shrank without a report", [](TabKeys&) {}, 2},
      {"an append reported for a list that grew by two", [](TabKeys& k) { k.appended(5); }, 5},
      {"a delete reported past the end", [](TabKeys& k) { k.erased(7, 2); }, 2},
      {"a delete reported for a list that shrank by two", [](TabKeys& k) { k.erased(0, 1); }, 1},
  };
  for (const auto& c : cases) {
    TabKeys keys;
    // Asking for keys with a length of 3 sets the state that each change is then measured against.
    const TabKey a = *keys.key_at(0, 3), b = *keys.key_at(1, 3), z = *keys.key_at(2, 3);
    c.change(keys);
    // The old keys are looked up before any new one is requested, so index_of has to notice the
    // changed length by itself. Finding no tab is the wanted result: a guessed index could tie an
    // open editor to a different tab.
    for (TabKey old : {a, b, z}) EXPECT_EQ(keys.index_of(old, c.count), std::nullopt) << c.what;
    for (std::size_t i = 0; i < c.count; ++i) {
      const auto k = keys.key_at(i, c.count);
      ASSERT_TRUE(k) << c.what;
      // The way from index to key and back must return to the same place, which also shows that no
      // two tabs share a key.
      EXPECT_EQ(keys.index_of(*k, c.count), i) << c.what;
    }
  }
}

}  // namespace
}  // namespace qm
