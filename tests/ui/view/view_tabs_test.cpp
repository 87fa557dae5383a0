/*
 * Checks the pure calculations behind the tab bar: what each tab shows, its outline, which colour
 * a stored record yields and which tab is active after a delete. tab_views turns titles, colours
 * and unread counts plus an active index into drawable values, and tab_bar_model does the same
 * starting from the settings, a Tr and a map of counts. The models are compared by value, so equal
 * models mean that the bar would look the same.
 */
#include "ui/view/tab_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tabs.h"
#include "settings/tables.h"

namespace qm {
namespace {

TEST(TabBar, TitlesUnreadCountsAndColours) {
  const std::vector<TabInput> tabs = {
      {"All", std::nullopt, 4},        // active: never a count
      {"Whisper", std::nullopt, 3},    // inactive, unread, no colour
      {"Guild", "#40ff40", 2},         // inactive, unread, own colour
      {"Trade", std::nullopt, 0},      // inactive, nothing new
      {"Raid", "#ff7f00", 0},
  };
  // The second argument is the index of the active tab, here "All".
  const std::vector<TabView> v = tab_views(tabs, 0);
  ASSERT_EQ(v.size(), 5u);
  struct Expect {
    const char* text;
    bool active;
    const char* title_color;
    const char* fill;
    const char* outline;
  };
  // A tab's own colour wins over the rest. Without one, the title is ACCENT when active, "#ffe566"
  // when inactive with unread lines and GOLD_DIM when inactive with none. The count follows the
  // title after two spaces.
  const std::vector<Expect> expected = {
      {"All", true, ACCENT, TAB_ACTIVE, GOLD_EDGE},
      {"Whisper  3", false, "#ffe566", TAB_BG, LINE},
      {"Guild  2", false, "#40ff40", TAB_BG, LINE},
      {"Trade", false, GOLD_DIM, TAB_BG, LINE},
      {"Raid", false, "#ff7f00", TAB_BG, LINE},
  };
  for (std::size_t i = 0; i < v.size(); ++i) {
    EXPECT_EQ(v[i].text, expected[i].text) << i;
    EXPECT_EQ(v[i].active, expected[i].active) << i;
    EXPECT_EQ(v[i].bold, expected[i].active) << i;
    EXPECT_EQ(v[i].title_color, expected[i].title_color) << i;
    EXPECT_EQ(v[i].fill, expected[i].fill) << i;
    EXPECT_EQ(v[i].outline, expected[i].outline) << i;
    // Only the active tab has a top line; the others hold no value instead of a background colour.
    EXPECT_EQ(v[i].top_line.has_value(), expected[i].active) << i;
  }
  EXPECT_EQ(v[0].top_line, std::optional<std::string>(ACCENT));
  EXPECT_FALSE(v[0].unread);
  EXPECT_TRUE(v[1].unread);

  // A coloured active tab: line and title in its colour.
  const std::vector<TabView> g = tab_views(tabs, 2);
  EXPECT_EQ(g[2].text, "Guild");
  EXPECT_EQ(g[2].top_line, std::optional<std::string>("#40ff40"));
  EXPECT_EQ(g[2].title_color, "#40ff40");
  // The count of 4 was hidden while "All" was active, and shows once another tab is.
  EXPECT_EQ(g[0].text, "All  4");
}

TEST(TabBar, ModelChangesOnlyWithWhatIsDrawn) {
  std::vector<TabInput> tabs = {{"All", std::nullopt, 0}, {"Whisper", std::nullopt, 0}};
  const TabBarModel a{tab_views(tabs, 0), "#0c0b0a", "Roboto Condensed"};
  EXPECT_EQ(a, (TabBarModel{tab_views(tabs, 0), "#0c0b0a", "Roboto Condensed"}));
  // A line for the active tab changes nothing that is drawn.
  tabs[0].unread = 5;
  EXPECT_EQ(a, (TabBarModel{tab_views(tabs, 0), "#0c0b0a", "Roboto Condensed"}));
  tabs[1].unread = 1;
  EXPECT_NE(a, (TabBarModel{tab_views(tabs, 0), "#0c0b0a", "Roboto Condensed"}));
  // Back to the starting count, so that the next comparison differs in the active index alone.
  tabs[1].unread = 0;
  EXPECT_NE(a, (TabBarModel{tab_views(tabs, 1), "#0c0b0a", "Roboto Condensed"}));
  EXPECT_NE(a, (TabBarModel{tab_views(tabs, 0), "#010203", "Roboto Condensed"}));
  EXPECT_NE(a, (TabBarModel{tab_views(tabs, 0), "#0c0b0a", "Noto Sans"}));
}

TEST(TabBar, ModelFromSettings) {
  Settings s = Json::parse(R"({"tabs": [
      {"name": "", "preset": "tab_all", "types": [1]},
      {"name": "", "preset": "tab_whisper", "types": [3], "color": "#ff80ff"},
      {"name": "Handel", "types": [9], "color": null}
    ], "active_tab": 2})");
  // The map goes from tab index to unread count. Tab 2 is active, so its 9 is not shown. An empty
  // name falls back to the preset's title in the language of the Tr, while "Handel" is used as it
  // stands.
  const TabBarModel m = tab_bar_model(Tr("de"), s, {{0, 4}, {1, 2}, {2, 9}}, "#0c0b0a", "Arial");
  ASSERT_EQ(m.tabs.size(), 3u);
  EXPECT_EQ(m.tabs[0].text, Tr("de")("tab_all") + "  4");
  EXPECT_EQ(m.tabs[0].title_color, "#ffe566");
  EXPECT_EQ(m.tabs[1].text, Tr("de")("tab_whisper") + "  2");
  EXPECT_EQ(m.tabs[1].title_color, "#ff80ff");
  EXPECT_EQ(m.tabs[2].text, "Handel");
  EXPECT_TRUE(m.tabs[2].active);
  EXPECT_EQ(m.background, "#0c0b0a");
  EXPECT_EQ(m.font_family, "Arial");
  // An index missing from the map counts as zero unread, so no number follows the title.
  EXPECT_EQ(tab_bar_model(Tr("en"), s, {}, "", "").tabs[0].text, "All");
}

TEST(TabBar, ColourOfARecord) {
  struct Case {
    const char* json;
    std::optional<std::string> color;
  };
  // A colour is accepted as "#" and six hex digits in either case and comes back unchanged.
  // Anything else, even a record that is not an object, gives no colour.
  for (const Case& c : std::vector<Case>{{R"({"color": "#112233"})", "#112233"},
                                         {R"({"color": null})", std::nullopt},
                                         {R"({"color": ""})", std::nullopt},
                                         {R"({"color": 5})", std::nullopt},
                                         {R"({"color": "#12345"})", std::nullopt},
                                         {R"({"color": "red"})", std::nullopt},
                                         {R"({"color": "#11223g"})", std::nullopt},
                                         {R"({"color": "#AABBCC"})", "#AABBCC"},
                                         {R"({"name": "x"})", std::nullopt},
                                         {R"([1])", std::nullopt}})
    EXPECT_EQ(tab_color(Json::parse(c.json)), c.color) << c.json;
}

TEST(TabBar, ShapeOfATab) {
  // A text width of 40 gives a tab of 66, which is 26 more, and the text is centred at 66 / 2 =
  // 33. The polygon is six x, y pairs from bottom left over the two cut corners to bottom right;
  // the top line spans the flat part from x = 7 to 59.
  const TabShape s = tab_shape(40);
  EXPECT_EQ(s.width, 66);
  EXPECT_EQ(s.height, 24);
  EXPECT_EQ(s.polygon, (std::array<int, 12>{1, 24, 1, 7, 7, 1, 59, 1, 64, 7, 64, 24}));
  EXPECT_EQ(s.top_line, (std::array<int, 4>{7, 2, 59, 2}));
  EXPECT_EQ(s.text_x, 33);
  EXPECT_EQ(s.text_y, 13);
  EXPECT_EQ(tab_shape(41).text_x, 33);  // integer division
}

TEST(TabBar, ActiveIndexAfterDelete) {
  struct Case {
    long long active;
    // Tabs remaining after the delete, so the result is held between 0 and left - 1: 5 with 3 left
    // gives 2, and -1 gives 0.
    std::size_t left;
    long long expected;
  };
  // A, B, C with B active, A deleted: index 1 is now C. C active and deleted: B.
  for (const Case& c : std::vector<Case>{{1, 2, 1}, {2, 2, 1}, {0, 2, 0}, {0, 1, 0}, {5, 3, 2},
                                         {-1, 2, 0}})
    EXPECT_EQ(active_after_delete(c.active, c.left), c.expected) << c.active << " " << c.left;
}

}  // namespace
}  // namespace qm
