// The texts of one further interface language.
#pragma once
#include <map>
#include <string>
#include <unordered_map>

namespace qm {

struct LocaleTable {
  std::map<std::string, std::string> NAMES;           // language code -> its name in this language
  std::map<int, std::string> TYPES;                   // chat type code -> label
  std::map<int, std::string> SHORT;                   // chat type code -> short label
  std::unordered_map<std::string, std::string> S;     // text key -> text
};

const LocaleTable& locale_de();
const LocaleTable& locale_es();
const LocaleTable& locale_fr();
const LocaleTable& locale_it();
const LocaleTable& locale_ja();
const LocaleTable& locale_ko();
const LocaleTable& locale_pl();
const LocaleTable& locale_pt();
const LocaleTable& locale_tr();
const LocaleTable& locale_uk();
const LocaleTable& locale_zh();

}  // namespace qm
