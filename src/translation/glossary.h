// Game-term glossary for a Classic-style realm: for one chat message, a short hint line for every
// place name, abbreviation or nickname it mentions, so the model knows what "DM" or "копи" means.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/regex.h"

namespace qm {

struct GlossaryTerm {
  std::string_view aliases;  // "|"-separated; a leading "=" means exact letter case
  std::string_view en;
  std::string_view ru;  // the official name in the Russian client; en when there is none
  std::string_view what;
};

// The table, in order: dungeons, raids, battlegrounds, cities, towns, zones. A row is all it
// takes to add a term.
extern const std::span<const GlossaryTerm> TERMS;

// An alias may not touch a word character, an apostrophe or a right single quotation mark.
inline constexpr std::string_view GLOSSARY_WORD = R"([\w'’])";

struct GlossaryIndexEntry {
  Regex rx;
  std::string en, ru, what;
  std::string alias;  // as shown in hint lines: no "=", no surrounding blanks
};

// One entry per alias in table order, compiled on first use and read-only afterwards.
const std::vector<GlossaryIndexEntry>& glossary_index();

// At most limit hint lines, in table order, one per English name; never throws for any text.
// A cheap token test picks the few patterns that can match; only those run.
std::vector<std::string> hints(std::string_view text, std::size_t limit = 6);
// The same lines found by trying every pattern in turn (the reference for hints).
std::vector<std::string> hints_every_pattern(std::string_view text, std::size_t limit = 6);

}  // namespace qm
