#include "translation/glossary.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/pytext.h"

namespace qm {
namespace {

using Lines = std::vector<std::string>;

const std::string DM_LINE =
    "\"DM\" = Deadmines (official Russian name: Мёртвые копи) — dungeon (DM usually means "
    "Deadmines; with East/West/North/tribute it means Dire Maul)";

TEST(GlossaryTable, RowsAndAliases) {
  ASSERT_EQ(TERMS.size(), 73u);
  EXPECT_EQ(TERMS.front().en, "Ragefire Chasm");
  EXPECT_EQ(TERMS[20].en, "Molten Core");     // first raid
  EXPECT_EQ(TERMS[29].en, "Warsong Gulch");   // first battleground
  EXPECT_EQ(TERMS[32].en, "Stormwind");       // first city
  EXPECT_EQ(TERMS[38].en, "The Crossroads");  // first town
  EXPECT_EQ(TERMS[41].en, "Stranglethorn Vale");  // first zone
  EXPECT_EQ(TERMS.back().en, "Azshara");
  EXPECT_EQ(glossary_index().size(), 219u);
  std::set<std::string_view> names;
  for (const auto& t : TERMS) {
    EXPECT_TRUE(names.insert(t.en).second) << "duplicate English name " << t.en;
    EXPECT_FALSE(t.what.empty()) << t.en;
  }
  for (const auto& e : glossary_index()) {
    EXPECT_FALSE(starts_with(e.alias, "=")) << e.alias;
    EXPECT_EQ(e.alias, py_strip(e.alias));
  }
}

struct HintCase {
  const char* name;
  std::string text;
  Lines lines;
};

class Hints : public ::testing::TestWithParam<HintCase> {};

TEST_P(Hints, Lines) { EXPECT_EQ(hints(GetParam().text), GetParam().lines) << GetParam().text; }

const std::string SW_LINE = "\"SW\" = Stormwind (official Russian name: Штормград) — city";
const std::string IF_LINE = "\"IF\" = Ironforge (official Russian name: Стальгорн) — city";
const std::string DEADMINES_LINE =
    "\"deadmines\" = Deadmines (official Russian name: Мёртвые копи) — dungeon (DM usually means "
    "Deadmines; with East/West/North/tribute it means Dire Maul)";
const std::string DIRE_MAUL_LINE =
    "\"dire maul\" = Dire Maul (official Russian name: Забытый Город) — dungeon (East/West/North "
    "wings)";

INSTANTIATE_TEST_SUITE_P(
    Cases, Hints,
    ::testing::Values(
        HintCase{"lowercase_latin", "lfm dm need heal", {DM_LINE}},
        // The alias is shown as the table has it, in its case and script.
        HintCase{"cyrillic", "дм идём?",
                 {"\"ДМ\" = Deadmines (official Russian name: Мёртвые копи) — dungeon (DM usually "
                  "means Deadmines; with East/West/North/tribute it means Dire Maul)"}},
        HintCase{"cyrillic_upper_in_text", "КОПИ кто?",
                 {"\"копи\" = Deadmines (official Russian name: Мёртвые копи) — dungeon (DM "
                  "usually means Deadmines; with East/West/North/tribute it means Dire Maul)"}},
        // Table order, not message order.
        HintCase{"table_order", "if you go to IF, meet me in SW", {SW_LINE, IF_LINE}},
        HintCase{"exact_case_alias", "meet me in sw if you can", {SW_LINE}},
        HintCase{"exact_case_st", "st is a word here, ST is the temple",
                 {"\"ST\" = Sunken Temple (official Russian name: Затонувший храм) — dungeon "
                  "(Temple of Atal'Hakkar)"}},
        HintCase{"plural_no_match", "DMs anyone", {}},
        HintCase{"apostrophe_edge", "DM's boss", {}},
        HintCase{"right_quote_edge", "DM’s boss", {}},
        HintCase{"letter_before", "xDM", {}},
        HintCase{"digit_after", "DM2", {}},
        HintCase{"underscore_after", "DM_", {}},
        HintCase{"comma_after", "DM, anyone?", {DM_LINE}},
        HintCase{"brackets", "[Deadmines] run", {DEADMINES_LINE}},
        HintCase{"cyrillic_letter_edge", "дмитрий", {}},
        // A row's first alias in table order wins; one line per English name.
        HintCase{"first_alias_wins", "deadmines DM", {DM_LINE}},
        HintCase{"two_rows_from_one_phrase", "arathi basin",
                 {"\"arathi basin\" = Arathi Basin (official Russian name: Низина Арати) — "
                  "battleground",
                  "\"arathi\" = Arathi Highlands (official Russian name: Нагорье Арати) — zone"}},
        HintCase{"no_russian_name", "barrow deeps tonight",
                 {"\"barrow deeps\" = Barrow Deeps — raid in WoW Zoravel (no official Russian "
                  "name known — keep English)"}},
        HintCase{"russian_name_differs", "the barrens chat",
                 {"\"barrens\" = The Barrens (official Russian name: Степи) — zone"}},
        HintCase{"limit_six", "brd, ubrs, strat, scholo, MC, BWL, ony and naxx",
                 {"\"BRD\" = Blackrock Depths (official Russian name: Глубины Чёрной горы) — "
                  "dungeon",
                  "\"UBRS\" = Upper Blackrock Spire (official Russian name: Верхняя часть пика "
                  "Чёрной горы) — dungeon",
                  "\"strat\" = Stratholme (official Russian name: Стратхольм) — dungeon (live/UD "
                  "side)",
                  "\"scholo\" = Scholomance (official Russian name: Некроситет) — dungeon",
                  "\"MC\" = Molten Core (official Russian name: Огненные Недра) — raid",
                  "\"ony\" = Onyxia's Lair (official Russian name: Логово Ониксии) — raid"}},
        HintCase{"apostrophe_in_alias", "zul'farrak today",
                 {"\"zul'farrak\" = Zul'Farrak (official Russian name: Зул'Фаррак) — dungeon"}},
        HintCase{"right_quote_not_apostrophe", "zul’farrak today", {}},
        HintCase{"one_blank", "dire maul east", {DIRE_MAUL_LINE}},
        HintCase{"two_blanks", "dire  maul east", {}},
        HintCase{"line_break", "dire\nmaul east", {}},
        HintCase{"digits_in_alias", "AQ40 tonight",
                 {"\"AQ40\" = Temple of Ahn'Qiraj (official Russian name: Храм Ан'Киража) — raid "
                  "(40 players)"}},
        HintCase{"empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HintsLimit, SmallerLimit) {
  EXPECT_EQ(hints("if you go to IF, meet me in SW", 1), Lines{SW_LINE});
  EXPECT_TRUE(hints("SW", 0).empty());
}

// hints runs only the patterns whose first word occurs as a token of the text; that must never
// change a result. Every alias is tried in several spellings and surroundings, with characters
// that fold or count as word characters in unusual ways.
TEST(HintsPrefilter, SameLinesAsTryingEveryPattern) {
  const std::vector<std::string> around = {
      "", " ", "x", "_", "'", "’", "2", "²", "½", "\u0301", ",", "[", "]", "-", "\n", "  ", "ж",
      "İ", "ſ", "\u212A"};
  std::vector<std::string> texts = {
      "ſtrat", "ſcholo", "\u212Aопи", "ᲂрг", "ᲀсг", "İF", "ıf", "DM\u0301", "d\u0301m",
      "zul’farrak", "un’goro", "UN'GORO", "dire  maul", "Dire Maul", "DIRE\tMAUL",
      "arathi basin arathi", "ак20", "АК20", "aq20x", "brd,ubrs;strat.scholo!mc?bwl:ony naxx",
      "lfm dm need heal", "ВЗЯТЬ В ДМ", "Мёртвые КОПИ", "мертвые копи", "ёж", "Thunder Bluff TB"};
  for (const auto& term : TERMS) {
    for (const std::string& part : py_split(term.aliases, "|")) {
      std::string alias = part;
      while (starts_with(alias, "=")) alias.erase(0, 1);
      for (const auto& before : around)
        for (const auto& after : {std::string(""), std::string("'s"), std::string(" ok"), before})
          texts.push_back(before + alias + after);
      texts.push_back(py_upper(alias));
      texts.push_back(py_lower(alias));
      texts.push_back(replace_all(alias, " ", "  "));
    }
  }
  for (const auto& text : texts)
    ASSERT_EQ(hints(text, 100), hints_every_pattern(text, 100)) << text;
}

}  // namespace
}  // namespace qm
