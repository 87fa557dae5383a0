/*
 * Runs the font rules as plain functions, with no window open. The settings go in as JSON;
 * resolve_font_family settles the family, setting_font_size reads the size, and window_fonts
 * derives the set of fonts from the two. tag_font and named_font then tie the chat styles to those
 * fonts. The tests put tables of good and malformed values through these functions, so a changed
 * rule shows up as the one case that differs.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/clock.h"
#include "settings/error_log.h"
#include "settings/tables.h"
#include "ui/appearance/font_rules.h"
#include "ui/view/layout.h"

namespace qm {
namespace {

// Starts from a fresh copy of the defaults, so one key differs and the rest stay usable. A null
// stored here is a present key with no text, which is not the same as an erased key; the tests
// cover both.
Settings with(const char* key, Json value) {
  Settings s = DEFAULTS();
  s[key] = std::move(value);
  return s;
}

TEST(FontFamily, ChoosesTheListedSpellingOfTheWantedFamily) {
  const std::vector<std::string> listed = {"DejaVu Sans", "Roboto Condensed", "Noto Sans", "noto sans"};
  const struct {
    const char* name;
    Json setting;
    std::vector<std::string> families;
    // The parts are the family to use, the family asked for and whether it was listed. A miss for
    // "Comic Sans" gives {"Segoe UI", "Comic Sans", false}: the wanted name is kept so that the
    // log line can name it.
    FontChoice want;
  } cases[] = {
      {"as listed", "Noto Sans", {"DejaVu Sans", "Noto Sans"}, {"Noto Sans", "Noto Sans", true}},
      {"case ignored, Tk's spelling", "roboto condensed", listed, {"Roboto Condensed", "roboto condensed", true}},
      {"the later of two spellings wins", "NOTO SANS", listed, {"noto sans", "NOTO SANS", true}},
      {"missing: current family stays", "Comic Sans", listed, {"Segoe UI", "Comic Sans", false}},
      {"empty asks for the default", "", listed, {"Roboto Condensed", "Roboto Condensed", true}},
      {"null asks for the default", nullptr, {}, {"Segoe UI", "Roboto Condensed", false}},
      {"no text asks for the default", 12, listed, {"Roboto Condensed", "Roboto Condensed", true}},
      {"family query failed", "Noto Sans", {}, {"Segoe UI", "Noto Sans", false}},
      {"non-ASCII case", "ÉCOLE", {"école"}, {"école", "ÉCOLE", true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // "Segoe UI" is passed as the family in use and is in none of the lists, so a result with that
    // name can only have come from this argument.
    EXPECT_EQ(resolve_font_family(with("font_family", c.setting), c.families, "Segoe UI"), c.want);
  }
  Settings s = DEFAULTS();
  s.erase("font_family");
  EXPECT_EQ(resolve_font_family(s, listed, "X").family, "Roboto Condensed");
  // Off Windows a miss keeps what is in use, whatever it is.
  EXPECT_EQ(resolve_font_family(with("font_family", "Nope"), listed, "Noto Sans").family, "Noto Sans");
}

TEST(FontFamily, FallbackEntryOfTheErrorLog) {
  // The message brings its own line end, which is why the log entry further down must not add
  // another.
  const std::string msg = font_fallback_message("Comic Sans", 4, "/opt/quillmot/fonts");
  EXPECT_EQ(msg, "шрифт «Comic Sans» не найден (загружено из папки fonts: 4, папка: /opt/quillmot/fonts)\n");
  // A relative folder is written as the full path.
  EXPECT_EQ(font_fallback_message("A", 0, "fonts"),
            "шрифт «A» не найден (загружено из папки fonts: 0, папка: " +
                (std::filesystem::current_path() / "fonts").string() + ")\n");
  // As an entry: the message stands in for the trace, with no second line end.
  const LocalTime t{2024, 5, 6, 7, 8, 9, 0};
  // An entry is an empty line, the time between dashes and then the text. The stamp ends at the
  // seconds; the last field of t does not show in it.
  EXPECT_EQ(error_log_entry(t, msg), "\n--- 2024-05-06 07:08:09 ---\n" + msg);
}

// Both limits belong to the range, and a value outside falls back to the default instead of the
// nearest limit: 73 gives 11, not 72. Fractions are cut, so 6.5 gives 6, and text counts only as a
// whole number, spaces around it allowed. 1e300 does not fit an int, so the range has to be
// settled before any conversion.
TEST(FontSize, OneReadingOfTheSettingWithinSixToSeventyTwo) {
  const struct {
    Json value;
    int want;
  } cases[] = {
      {11, 11}, {9, 9},   {20, 20},   {6, 6},        {72, 72},       {5, 11},     {73, 11},  {0, 11},
      {-12, 11}, {12.9, 12}, {6.5, 6}, {5.99, 11},   {"14", 14},     {" 14 ", 14}, {"14.5", 11}, {"big", 11},
      {true, 11}, {nullptr, 11}, {Json::array({12}), 11}, {1e300, 11},
  };
  for (const auto& c : cases) EXPECT_EQ(setting_font_size(with("font_size", c.value), "font_size"), c.want) << c.value.dump();
  Settings s = DEFAULTS();
  s.erase("font_size");
  EXPECT_EQ(setting_font_size(s, "font_size"), 11);
}

// The small font is two below the main size but at least 8, the badge three below but at least 7.
// Size 11 gives 9 and 8; size 9 would give 7 and 6 and is held at 8 and 7.
TEST(FontSize, DerivedFontsKeepTheirFloors) {
  const struct {
    int size, small, badge;
  } cases[] = {{9, 8, 7}, {11, 9, 8}, {20, 18, 17}, {6, 8, 7}, {10, 8, 7}, {72, 70, 69}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const WindowFonts f = window_fonts("Noto Sans", c.size);
    EXPECT_EQ(f.main, (FontDesc{"Noto Sans", c.size}));
    EXPECT_EQ(f.small, (FontDesc{"Noto Sans", c.small}));
    EXPECT_EQ(f.meta, (FontDesc{"Noto Sans", c.small, true}));
    EXPECT_EQ(f.badge, (FontDesc{"Noto Sans", c.badge, true}));
    // The fixed sizes do not follow the setting.
    EXPECT_EQ(f.title, (FontDesc{"Noto Sans", 10, true}));
    EXPECT_EQ(f.copy, (FontDesc{"Noto Sans", 10, true}));
    EXPECT_EQ(f.status, (FontDesc{"Noto Sans", 9}));
    EXPECT_EQ(f.mode, (FontDesc{"Noto Sans", 9}));
    EXPECT_EQ(f.gap, (FontDesc{"Noto Sans", 4}));
  }
  // Each part is a word of its own, so a family with spaces, brackets or a dollar sign stays one
  // unquoted element; quoting belongs to whoever builds the Tcl list.
  EXPECT_EQ(font_words({"Roboto Condensed", 11}), (std::vector<std::string>{"Roboto Condensed", "11"}));
  EXPECT_EQ(font_words({"A [b] $c", 9, true}), (std::vector<std::string>{"A [b] $c", "9", "bold"}));
}

// The order is part of the result: Tk gives a tag made later priority over an earlier one when
// both set the same option.
TEST(FontTags, ChatStylesInCreationOrderWithTheirFontsAndColours) {
  const WindowFonts f = window_fonts("F", 11);
  struct Want {
    const char* tag;
    // Empty for a style without a named font: "gap" and "badge" carry their own description, and
    // "own" sets no font at all.
    const char* named;
    std::optional<FontDesc> font;
    const char* fg;
  };
  const Want want[] = {
      {"time", "f_small", FontDesc{"F", 9}, DIM},
      {"main", "f_main", FontDesc{"F", 11}, TEXT},
      {"orig", "f_small", FontDesc{"F", 9}, MUTED},
      {"note", "f_small", FontDesc{"F", 9}, "#6f7682"},
      {"err", "f_small", FontDesc{"F", 9}, BAD},
      {"own", "", std::nullopt, ""},
      {"paused", "f_small", FontDesc{"F", 9}, GOLD_DIM},
      {"gap", "", FontDesc{"F", 4}, ""},
      {"badge", "", FontDesc{"F", 8, true}, GOLD_DIM},
  };
  const auto& styles = chat_tag_styles();
  // Has to stop the test, as the loop indexes want by the length of styles and would read past its
  // end if there were more styles.
  ASSERT_EQ(styles.size(), std::size(want));
  for (std::size_t i = 0; i < styles.size(); ++i) {
    SCOPED_TRACE(want[i].tag);
    EXPECT_EQ(styles[i].tag, want[i].tag);
    EXPECT_EQ(named_font(styles[i].font), want[i].named);
    const FontDesc* font = tag_font(f, styles[i].font);
    // tag_font returns a null pointer for a style without a font; turning it into an empty
    // optional lets "own" be compared like the others.
    EXPECT_EQ(font ? std::optional<FontDesc>(*font) : std::nullopt, want[i].font);
    EXPECT_EQ(styles[i].foreground, want[i].fg);
  }
  // No style in the table uses the meta font, so its mapping is checked separately.
  EXPECT_EQ(*tag_font(f, TagFont::meta), f.meta);
  EXPECT_EQ(named_font(TagFont::meta), "f_meta");
}

// The tag is "c" followed by the colour without its leading "#" signs. Case is kept, so two
// spellings of one colour give two tags.
TEST(FontTags, ColourStyleNamesKeepTheDigitsAsWritten) {
  const struct {
    const char* color;
    const char* tag;
  } cases[] = {
      {"#FFAA00", "cFFAA00"},  // not the tag of #ffaa00
      {"#ffaa00", "cffaa00"},
      {"##40ff40", "c40ff40"},  // every leading "#" goes
      {"40ff40", "c40ff40"},
      {"#", "c"},
  };
  for (const auto& c : cases) EXPECT_EQ(color_tag_name(c.color), c.tag) << c.color;
}

// Only the end of the name decides: ".ttf" alone passes, while "font.ttf.bak" does not.
TEST(FontFiles, TrueTypeAndOpenTypeInAnyCase) {
  for (const char* yes : {"RobotoCondensed-Regular.ttf", "A.OTF", "b.TtF", ".ttf"}) EXPECT_TRUE(is_font_file_name(yes)) << yes;
  for (const char* no : {"collection.ttc", "font.ttf.bak", "readme.txt", "ttf", "font.woff2", ""})
    EXPECT_FALSE(is_font_file_name(no)) << no;
}

}  // namespace
}  // namespace qm
