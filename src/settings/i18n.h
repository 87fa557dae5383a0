// Every visible text of the program: the UI string table, the chat type tables and the UI text
// object Tr that words them in one interface language.
//
// The tables are compiled in and constant-initialised; they never change, so any thread may read
// them. A Tr never changes either: a change of interface language builds a new one. Hand it around
// as std::shared_ptr<const Tr> so a thread that still holds the old one can go on using it.
#pragma once
#include <array>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "base/locked.h"
#include "base/pytext.h"
#include "settings/languages.h"
#include "settings/locales/locale_table.h"

namespace qm {

// ---- chat types ----

// One chat type. The colour is the game's default (hex digits, no "#"), for as long as the addon
// has not told us the user's own.
struct ChatTypeRow {
  int code;
  std::string_view name;
  std::string_view ru;
  std::string_view en;
  std::string_view color;
};

// The chat types the program shows; a frame of any other type is no chat line (30, the in-game
// translation request, is deliberately absent).
inline constexpr std::array<ChatTypeRow, 29> TYPES{{
    {1, "SAY", "Сказать", "Say", "ffffff"},
    {2, "YELL", "Крик", "Yell", "ff4040"},
    {3, "WHISPER", "Шёпот", "Whisper", "ff80ff"},
    {4, "WHISPER_INFORM", "Шёпот (исходящий)", "Whisper (outgoing)", "ff80ff"},
    {5, "PARTY", "Группа", "Party", "aaaaff"},
    {6, "RAID", "Рейд", "Raid", "ff7f00"},
    {7, "GUILD", "Гильдия", "Guild Ruvi", "40ff40"},
    {8, "OFFICER", "Офицеры", "Officer Ruvi", "40c040"},
    {9, "CHANNEL", "Каналы", "Channels", "ffc0c0"},
    {10, "INSTANCE_CHAT", "Поле боя / подземелье", "Battleground / Instance", "ff7f00"},
    {11, "EMOTE", "Эмоция (/e)", "Emote", "ff8040"},
    {12, "BN_WHISPER", "Шёпот Blizzard (Battle.net)", "Blizzard Whispers", "00faf6"},
    {13, "BN_WHISPER_INFORM", "Шёпот Blizzard (исходящий)", "Blizzard Whisper (outgoing)",
     "00faf6"},
    {14, "PARTY_LEADER", "Лидер группы", "Party Leader", "76c8ff"},
    {15, "RAID_LEADER", "Лидер рейда", "Raid Leader", "ff4809"},
    {16, "RAID_WARNING", "Объявление рейда", "Raid Warning", "ff4800"},
    {17, "INSTANCE_CHAT_LEADER", "Лидер поля боя / подземелья", "Battleground / Instance Leader",
     "ff4809"},
    {18, "AFK", "Автоответ «Отошёл / Не беспокоить»", "AFK / DND auto-replies", "ff80ff"},
    {19, "DND", "Не беспокоить", "DND", "ff80ff"},
    {20, "SYSTEM", "Системные сообщения", "System Messages", "ffff00"},
    {21, "MONSTER_SAY", "NPC: говорит", "Creature: Say", "fffff9"},
    {22, "MONSTER_YELL", "NPC: кричит", "Creature: Yell", "ff4040"},
    {23, "MONSTER_EMOTE", "NPC: эмоция", "Creature: Emote", "ff8040"},
    {24, "MONSTER_WHISPER", "NPC: шёпот", "Creature: Whisper", "ffb5eb"},
    {25, "RAID_BOSS_EMOTE", "Босс: эмоция", "Boss Emote", "ffdd00"},
    {26, "RAID_BOSS_WHISPER", "Босс: шёпот", "Boss Whisper", "ffdd00"},
    {27, "TEXT_EMOTE", "Эмоции (/wave, /dance…)", "Emotes (/wave, /dance…)", "ff8040"},
    {28, "BATTLEGROUND", "Поле боя", "Battleground", "ff7f00"},
    {29, "BATTLEGROUND_LEADER", "Лидер поля боя", "Battleground Leader", "ff4809"},
}};

// The row of a chat type code, or nullptr when the code is no chat type.
constexpr const ChatTypeRow* chat_type(int code) {
  for (const auto& row : TYPES)
    if (row.code == code) return &row;
  return nullptr;
}
constexpr bool is_chat_type(int code) { return chat_type(code) != nullptr; }

struct ShortRow {
  int code;
  std::string_view label;
};
// The short labels that name a chat in the feed and the reply line, for one of "ru" and "en".
struct ShortTable {
  std::string_view lang;
  std::array<ShortRow, 29> labels;
};

inline constexpr std::array<ShortTable, 2> SHORT{{
    {"ru",
     {{{1, "Сказать"},      {2, "Крик"},          {3, "Шёпот"},      {4, "Шёпот"},
       {5, "Группа"},       {6, "Рейд"},          {7, "Гильдия"},    {8, "Офицеры"},
       {9, "Канал"},        {10, "Поле боя"},     {11, "Эмоция"},    {12, "BNet"},
       {13, "BNet"},        {14, "Лидер группы"}, {15, "Лидер рейда"}, {16, "Объявление"},
       {17, "Лидер"},       {18, "AFK"},          {19, "DND"},       {20, "Система"},
       {21, "NPC"},         {22, "NPC"},          {23, "NPC"},       {24, "NPC"},
       {25, "Босс"},        {26, "Босс"},         {27, "Эмоция"},    {28, "Поле боя"},
       {29, "Лидер"}}}},
    {"en",
     {{{1, "Say"},          {2, "Yell"},          {3, "Whisper"},    {4, "Whisper"},
       {5, "Party"},        {6, "Raid"},          {7, "Guild"},      {8, "Officer"},
       {9, "Channel"},      {10, "Instance"},     {11, "Emote"},     {12, "BNet"},
       {13, "BNet"},        {14, "Party Leader"}, {15, "Raid Leader"}, {16, "Raid Warning"},
       {17, "Leader"},      {18, "AFK"},          {19, "DND"},       {20, "System"},
       {21, "NPC"},         {22, "NPC"},          {23, "NPC"},       {24, "NPC"},
       {25, "Boss"},        {26, "Boss"},         {27, "Emote"},     {28, "Battleground"},
       {29, "Leader"}}}},
}};

// The short label of code in SHORT's "ru" or "en" table; nullopt when either is missing.
constexpr std::optional<std::string_view> short_label(std::string_view lang, int code) {
  for (const auto& table : SHORT) {
    if (table.lang != lang) continue;
    for (const auto& row : table.labels)
      if (row.code == code) return row.label;
  }
  return std::nullopt;
}

// One chat check box of the dialogs. Kinds the user thinks of as one (a whisper in and out, the
// away and busy auto-replies) share a box, named after its head code.
class ChatItem {
 public:
  constexpr ChatItem(int head, std::initializer_list<int> covered) : head(head) {
    for (int code : covered) codes_[count_++] = code;
  }
  int head;
  constexpr std::span<const int> codes() const { return {codes_.data(), count_}; }
  constexpr bool covers(int code) const {
    for (int c : codes())
      if (c == code) return true;
    return false;
  }

 private:
  std::array<int, 4> codes_{};
  std::size_t count_ = 0;
};

inline constexpr std::array<ChatItem, 16> CHAT_ITEMS{{
    {1, {1}},   {11, {11}},     {27, {27}},     {2, {2}},   {7, {7}},   {8, {8}},
    {3, {3, 4}}, {12, {12, 13}}, {18, {18, 19}}, {5, {5}},   {14, {14}}, {6, {6}},
    {15, {15}}, {16, {16}},     {10, {10, 28}}, {17, {17, 29}},
}};

// The tab dialog's "other" section; it has no items.
inline constexpr std::span<const ChatItem> OTHER_ITEMS{};

// Every code a CHAT_ITEMS entry covers, plus 9 (numbered channels), ascending. The system and
// creature types 20..26 are not among them.
inline constexpr std::array<int, 22> CHAT_CODES{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                12, 13, 14, 15, 16, 17, 18, 19, 27, 28, 29};

// ---- the UI string table ----

// One UI text in Russian and English. The English text's placeholders are the contract: every
// translation uses the same ones, so one set of values fills any language.
struct TextEntry {
  std::string_view key;
  std::string_view ru;
  std::string_view en;
};

// All keys, in table order.
extern const std::span<const TextEntry> S;

// The entry of key, or nullptr when S has none.
const TextEntry* find_text(std::string_view key);

// ---- further interface languages ----

struct LocaleEntry {
  std::string_view code;
  const LocaleTable& (*table)();
};

// The eleven interface languages besides Russian and English (whose texts are the columns of S,
// TYPES and SHORT).
inline constexpr std::array<LocaleEntry, 11> LOCALES{{
    {"de", &locale_de}, {"fr", &locale_fr}, {"es", &locale_es}, {"pt", &locale_pt},
    {"it", &locale_it}, {"pl", &locale_pl}, {"tr", &locale_tr}, {"uk", &locale_uk},
    {"ko", &locale_ko}, {"ja", &locale_ja}, {"zh", &locale_zh},
}};

// The locale table of code, or nullptr for "ru", "en" and unknown codes.
const LocaleTable* find_locale(std::string_view code);

// ---- the UI text object ----

// Only code asks for keys, never outside text, so an unknown one is a bug to show loudly.
class UnknownTextKey : public std::out_of_range {
 public:
  explicit UnknownTextKey(std::string key)
      : std::out_of_range("unknown UI text key: " + key), key_(std::move(key)) {}
  const std::string& key() const { return key_; }

 private:
  std::string key_;
};

// A chat type code that TYPES lacks.
class UnknownChatType : public std::out_of_range {
 public:
  explicit UnknownChatType(int code)
      : std::out_of_range("unknown chat type: " + std::to_string(code)), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// A value for a placeholder: a string or a number (integers in decimal).
class TrValue {
 public:
  TrValue(std::string text) : text_(std::move(text)) {}
  TrValue(std::string_view text) : text_(text) {}
  TrValue(const char* text) : text_(text) {}
  template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>)
  TrValue(I number) : text_(std::to_string(number)) {}
  TrValue(double number);  // as Python's str() writes a float
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

using TrValues = std::map<std::string, TrValue, std::less<>>;

class Tr {
 public:
  // Any code outside the thirteen interface languages (none, "", "xx") becomes "en".
  explicit Tr(std::optional<std::string_view> ui = "en");
  // Words ui's texts from the given table instead of its entry in LOCALES (a table under review,
  // or one missing keys in a test). The table must outlive the Tr.
  Tr(std::string_view ui, const LocaleTable& loc);

  // key's text in this language with the values filled in. Without values the text is returned as
  // it stands, braces and all, for texts that are never filled. Throws UnknownTextKey and
  // MissingPlaceholder; a spare value is no fault, since not every language uses every detail.
  std::string operator()(std::string_view key, const TrValues& values = {}) const;
  // The same with plain string values, as translator errors carry them.
  std::string format(std::string_view key, const FillValues& values) const;

  // The long label of a chat type (check boxes, menus). Throws UnknownChatType.
  std::string type_name(int code) const;
  // The short label of a chat type (feed, reply line); "" for a code without one. Never throws.
  std::string short_label(int code) const;

  const std::string& ui() const { return ui_; }
  // The locale table of ui, nullptr for "ru" and "en".
  const LocaleTable* loc() const { return loc_; }

 private:
  std::string_view choose(std::string_view key) const;

  const std::string ui_;
  const LocaleTable* const loc_;
};

using TrPtr = std::shared_ptr<const Tr>;
inline TrPtr make_tr(std::optional<std::string_view> ui = "en") {
  return std::make_shared<const Tr>(ui);
}

// The application's current Tr: the GUI thread replaces it, worker threads take a copy of the
// pointer and keep using that Tr for as long as they hold it.
using TrHolder = Locked<TrPtr>;

}  // namespace qm
