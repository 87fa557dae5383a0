// Language codes and names: the thirteen languages the program both shows its interface in and
// translates between, and the helpers that turn model output and codes into names and badges.
// Every table is compiled in and constant-initialised, so it is safe to read from any thread and
// from other tables' static initialisers.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

class Platform;

using NamePair = std::pair<std::string_view, std::string_view>;  // key, name

// Each interface language named in itself, so a user can find theirs in a menu they cannot read.
inline constexpr std::array<NamePair, 13> NATIVE{{
    {"en", "English"},
    {"ru", "Русский"},
    {"de", "Deutsch"},
    {"fr", "Français"},
    {"es", "Español"},
    {"pt", "Português"},
    {"it", "Italiano"},
    {"pl", "Polski"},
    {"tr", "Türkçe"},
    {"uk", "Українська"},
    {"ko", "한국어"},
    {"ja", "日本語"},
    {"zh", "中文"},
}};

// (code, name) pairs of the interface-language menu; a chosen name maps back by its first pair.
inline constexpr const std::array<NamePair, 13>& UI_LANGS = NATIVE;

// The languages translated between, code -> English name. The order is the one reply_lang_order
// starts from before sorting.
inline constexpr std::array<NamePair, 13> LANG_EN{{
    {"en", "English"},
    {"de", "German"},
    {"fr", "French"},
    {"es", "Spanish"},
    {"pt", "Portuguese"},
    {"it", "Italian"},
    {"pl", "Polish"},
    {"tr", "Turkish"},
    {"uk", "Ukrainian"},
    {"ko", "Korean"},
    {"ja", "Japanese"},
    {"zh", "Chinese"},
    {"ru", "Russian"},
}};

// Lower-cased English name -> code (LANG_EN read backwards).
inline constexpr std::array<NamePair, 13> EN_TO_CODE{{
    {"english", "en"},
    {"german", "de"},
    {"french", "fr"},
    {"spanish", "es"},
    {"portuguese", "pt"},
    {"italian", "it"},
    {"polish", "pl"},
    {"turkish", "tr"},
    {"ukrainian", "uk"},
    {"korean", "ko"},
    {"japanese", "ja"},
    {"chinese", "zh"},
    {"russian", "ru"},
}};

// One interface language's names of the thirteen languages, in the column order en, ru, de, ...
struct LangNamesRow {
  std::string_view ui;
  std::array<NamePair, 13> names;
};

// Every language's name in every interface language. Rows other than ru and en repeat the locale
// tables' NAMES, where translators keep them; a test keeps the two in step.
inline constexpr std::array<LangNamesRow, 13> LANG_NAMES{{
    {"ru",
     {{{"en", "английский"}, {"ru", "русский"}, {"de", "немецкий"}, {"fr", "французский"},
       {"es", "испанский"}, {"pt", "португальский"}, {"it", "итальянский"}, {"pl", "польский"},
       {"tr", "турецкий"}, {"uk", "украинский"}, {"ko", "корейский"}, {"ja", "японский"},
       {"zh", "китайский"}}}},
    {"en",
     {{{"en", "English"}, {"ru", "Russian"}, {"de", "German"}, {"fr", "French"}, {"es", "Spanish"},
       {"pt", "Portuguese"}, {"it", "Italian"}, {"pl", "Polish"}, {"tr", "Turkish"},
       {"uk", "Ukrainian"}, {"ko", "Korean"}, {"ja", "Japanese"}, {"zh", "Chinese"}}}},
    {"de",
     {{{"en", "Englisch"}, {"ru", "Russisch"}, {"de", "Deutsch"}, {"fr", "Französisch"},
       {"es", "Spanisch"}, {"pt", "Portugiesisch"}, {"it", "Italienisch"}, {"pl", "Polnisch"},
       {"tr", "Türkisch"}, {"uk", "Ukrainisch"}, {"ko", "Koreanisch"}, {"ja", "Japanisch"},
       {"zh", "Chinesisch"}}}},
    {"fr",
     {{{"en", "anglais"}, {"ru", "russe"}, {"de", "allemand"}, {"fr", "français"},
       {"es", "espagnol"}, {"pt", "portugais"}, {"it", "italien"}, {"pl", "polonais"},
       {"tr", "turc"}, {"uk", "ukrainien"}, {"ko", "coréen"}, {"ja", "japonais"},
       {"zh", "chinois"}}}},
    {"es",
     {{{"en", "inglés"}, {"ru", "ruso"}, {"de", "alemán"}, {"fr", "francés"}, {"es", "español"},
       {"pt", "portugués"}, {"it", "italiano"}, {"pl", "polaco"}, {"tr", "turco"},
       {"uk", "ucraniano"}, {"ko", "coreano"}, {"ja", "japonés"}, {"zh", "chino"}}}},
    {"pt",
     {{{"en", "inglês"}, {"ru", "russo"}, {"de", "alemão"}, {"fr", "francês"}, {"es", "espanhol"},
       {"pt", "português"}, {"it", "italiano"}, {"pl", "polonês"}, {"tr", "turco"},
       {"uk", "ucraniano"}, {"ko", "coreano"}, {"ja", "japonês"}, {"zh", "chinês"}}}},
    {"it",
     {{{"en", "inglese"}, {"ru", "russo"}, {"de", "tedesco"}, {"fr", "francese"},
       {"es", "spagnolo"}, {"pt", "portoghese"}, {"it", "italiano"}, {"pl", "polacco"},
       {"tr", "turco"}, {"uk", "ucraino"}, {"ko", "coreano"}, {"ja", "giapponese"},
       {"zh", "cinese"}}}},
    {"pl",
     {{{"en", "angielski"}, {"ru", "rosyjski"}, {"de", "niemiecki"}, {"fr", "francuski"},
       {"es", "hiszpański"}, {"pt", "portugalski"}, {"it", "włoski"}, {"pl", "polski"},
       {"tr", "turecki"}, {"uk", "ukraiński"}, {"ko", "koreański"}, {"ja", "japoński"},
       {"zh", "chiński"}}}},
    {"tr",
     {{{"en", "İngilizce"}, {"ru", "Rusça"}, {"de", "Almanca"}, {"fr", "Fransızca"},
       {"es", "İspanyolca"}, {"pt", "Portekizce"}, {"it", "İtalyanca"}, {"pl", "Lehçe"},
       {"tr", "Türkçe"}, {"uk", "Ukraynaca"}, {"ko", "Korece"}, {"ja", "Japonca"},
       {"zh", "Çince"}}}},
    {"uk",
     {{{"en", "англійська"}, {"ru", "російська"}, {"de", "німецька"}, {"fr", "французька"},
       {"es", "іспанська"}, {"pt", "португальська"}, {"it", "італійська"}, {"pl", "польська"},
       {"tr", "турецька"}, {"uk", "українська"}, {"ko", "корейська"}, {"ja", "японська"},
       {"zh", "китайська"}}}},
    {"ko",
     {{{"en", "영어"}, {"ru", "러시아어"}, {"de", "독일어"}, {"fr", "프랑스어"},
       {"es", "스페인어"}, {"pt", "포르투갈어"}, {"it", "이탈리아어"}, {"pl", "폴란드어"},
       {"tr", "튀르키예어"}, {"uk", "우크라이나어"}, {"ko", "한국어"}, {"ja", "일본어"},
       {"zh", "중국어"}}}},
    {"ja",
     {{{"en", "英語"}, {"ru", "ロシア語"}, {"de", "ドイツ語"}, {"fr", "フランス語"},
       {"es", "スペイン語"}, {"pt", "ポルトガル語"}, {"it", "イタリア語"}, {"pl", "ポーランド語"},
       {"tr", "トルコ語"}, {"uk", "ウクライナ語"}, {"ko", "韓国語"}, {"ja", "日本語"},
       {"zh", "中国語"}}}},
    {"zh",
     {{{"en", "英语"}, {"ru", "俄语"}, {"de", "德语"}, {"fr", "法语"}, {"es", "西班牙语"},
       {"pt", "葡萄牙语"}, {"it", "意大利语"}, {"pl", "波兰语"}, {"tr", "土耳其语"},
       {"uk", "乌克兰语"}, {"ko", "韩语"}, {"ja", "日语"}, {"zh", "中文"}}}},
}};

// English names of languages the program does not translate -> code; only for badges.
inline constexpr std::array<NamePair, 30> EXTRA_CODES{{
    {"dutch", "nl"},      {"swedish", "sv"},    {"norwegian", "no"}, {"danish", "da"},
    {"finnish", "fi"},    {"czech", "cs"},      {"slovak", "sk"},    {"hungarian", "hu"},
    {"romanian", "ro"},   {"bulgarian", "bg"},  {"greek", "el"},     {"serbian", "sr"},
    {"croatian", "hr"},   {"arabic", "ar"},     {"hebrew", "he"},    {"thai", "th"},
    {"vietnamese", "vi"}, {"indonesian", "id"}, {"malay", "ms"},     {"hindi", "hi"},
    {"persian", "fa"},    {"lithuanian", "lt"}, {"latvian", "lv"},   {"estonian", "et"},
    {"belarusian", "be"}, {"kazakh", "kk"},     {"georgian", "ka"},  {"armenian", "hy"},
    {"filipino", "tl"},   {"tagalog", "tl"},
}};

// Three-letter codes a model may write -> two-letter code.
inline constexpr std::array<NamePair, 18> ISO3{{
    {"eng", "en"}, {"spa", "es"}, {"esp", "es"}, {"ger", "de"}, {"deu", "de"}, {"fra", "fr"},
    {"fre", "fr"}, {"rus", "ru"}, {"kor", "ko"}, {"jpn", "ja"}, {"jap", "ja"}, {"chi", "zh"},
    {"zho", "zh"}, {"por", "pt"}, {"ita", "it"}, {"pol", "pl"}, {"tur", "tr"}, {"ukr", "uk"},
}};

// The name under key in one of the tables above; nullopt when the key is absent. Exact match.
template <std::size_t N>
constexpr std::optional<std::string_view> find_name(const std::array<NamePair, N>& table,
                                                    std::string_view key) {
  for (const auto& [k, v] : table)
    if (k == key) return v;
  return std::nullopt;
}

// True for the thirteen interface language codes of NATIVE (exact, lower case).
bool is_ui_lang(std::string_view code);

// The LANG_NAMES row of interface language ui, or nullptr when it has none.
const LangNamesRow* lang_names_row(std::string_view ui);

// The English name of a translated language's code ("de" -> "German"); nullopt for other codes.
std::optional<std::string_view> lang_en_name(std::string_view code);

// The upper-case badge shown beside a translated line: the code of a known language ("German",
// "deu", "de" -> "DE"), else the code of a further language ("Dutch" -> "NL"), else the first three
// characters of the raw name. "" for an empty or blank argument.
std::string lang_short(std::string_view code_or_raw);

// Models name the language they detected in many ways ("German", "немецкий", "deu", "de"); this
// brings them back to our code. nullopt for a language we do not translate.
std::optional<std::string> lang_code(std::string_view name);

// A language's name as a user of interface language ui reads it. A code we have no name for is
// shown as it came, so that a badge still says something.
std::string lang_name(std::string_view code_or_raw, std::string_view ui);

// The reply-language menu for interface language ui: English first, then the others by their
// names in that language, so the user finds one where they would look for it.
std::vector<std::string> reply_lang_order(std::string_view ui);

// A first start speaks the language of the user's locale when we have it, English otherwise.
std::string system_ui_lang(Platform& platform);

}  // namespace qm
