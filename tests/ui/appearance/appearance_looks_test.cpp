/*
 * Checks how a stored look, a colour with an opacity from 0 to 100, becomes what the window
 * paints. stored_look, region_look and selection_look read the JSON and replace unusable parts
 * with defaults. The resulting Look and a LayerSupport then decide together whether a region is
 * painted, cut out as a hole or given a translucent window behind it. Tk is not needed: names()
 * answers for its colour names, and the rest is arithmetic on Rgb values.
 */
#include <gtest/gtest.h>

#include "settings/tables.h"
#include "ui/appearance/looks.h"

namespace qm {
namespace {

// Takes both parts as Json, not as text and number, so that the cases can store values of the
// wrong type.
Json record(Json color, Json op) { return {{"color", std::move(color)}, {"op", std::move(op)}}; }

// Two records serve three regions: head and foot both read "panel", and only the feed reads
// "feed".
Settings looks(Json panel, Json feed) {
  Settings s = DEFAULTS();
  s["look"] = {{"panel", std::move(panel)}, {"feed", std::move(feed)}};
  return s;
}

// Stands in for Tk's colour names.
std::optional<Rgb> names(std::string_view name) {
  // Knows just two names; any other gets no colour, as a name Tk does not know would.
  if (name == "red") return Rgb{255, 0, 0};
  if (name == "dark slate gray") return Rgb{47, 79, 79};
  return std::nullopt;
}

constexpr LayerSupport kFull{true, true};         // holes and translucency (a compositor runs)
constexpr LayerSupport kHolesOnly{true, false};   // no compositor
constexpr LayerSupport kNone{false, false};       // no colour key at all

// Three, six, nine or twelve hex digits are accepted, and each channel keeps its leading eight
// bits: "#123456789" splits into 123, 456 and 789 and gives 12, 45 and 78. A single digit is
// doubled, so "#abc" gives aa, bb, cc. A name is only classed as a name here and has no colour
// until a lookup supplies one.
TEST(LookColors, FormsTkReadsWithoutAskingIt) {
  const struct {
    const char* text;
    ColorForm form;
    std::optional<Rgb> rgb;
  } cases[] = {
      {"#abc", ColorForm::hex, Rgb{0xaa, 0xbb, 0xcc}},
      {"#ABCDEF", ColorForm::hex, Rgb{0xab, 0xcd, 0xef}},
      {"#123456789", ColorForm::hex, Rgb{0x12, 0x45, 0x78}},
      {"#0123456789ab", ColorForm::hex, Rgb{0x01, 0x45, 0x89}},
      {"#010203", ColorForm::hex, Rgb{1, 2, 3}},
      {"red", ColorForm::name, std::nullopt},
      {"dark slate gray", ColorForm::name, std::nullopt},
      {"", ColorForm::invalid, std::nullopt},
      {"#", ColorForm::invalid, std::nullopt},
      {"#12", ColorForm::invalid, std::nullopt},
      {"#1234", ColorForm::invalid, std::nullopt},
      {"#1234567", ColorForm::invalid, std::nullopt},
      {"#1234567890abc", ColorForm::invalid, std::nullopt},
      {"#12345g", ColorForm::invalid, std::nullopt},
      {"##12345", ColorForm::invalid, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(color_form(c.text), c.form);
    EXPECT_EQ(hex_color_rgb(c.text), c.rgb);
  }
  EXPECT_EQ(usable_color("red", names), (Rgb{255, 0, 0}));
  EXPECT_EQ(usable_color("red"), std::nullopt) << "a name nobody checked is not taken";
  EXPECT_EQ(usable_color("nosuch", names), std::nullopt);
  EXPECT_EQ(usable_color("#12", names), std::nullopt) << "the lookup is only for names";
  EXPECT_EQ(usable_color("#fff", names), (Rgb{255, 255, 255}));
}

// Colour and opacity fall back separately: "nosuch" with 30 becomes the default colour, still at
// 30. Numbers are cut and held to the range, 59.9 to 59 and 250 to 100, and digits in text are
// read. Only a record that is no object loses both parts.
TEST(Looks, StoredLooksReadAsTheWindowUsesThem) {
  const struct {
    const char* name;
    Json stored;
    Look want;
  } cases[] = {
      {"as stored", record("#336699", 55), {"#336699", {0x33, 0x66, 0x99}, 55}},
      {"case kept", record("#FFAA00", 100), {"#FFAA00", {0xff, 0xaa, 0x00}, 100}},
      {"short hex", record("#abc", 40), {"#abc", {0xaa, 0xbb, 0xcc}, 40}},
      {"Tk name", record("dark slate gray", 0), {"dark slate gray", {47, 79, 79}, 0}},
      {"unknown name: default colour", record("nosuch", 30), {PANEL, {0x17, 0x14, 0x0f}, 30}},
      {"malformed hex: default colour", record("#12345", 30), {PANEL, {0x17, 0x14, 0x0f}, 30}},
      {"colour no text", record(12, 30), {PANEL, {0x17, 0x14, 0x0f}, 30}},
      {"op held to 0..100", record("#000000", 250), {"#000000", {0, 0, 0}, 100}},
      {"negative op", record("#000000", -5), {"#000000", {0, 0, 0}, 0}},
      {"fractional op cut", record("#000000", 59.9), {"#000000", {0, 0, 0}, 59}},
      {"op as text", record("#000000", "70"), {"#000000", {0, 0, 0}, 70}},
      {"op of another type", record("#000000", true), {"#000000", {0, 0, 0}, 100}},
      {"record no object", "#000000", {PANEL, {0x17, 0x14, 0x0f}, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The feed gets a valid record of its own, so a region that read the wrong one would show BG
    // at 60.
    const Settings s = looks(c.stored, record(BG, 60));
    EXPECT_EQ(stored_look(s, "panel", names), c.want);
    EXPECT_EQ(region_look(s, Region::head, names), c.want);
    EXPECT_EQ(region_look(s, Region::foot, names), c.want);
  }
  // The feed's own default.
  EXPECT_EQ(region_look(looks(record(PANEL, 100), record("bad", "bad")), Region::feed),
            (Look{BG, {0x0c, 0x0b, 0x0a}, 60}));
  // With the whole "look" entry gone the result is the same as with a malformed record.
  Settings s = DEFAULTS();
  s.erase("look");
  EXPECT_EQ(region_look(s, Region::feed), (Look{BG, {0x0c, 0x0b, 0x0a}, 60}));
  // The selection is a single record directly under "sel", not one per area.
  s["sel"] = record("#ff0000", 80);
  EXPECT_EQ(selection_look(s), (Look{"#ff0000", {255, 0, 0}, 80}));
  s["sel"] = "nonsense";
  EXPECT_EQ(selection_look(s), (Look{SEL, {0x2b, 0x24, 0x17}, 100}));
}

TEST(Looks, RegionNamesAndKeys) {
  EXPECT_EQ(region_name(Region::head), "head");
  EXPECT_EQ(region_name(Region::feed), "feed");
  EXPECT_EQ(region_name(Region::foot), "foot");
  for (Region r : kRegions) EXPECT_EQ(look_key(r), area_key(region_name(r)));
}

// A region below 100 becomes a hole if it can be shown as one: at 60 it needs a compositor,
// because a translucent window has to supply its colour, while at 0 nothing is behind it and holes
// alone are enough. Without hole support each opacity is painted opaque.
TEST(Looks, HolesBackWindowsAndBackgroundsPerOpacity) {
  const struct {
    int op;
    LayerSupport support;
    bool hole, back;
  } cases[] = {
      {100, kFull, false, false},    {99, kFull, true, true},      {60, kFull, true, true},
      {1, kFull, true, true},        {0, kFull, true, false},      // a bare hole
      {60, kHolesOnly, false, false},  // no compositor: opaque, as its back window would be
      {0, kHolesOnly, true, false},  {100, kHolesOnly, false, false},
      {60, kNone, false, false},     {0, kNone, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << c.op << " holes " << c.support.holes << " translucency "
                                    << c.support.translucency);
    const Look look{"#336699", {0x33, 0x66, 0x99}, c.op};
    EXPECT_EQ(is_hole(look, c.support), c.hole);
    EXPECT_EQ(region_bg(look, c.support), c.hole ? CLEAR_KEY : "#336699");
    EXPECT_EQ(needs_back_window(look, c.support), c.back);
    // The same opacity is tried in the panel and then in the feed, with the other one opaque: a
    // single hole in either is enough to make the window layered.
    EXPECT_EQ(is_layered(looks(record("#336699", c.op), record(BG, 100)), c.support), c.hole);
    EXPECT_EQ(is_layered(looks(record(PANEL, 100), record("#336699", c.op)), c.support), c.hole);
  }
  EXPECT_DOUBLE_EQ(back_alpha({"#000000", {}, 55}), 0.55);
}

// Once a look in the colour key itself turned its opaque region into a hole.
TEST(Looks, ALookInTheColourKeyIsPaintedInItsNearestOtherColour) {
  // The second spelling has four digits per channel and reduces to the same 1, 2, 3. The
  // comparison must therefore go by the colour and not by its text. The replacement differs by one
  // step of blue.
  for (const char* key : {"#010203", "#010102020303"}) {
    SCOPED_TRACE(key);
    for (const auto& [op, support] : {std::pair{100, kFull}, std::pair{60, kHolesOnly}, std::pair{100, kNone}})
      EXPECT_EQ(region_bg({key, {1, 2, 3}, op}, support), "#010204");
    EXPECT_EQ(region_bg({key, {1, 2, 3}, 60}, kFull), CLEAR_KEY) << "a hole stays a hole";
  }
  EXPECT_EQ(region_bg({"#010204", {1, 2, 4}, 100}, kFull), "#010204");
}

// Starts with the default backgrounds, the colour key and its replacement, and only grows as looks
// are added. Spelling in upper or lower case makes no difference, for hex colours and names alike.
TEST(Looks, BackgroundFamilyRecognisesEveryLookColourUsed) {
  BackgroundFamily f;
  for (const char* c : {PANEL, BG, CLEAR_KEY, "#010204", "#17140F"}) EXPECT_TRUE(f.contains(c)) << c;
  EXPECT_FALSE(f.contains(BTN_BG));
  EXPECT_FALSE(f.contains("#336699"));
  f.add("#336699");
  f.add("#FFAA00");
  f.add("Red");
  EXPECT_TRUE(f.contains("#336699"));
  EXPECT_TRUE(f.contains("#ffaa00"));
  EXPECT_TRUE(f.contains("RED"));
  f.add(BTN_BG);  // a look in the button's colour: from now on buttons of that colour follow too
  EXPECT_TRUE(f.contains(BTN_BG));
}

// Each channel is mixed as selection times opacity plus feed times the rest, then rounded: ff at
// 50 over 00 is 127.5 and gives 80. An opacity of 0 gives an empty text, which means no fill.
TEST(Looks, SelectedFillLaysTheSelectionOverTheFeedColour) {
  const Look feed{"#000000", {0, 0, 0}, 0};  // a hole: the fill still uses its colour
  const struct {
    Look sel;
    const char* want;
  } cases[] = {
      {{"#ff8040", {0xff, 0x80, 0x40}, 100}, "#ff8040"},
      {{"#ff8040", {0xff, 0x80, 0x40}, 50}, "#804020"},
      {{"#ff8040", {0xff, 0x80, 0x40}, 0}, ""},
      {{"red", {255, 0, 0}, 100}, "#ff0000"},
      {{"#abc", {0xaa, 0xbb, 0xcc}, 100}, "#aabbcc"},
      {{"#010203", {1, 2, 3}, 100}, "#010204"},  // never the colour key
  };
  for (const auto& c : cases) EXPECT_EQ(selected_fill(c.sel, feed), c.want) << c.sel.color << " " << c.sel.op;
  // The feed's own opacity of 60 plays no part: red is 43 * 0.6 + 12 * 0.4 = 30.6, rounded to 31,
  // which is 1f.
  EXPECT_EQ(selected_fill({"#2b2417", {0x2b, 0x24, 0x17}, 60}, {"#0c0b0a", {0x0c, 0x0b, 0x0a}, 60}), "#1f1a12");
}

// Panel and feed are both holes here, one translucent and one bare.
TEST(Looks, APreviewedLookWithAClearFeedIsLayered) {
  Settings s = DEFAULTS();
  s["look"] = {{"panel", record("#112233", 80)}, {"feed", record("#445566", 0)}};
  s["sel"] = record("#778899", 40);
  EXPECT_TRUE(is_layered(s, kFull));
  EXPECT_EQ(region_bg(region_look(s, Region::feed), kFull), CLEAR_KEY);
}

}  // namespace
}  // namespace qm
