#include "translation/glossary.h"

#include <algorithm>

#include "base/pytext.h"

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

std::vector<GlossaryIndexEntry> build_index() {
  std::vector<GlossaryIndexEntry> index;
  const std::string edge(GLOSSARY_WORD);
  for (const GlossaryTerm& term : TERMS) {
    for (const std::string& part : py_split(term.aliases, "|")) {
      const bool exact_case = starts_with(part, "=");
      std::string_view rest = part;
      while (starts_with(rest, "=")) rest.remove_prefix(1);
      std::string alias = py_strip(rest);
      if (alias.empty()) continue;
      Regex rx("(?<!" + edge + ")" + literal_pattern(alias) + "(?!" + edge + ")",
               exact_case ? Regex::NONE : Regex::IGNORECASE);
      index.push_back({std::move(rx), std::string(term.en), std::string(term.ru),
                       std::string(term.what), std::move(alias)});
    }
  }
  return index;
}

std::string hint_line(const GlossaryIndexEntry& e) {
  std::string name = e.en;
  if (e.ru != e.en) name += " (official Russian name: " + e.ru + ")";
  return "\"" + e.alias + "\" = " + name + " — " + e.what;
}

}  // namespace

constinit const std::span<const GlossaryTerm> TERMS{kTerms};

const std::vector<GlossaryIndexEntry>& glossary_index() {
  static const std::vector<GlossaryIndexEntry> index = build_index();
  return index;
}

std::vector<std::string> hints(std::string_view text, std::size_t limit) {
  std::vector<std::string> out;
  if (text.empty() || limit == 0) return out;
  std::vector<std::string_view> used;  // English names already given a line
  for (const GlossaryIndexEntry& e : glossary_index()) {
    if (std::find(used.begin(), used.end(), e.en) != used.end()) continue;
    if (!e.rx.search(text)) continue;
    used.push_back(e.en);
    out.push_back(hint_line(e));
    if (out.size() >= limit) break;
  }
  return out;
}

}  // namespace qm
