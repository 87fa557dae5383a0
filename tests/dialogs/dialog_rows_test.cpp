// Dialog placement, the two-column grid, the hourly cap text, the channel rows and the list of chats
// that are not translated automatically.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "dialogs/dialog_rows.h"
#include "settings/languages.h"

namespace qm {
namespace {

TEST(DialogPosition, LeftOfTheMainWindowElseOverlappingItAndNeverOffTheTop) {
  const struct {
    int main_x, main_y, width, height, screen_w, screen_h;
    ScreenPos expected;
  } cases[] = {
      {1000, 200, 400, 300, 1920, 1080, {588, 200}},  // room on the left: 12-pixel gap
      {100, 200, 400, 300, 1920, 1080, {140, 200}},   // no room: 40 pixels into the main window
      {412, 200, 400, 300, 1920, 1080, {0, 200}},     // exactly at the screen's left edge still fits
      {411, 200, 400, 300, 1920, 1080, {451, 200}},
      {1000, 900, 400, 500, 1920, 1080, {588, 520}},  // lifted so 60 pixels stay free below
      {1000, 900, 400, 1100, 1920, 1080, {588, 0}},   // taller than the screen: top edge
      {1000, -50, 400, 300, 1920, 1080, {588, 0}},    // main window above the screen
      {-300, 10, 400, 300, 1920, 1080, {-260, 10}},   // main window partly off the left edge
      // Past the right edge: moved left until it ends at the edge, or to the left edge when wider.
      {840, 100, 1038, 600, 1280, 720, {242, 60}},
      {800, 100, 900, 300, 1280, 720, {380, 100}},
      {1000, 100, 1300, 300, 1280, 720, {0, 100}},
      {200, 100, 1040, 300, 1280, 720, {240, 100}},  // ends exactly at the edge: stands as it is
      {1500, 100, 400, 300, 1280, 720, {880, 100}},   // main window partly off the right edge
  };
  for (const auto& c : cases)
    EXPECT_EQ(dialog_position(c.main_x, c.main_y, c.width, c.height, c.screen_w, c.screen_h), c.expected)
        << c.main_x << "," << c.main_y << " " << c.width << "x" << c.height << " on " << c.screen_w << "x"
        << c.screen_h;
}

TEST(DialogPosition, AGrownDialogIsLiftedOnlyAsFarAsItMustBe) {
  const struct {
    int y, height, screen_h, expected;
  } cases[] = {
      {100, 700, 1080, 100},  // room enough: stays
      {100, 920, 1080, 100},  // exactly 60 pixels left under it
      {100, 1000, 1080, 20},
      {100, 1020, 1080, 0},
      {300, 1100, 1080, 0},  // taller than the room: the top edge
      {-40, 300, 1080, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(dialog_top(c.y, c.height, c.screen_h), c.expected) << c.y << " " << c.height;
}

TEST(ScrollAreaFit, TheWholeContentWhileTheDialogFitsElseTheRoomLeft) {
  const struct {
    int content, footer, screen_h;
    AreaFit expected;
  } cases[] = {
      {700, 80, 1080, {700, false}},
      {940, 80, 1080, {940, false}},  // 940 + 80 leaves exactly the 60-pixel margin
      {941, 80, 1080, {940, true}},
      {1040, 62, 1080, {958, true}},
      {1040, 62, 1440, {1040, false}},
      {900, 80, 200, {kMinScrollArea, true}},  // a screen with no room still shows some rows
  };
  for (const auto& c : cases)
    EXPECT_EQ(scroll_area_fit(c.content, c.footer, c.screen_h), c.expected) << c.content << " on " << c.screen_h;
}

TEST(ScrollToShow, ARowOutOfViewComesInWithItsPadding) {
  const struct {
    const char* name;
    int row_top, row_height, view_top;
    std::optional<double> expected;  // over 1000 pixels of content in a view of 400
  } cases[] = {
      {"in view", 100, 20, 0, std::nullopt},
      {"at the view's lower edge", 380, 20, 0, std::nullopt},
      {"below: its bottom and the padding at the lower edge", 500, 20, 0, 0.14},
      {"above: its top and the padding at the upper edge", 300, 20, 500, 0.28},
      {"partly above", 490, 20, 500, 0.47},
      {"near the end: no further than the content", 975, 20, 0, 0.6},
      {"near the start", 5, 20, 300, 0.0},
      {"taller than the view: its top", 100, 450, 300, 0.1},
      {"as tall as the view with no room for padding", 500, 396, 0, 0.498},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<double> to = scroll_to_show(c.row_top, c.row_height, c.view_top, 400, 1000, 20);
    ASSERT_EQ(to.has_value(), c.expected.has_value());
    if (to) {
      EXPECT_NEAR(*to, *c.expected, 1e-9);
    }
  }
  EXPECT_EQ(scroll_to_show(10, 20, 0, 400, 0, 20), std::nullopt) << "no content yet";
}

TEST(GridCells, ColumnMajorWithTheExtraItemInTheFirstColumn) {
  using C = GridCell;
  const struct {
    std::size_t count;
    std::vector<GridCell> cells;
  } cases[] = {
      {0, {}},
      {1, {C{0, 0}}},
      {2, {C{0, 0}, C{0, 1}}},
      {4, {C{0, 0}, C{1, 0}, C{0, 1}, C{1, 1}}},
      {5, {C{0, 0}, C{1, 0}, C{2, 0}, C{0, 1}, C{1, 1}}},
  };
  for (const auto& c : cases) EXPECT_EQ(grid_cells(c.count), c.cells) << c.count;

  const std::vector<GridCell> sixteen = grid_cells(16);
  EXPECT_EQ(sixteen[7], (C{7, 0}));
  EXPECT_EQ(sixteen[8], (C{0, 1}));
  EXPECT_EQ(sixteen[15], (C{7, 1}));
}

TEST(CapValue, DigitsAloneGiveTheirNumberAnythingElseIsOff) {
  const struct {
    const char* text;
    long long value;
  } cases[] = {
      {"300", 300},
      {" 300 \n", 300},
      {"\t50", 50},
      {"0", 0},
      {"007", 7},
      {"", 0},
      {"   ", 0},
      {"off", 0},
      {"3 0", 0},
      {"-5", 0},
      {"+5", 0},
      {"1_000", 0},
      {"2.5", 0},
      {"²", 0},                        // a digit to str.isdigit that int() cannot read
      {"99999999999999999999999", 0},  // beyond every cap
  };
  for (const auto& c : cases) EXPECT_EQ(cap_value(c.text), c.value) << '"' << c.text << '"';
}

TEST(CapValue, TheOffEntryIsZeroInEveryInterfaceLanguage) {
  for (const auto& [code, name] : UI_LANGS) {
    const Tr T(code);
    EXPECT_EQ(cap_value(T("pub_cap_off")), 0) << code;
  }
}

std::vector<std::string> labels(const std::vector<ChannelRow>& rows) {
  std::vector<std::string> out;
  for (const ChannelRow& r : rows) out.push_back(r.label);
  return out;
}

TEST(ChannelRows, NumberedFirstInNumberOrderThenByCodePoint) {
  const struct {
    const char* known;  // known_channels as JSON
    std::vector<std::string> labels;
  } cases[] = {
      {R"({"Trade": 2, "General": 1, "LookingForGroup": 0, "custom": 0})",
       {"1. General", "2. Trade", "LookingForGroup", "custom"}},
      // 99 sorts among the channels without a number, by name; above 99 after them
      {R"({"Zed": 99, "Mid": null, "Alpha": 0, "Big": 120, "One": 1})",
       {"1. One", "Alpha", "Mid", "99. Zed", "120. Big"}},
      // upper case before lower case, code point order beyond ASCII
      {R"({"b": 0, "B": 0, "Ä": 0, "z": 0, "Я": 0, "a": 0})", {"B", "a", "b", "z", "Ä", "Я"}},
      // hand-edited numbers: a whole-number text counts, anything else is unknown
      {R"({"Text": "3", "Frac": 2.7, "Word": "two", "Flag": true, "List": [1]})",
       {"2. Frac", "3. Text", "Flag", "List", "Word"}},
      {R"({})", {}},
      {R"([["Trade", 2]])", {}},  // not a map
      {R"(null)", {}},
  };
  for (const auto& c : cases) {
    const auto known = json_load(c.known);
    ASSERT_TRUE(known) << c.known;
    EXPECT_EQ(labels(channel_rows(*known)), c.labels) << c.known;
  }
  const std::vector<ChannelRow> rows = channel_rows(*json_load(R"({"Trade": 2, "x": 0})"));
  EXPECT_EQ(rows[0], (ChannelRow{"Trade", 2, "2. Trade"}));
  EXPECT_EQ(rows[1], (ChannelRow{"x", 0, "x"}));
}

TEST(TrChatItems, EveryItemButTheNeverTranslatedEmotesInTableOrder) {
  std::vector<std::string> keys;
  for (const ChatItem& item : tr_chat_items()) keys.push_back(tr_item_key(item));
  EXPECT_EQ(keys, (std::vector<std::string>{"t:1", "t:2", "t:7", "t:8", "t:3", "t:12", "t:18", "t:5", "t:14", "t:6",
                                            "t:15", "t:16", "t:10", "t:17"}));
  EXPECT_EQ(tr_channel_key("Trade - City"), "c:Trade - City");
}

TEST(MergeTrOff, RowsRewriteTheirOwnKeysAndLeaveEveryOtherEntry) {
  using V = std::vector<std::string>;
  const struct {
    const char* what;
    V current;
    std::vector<TrChoice> rows;
    V expected;
  } cases[] = {
      {"unchecking whisper adds its key", {}, {{"t:1", true}, {"t:3", false}}, {"t:3"}},
      {"keys no row shows survive in their order",
       {"t:11", "c:Gone", "junk"},
       {{"t:1", true}, {"c:Trade", true}},
       {"t:11", "c:Gone", "junk"}},
      {"a checked row's key goes however often it stood", {"t:3", "x", "t:3"}, {{"t:3", true}}, {"x"}},
      {"an unchecked row's key stands once, after the others",
       {"t:3", "x", "t:3"},
       {{"t:3", false}},
       {"x", "t:3"}},
      {"chat rows before channel rows, in row order",
       {"c:A", "z", "t:1"},
       {{"t:1", false}, {"t:2", false}, {"c:A", true}, {"c:B", false}},
       {"z", "t:1", "t:2", "c:B"}},
      {"no rows at all", {"t:1", "c:A"}, {}, {"t:1", "c:A"}},
  };
  for (const auto& c : cases) EXPECT_EQ(merge_tr_off(c.current, c.rows), c.expected) << c.what;
}

TEST(ChannelsNoneNote, WordedInEveryInterfaceLanguage) {
  std::set<std::string> texts;
  for (const auto& [code, name] : UI_LANGS) {
    const std::string text = channels_none_note(Tr(code));
    EXPECT_FALSE(text.empty()) << code;
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), UI_LANGS.size()) << "each language has its own wording";
  EXPECT_EQ(channels_none_note(Tr("en")), "The list appears once the addon sends your channels from the game.");
}

}  // namespace
}  // namespace qm
