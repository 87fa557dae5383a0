// Players name places by abbreviations and nicknames that a model may not know ("DM", "копи"). For
// each request this finds the terms a message names and gives the model one hint line for each.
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
  std::string_view ru;  // as the Russian game client names it; en where it has no name of its own
  std::string_view what;
};

// Dungeons, raids, battlegrounds, cities, towns, zones; the order decides which hints win the
// limit. A new term needs a new row and nothing else.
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
