#include "translation/glossary.h"

#include <algorithm>
#include <unordered_map>

#include <unicode/uchar.h>

#include "base/pytext.h"
#include "base/utf8.h"
#include "translation/char_class.h"

namespace qm {
namespace {

constexpr GlossaryTerm kTerms[] = {
    // Dungeons
    {"RFC|огненная пропасть", "Ragefire Chasm", "Огненная пропасть", "dungeon"},
    {"WC|ВК|пещеры стенаний", "Wailing Caverns", "Пещеры Стенаний", "dungeon"},
    {"DM|deadmines|ДМ|мертвые копи|мёртвые копи|копи", "Deadmines", "Мёртвые копи",
     "dungeon (DM usually means Deadmines; with East/West/North/tribute it means Dire Maul)"},
    {"SFK|СФК|шадоуфанг", "Shadowfang Keep", "Крепость Тёмного Клыка", "dungeon"},
    {"BFD|БФД", "Blackfathom Deeps", "Непроглядная Пучина", "dungeon"},
    {"stocks|stockade|стокс", "The Stockade", "Тюрьма", "dungeon in Stormwind"},
    {"gnomer|gnomeregan|гномер|гномрег|гномреган", "Gnomeregan", "Гномреган", "dungeon"},
    {"RFK|РФК", "Razorfen Kraul", "Лабиринты Иглошкурых", "dungeon"},
    {"SM|СМ|монастырь|scarlet monastery", "Scarlet Monastery", "Монастырь Алого ордена",
     "dungeon with wings: GY/graveyard = Кладбище, Lib/library = Библиотека, Arm/armory = Оружейная, Cath/cathedral = Собор"},
    {"RFD|РФД", "Razorfen Downs", "Курганы Иглошкурых", "dungeon"},
    {"ulda|uld|uldaman|улда|ульдаман", "Uldaman", "Ульдаман", "dungeon"},
    {"ZF|ЗФ|zul'farrak|зул'фаррак", "Zul'Farrak", "Зул'Фаррак", "dungeon"},
    {"mara|maraudon|мара|мародон", "Maraudon", "Мародон", "dungeon"},
    {"=ST|sunken temple|затонувший храм|сунка", "Sunken Temple", "Затонувший храм",
     "dungeon (Temple of Atal'Hakkar)"},
    {"BRD|БРД|брд|blackrock depths", "Blackrock Depths", "Глубины Чёрной горы", "dungeon"},
    {"LBRS|ЛБРС|нбрс", "Lower Blackrock Spire", "Нижняя часть пика Чёрной горы", "dungeon"},
    {"UBRS|УБРС|вбрс", "Upper Blackrock Spire", "Верхняя часть пика Чёрной горы", "dungeon"},
    {"diremaul|dire maul|забытый город", "Dire Maul", "Забытый Город",
     "dungeon (East/West/North wings)"},
    {"strat|strath|stratholme|страт|стратхольм", "Stratholme", "Стратхольм",
     "dungeon (live/UD side)"},
    {"scholo|scholomance|шоло|некроситет", "Scholomance", "Некроситет", "dungeon"},
    // Raids
    {"MC|МК|molten core|огненные недра", "Molten Core", "Огненные Недра", "raid"},
    {"ony|onyxia|оня|онька|ониксия", "Onyxia's Lair", "Логово Ониксии", "raid"},
    {"BWL|БВЛ|blackwing lair|логово крыла тьмы", "Blackwing Lair", "Логово Крыла Тьмы", "raid"},
    {"ZG|ЗГ|zul'gurub|зул'гуруб", "Zul'Gurub", "Зул'Гуруб", "raid"},
    {"AQ20|аку20|ак20", "Ruins of Ahn'Qiraj", "Руины Ан'Киража", "raid (20 players)"},
    {"AQ40|аку40|ак40", "Temple of Ahn'Qiraj", "Храм Ан'Киража", "raid (40 players)"},
    {"naxx|naxxramas|накс|наксы|наксрамас", "Naxxramas", "Наксрамас", "raid"},
    {"hyjal|хиджал", "Hyjal Summit", "Вершина Хиджала", "raid in WoW Zoravel"},
    {"barrow deeps", "Barrow Deeps", "Barrow Deeps",
     "raid in WoW Zoravel (no official Russian name known — keep English)"},
    // Battlegrounds
    {"WSG|ВСГ|WS|warsong", "Warsong Gulch", "Ущелье Песни Войны", "battleground"},
    {"AB|АБ|arathi basin", "Arathi Basin", "Низина Арати", "battleground"},
    {"AV|АВ|alterac valley|альтерак", "Alterac Valley", "Альтеракская долина", "battleground"},
    // Cities
    {"SW|stormwind|штормград", "Stormwind", "Штормград", "city"},
    {"=IF|ironforge|стальгорн", "Ironforge", "Стальгорн", "city"},
    {"darnassus|дарнас", "Darnassus", "Дарнас", "city"},
    {"org|orgri|orgrimmar|орг|оргриммар", "Orgrimmar", "Оргриммар", "city"},
    {"UC|undercity|подгород|андер", "Undercity", "Подгород", "city"},
    {"TB|thunder bluff|громовой утес|громовой утёс", "Thunder Bluff", "Громовой Утёс", "city"},
    // Towns
    {"XR|crossroads|перекресток|перекрёсток|кроссроудс", "The Crossroads", "Перекрёсток",
     "town in the Barrens"},
    {"=BB|booty bay|пиратская бухта", "Booty Bay", "Пиратская Бухта", "town in Stranglethorn"},
    {"gadgetzan|прибамбасск", "Gadgetzan", "Прибамбасск", "town in Tanaris"},
    // Zones
    {"STV|СТВ|stranglethorn|тернистая", "Stranglethorn Vale", "Тернистая долина", "zone"},
    {"EPL|epl|eastern plaguelands|впз|вчз", "Eastern Plaguelands", "Восточные Чумные земли",
     "zone"},
    {"WPL|western plaguelands|зчз", "Western Plaguelands", "Западные Чумные земли", "zone"},
    {"hinterlands|hinter|внутренние земли", "The Hinterlands", "Внутренние земли", "zone"},
    {"ungoro|un'goro|унгоро|ун'горо", "Un'Goro Crater", "Кратер Ун'Горо", "zone"},
    {"winterspring|зимние ключи", "Winterspring", "Зимние Ключи", "zone"},
    {"searing gorge|тлеющее", "Searing Gorge", "Тлеющее ущелье", "zone"},
    {"burning steppes|пылающие степи", "Burning Steppes", "Пылающие степи", "zone"},
    {"duskwood|сумеречный лес", "Duskwood", "Сумеречный лес", "zone"},
    {"westfall|западный край", "Westfall", "Западный Край", "zone"},
    {"redridge|красногорье", "Redridge Mountains", "Красногорье", "zone"},
    {"elwynn|элвинн", "Elwynn Forest", "Элвиннский лес", "zone"},
    {"barrens|баррены", "The Barrens", "Степи", "zone"},
    {"ashenvale|ясеневый", "Ashenvale", "Ясеневый лес", "zone"},
    {"stonetalon|когтистые", "Stonetalon Mountains", "Когтистые горы", "zone"},
    {"desolace|пустоши", "Desolace", "Пустоши", "zone"},
    {"arathi|арати", "Arathi Highlands", "Нагорье Арати", "zone"},
    {"hillsbrad|хилсбрад", "Hillsbrad Foothills", "Предгорья Хилсбрада", "zone"},
    {"dustwallow|пылевые топи", "Dustwallow Marsh", "Пылевые топи", "zone"},
    {"felwood|оскверненный|осквернённый", "Felwood", "Осквернённый лес", "zone"},
    {"blasted lands|выжженные", "Blasted Lands", "Выжженные земли", "zone"},
    {"swamp of sorrows|болото печали", "Swamp of Sorrows", "Болото Печали", "zone"},
    {"thousand needles|тысяча игл", "Thousand Needles", "Тысяча Игл", "zone"},
    {"wetlands|болотина", "Wetlands", "Болотина", "zone"},
    {"badlands|бесплодные", "Badlands", "Бесплодные земли", "zone"},
    {"darkshore|темные берега|тёмные берега", "Darkshore", "Тёмные берега", "zone"},
    {"tirisfal|тирисфаль", "Tirisfal Glades", "Тирисфальские леса", "zone"},
    {"silverpine|серебряный бор", "Silverpine Forest", "Серебряный бор", "zone"},
    {"tanaris|танарис", "Tanaris", "Танарис", "zone"},
    {"feralas|фералас", "Feralas", "Фералас", "zone"},
    {"silithus|силитус", "Silithus", "Силитус", "zone"},
    {"azshara|азшара", "Azshara", "Азшара", "zone"},
};

// A pattern that finds the alias literally: punctuation escaped, blanks and apostrophes as they are.
std::string literal_pattern(std::string_view alias) {
  std::string out;
  for (char c : alias) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == ' ' || c == '\'' || static_cast<unsigned char>(c) >= 0x80;
    if (!plain) out += '\\';
    out += c;
  }
  return out;
}

// The prefilter cuts a text into tokens: runs of letters, digits, "_" and apostrophes, each
// case-folded. These are all word characters of the edge class too, so a match of an alias
// always covers whole tokens, and its first word, folded, is one of the text's tokens. Only the
// patterns of aliases whose first word occurs that way need to run.
bool token_char(char32_t cp) {
  if (cp < 0x80)
    return ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z') || (cp >= '0' && cp <= '9') || cp == '_' ||
           cp == '\'';
  return cp == U'’' || letter_fast(cp) || py_isdigit(cp);
}

void append_folded(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp);
    return;
  }
  utf8_append(out, static_cast<char32_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT)));
}

// Calls f with every folded token of text.
template <typename F>
void for_each_token(std::string_view text, F&& f) {
  std::string token;
  std::size_t pos = 0;
  char32_t cp;
  while (utf8_next(text, pos, cp)) {
    if (token_char(cp)) {
      append_folded(token, cp);
    } else if (!token.empty()) {
      f(token);
      token.clear();
    }
  }
  if (!token.empty()) f(token);
}

struct GlossaryIndex {
  std::vector<GlossaryIndexEntry> entries;
  std::unordered_map<std::string, std::vector<std::size_t>> by_first_word;  // -> entries
  std::vector<std::size_t> always;  // aliases the tokens cannot describe: always tried
};

GlossaryIndex build_index() {
  GlossaryIndex index;
  const std::string edge(GLOSSARY_WORD);
  for (const GlossaryTerm& term : TERMS) {
    for (const std::string& part : py_split(term.aliases, "|")) {
      const bool exact_case = starts_with(part, "=");
      std::string_view rest = part;
      while (starts_with(rest, "=")) rest.remove_prefix(1);
      std::string alias = py_strip(rest);
      if (alias.empty()) continue;

      const std::size_t at = index.entries.size();
      std::string first_word;
      bool tokenizable = true;
      for (char32_t cp : utf8_decode(alias.substr(0, alias.find(' '))))
        append_folded(first_word, cp);
      for (char32_t cp : utf8_decode(alias))
        if (cp != ' ' && !token_char(cp)) tokenizable = false;
      if (tokenizable) index.by_first_word[first_word].push_back(at);
      else index.always.push_back(at);

      Regex rx("(?<!" + edge + ")" + literal_pattern(alias) + "(?!" + edge + ")",
               exact_case ? Regex::NONE : Regex::IGNORECASE);
      index.entries.push_back({std::move(rx), std::string(term.en), std::string(term.ru),
                               std::string(term.what), std::move(alias)});
    }
  }
  return index;
}

const GlossaryIndex& the_index() {
  static const GlossaryIndex index = build_index();
  return index;
}

std::string hint_line(const GlossaryIndexEntry& e) {
  std::string name = e.en;
  if (e.ru != e.en) name += " (official Russian name: " + e.ru + ")";
  return "\"" + e.alias + "\" = " + name + " — " + e.what;
}

}  // namespace

constinit const std::span<const GlossaryTerm> TERMS{kTerms};

const std::vector<GlossaryIndexEntry>& glossary_index() { return the_index().entries; }

namespace {

// The lines for the entries that may match (all of them when candidates is empty), in order.
std::vector<std::string> collect(std::string_view text, std::size_t limit,
                                 const std::vector<char>* candidates) {
  std::vector<std::string> out;
  if (text.empty() || limit == 0) return out;
  const auto& entries = glossary_index();
  std::vector<std::string_view> used;  // English names already given a line
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const GlossaryIndexEntry& e = entries[i];
    if (candidates && !(*candidates)[i]) continue;
    if (std::find(used.begin(), used.end(), e.en) != used.end()) continue;
    if (!e.rx.search(text)) continue;
    used.push_back(e.en);
    out.push_back(hint_line(e));
    if (out.size() >= limit) break;
  }
  return out;
}

}  // namespace

std::vector<std::string> hints(std::string_view text, std::size_t limit) {
  if (text.empty() || limit == 0) return {};
  const GlossaryIndex& index = the_index();
  std::vector<char> candidates(index.entries.size(), 0);
  for (std::size_t i : index.always) candidates[i] = 1;
  for_each_token(text, [&](const std::string& token) {
    if (auto it = index.by_first_word.find(token); it != index.by_first_word.end())
      for (std::size_t i : it->second) candidates[i] = 1;
  });
  return collect(text, limit, &candidates);
}

std::vector<std::string> hints_every_pattern(std::string_view text, std::size_t limit) {
  return collect(text, limit, nullptr);
}

}  // namespace qm
