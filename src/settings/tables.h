// The fixed values the whole program shares: palette, fonts, version, chat type groups, reply chat
// commands, window regions and the outside services' addresses.
//
// Everything here except FONTS_LOADED is constant-initialised, so it may be read from any thread and
// from other files' static initialisers.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

class Regex;

// ---- palette ("#rrggbb", lower-case hex digits) ----

inline constexpr char BG[] = "#0c0b0a";
inline constexpr char PANEL[] = "#17140f";
inline constexpr char LINE[] = "#3b352d";
inline constexpr char TEXT[] = "#f2eee4";
inline constexpr char MUTED[] = "#aaa396";
inline constexpr char DIM[] = "#6f685d";
inline constexpr char ACCENT[] = "#ffd100";
inline constexpr char GOLD_DIM[] = "#c29b2a";
inline constexpr char GOLD_EDGE[] = "#8f7430";
inline constexpr char SEL[] = "#2b2417";
inline constexpr char CHIP[] = "#211c15";
inline constexpr char TAB_BG[] = "#1c1813";
inline constexpr char TAB_ACTIVE[] = "#2f281c";
inline constexpr char BTN_BG[] = "#7a1010";
inline constexpr char BTN_HOVER[] = "#9e1a1a";
inline constexpr const char (&BTN_FG)[8] = ACCENT;  // the same object: main buttons write in gold
inline constexpr char BTN_EDGE[] = "#5d4a2a";
inline constexpr char FRAME_OUT[] = "#8b8578";
inline constexpr char FRAME_IN[] = "#2a2520";
inline constexpr char CLEAR_KEY[] = "#010203";  // pixels of exactly this colour are see-through
inline constexpr char OK[] = "#5fd27a";
inline constexpr char WARN[] = "#e6b84a";
inline constexpr char BAD[] = "#e0605a";

// Colours of the earlier blue theme and the palette colours that replace them (keys lower case).
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 3> OLD_COLORS{{
    {"#121a2b", PANEL},
    {"#0d1424", BG},
    {"#1c2840", SEL},
}};
// The replacement of an old theme colour, compared without regard to letter case; nullopt for any
// other colour.
std::optional<std::string_view> old_color_replacement(std::string_view color);

// ---- fonts ----

inline constexpr char FONT[] = "Segoe UI";
inline constexpr std::array<std::string_view, 9> FONT_CHOICES{
    "Roboto Condensed", "Segoe UI", "Arial",        "Arial Narrow", "Tahoma",
    "Verdana",          "Calibri",  "Trebuchet MS", "Noto Sans",
};
// Private font files added from the fonts folder; only the GUI thread changes it.
inline int FONTS_LOADED = 0;

// ---- program and platform ----

inline constexpr char VERSION[] = "0.23.1";
inline constexpr bool WIN = false;
inline constexpr bool LAYERS = WIN;

// ---- window regions and looks ----

inline constexpr std::array<std::string_view, 3> LOOK_REGIONS{"head", "feed", "foot"};
inline constexpr std::array<std::string_view, 2> LOOK_KEYS{"panel", "feed"};
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 3> AREA_KEY{{
    {"head", "panel"},
    {"feed", "feed"},
    {"foot", "panel"},
}};
// The look key of a window region; nullopt for a name that is no region.
std::optional<std::string_view> area_key(std::string_view region);

// ---- chat type groups ----

// A set of chat type codes (0 to 63).
class CodeSet {
 public:
  constexpr CodeSet(std::initializer_list<int> codes) {
    for (int c : codes) bits_ |= std::uint64_t{1} << c;
  }
  constexpr bool contains(int code) const {
    return code >= 0 && code < 64 && ((bits_ >> code) & 1u) != 0;
  }
  std::vector<int> codes() const;  // ascending
  constexpr bool operator==(const CodeSet&) const = default;

 private:
  std::uint64_t bits_ = 0;
};

// Two codes in a fixed order: the chat's own code first, its BNet twin second.
struct CodePair {
  int first, second;
  constexpr bool contains(int code) const { return code == first || code == second; }
};

inline constexpr CodePair WHISPER_IN{3, 12};  // the composer may answer such a line unasked
inline constexpr CodePair OUTGOING{4, 13};    // always the user's own line
inline constexpr int CHANNEL = 9;            // a numbered channel; its line carries a prefix
inline constexpr int TR_REQUEST = 30;         // a reply typed in the game, to be translated
inline constexpr CodeSet NO_REPLY{20, 21, 22, 23, 24, 25, 26, 27};
inline constexpr CodeSet NO_TRANSLATE{11, 27};
inline constexpr CodeSet PUBLIC_CODES{1, 2, 9};
inline constexpr CodeSet WHISPER_CODES{3, 12, 18, 19};
inline constexpr CodeSet DM_CODES{3, 4, 12, 13};
inline constexpr CodeSet GROUP_CODES{5, 6, 10, 14, 15, 16, 17, 28, 29};
inline constexpr CodeSet GUILD_CODES{7, 8};
inline constexpr int CTX_IN = 5;

// A leader's line, a raid warning and the like belong to the same talk as the plain lines of
// their group, so they share its context.
inline constexpr std::array<std::pair<int, int>, 7> CTX_GROUP{{
    {14, 5}, {15, 6}, {16, 6}, {17, 10}, {28, 10}, {29, 10}, {19, 18},
}};
// The conversation code of a chat type code; a code that is not folded stands for itself.
constexpr int ctx_group(int code) {
  for (const auto& [from, to] : CTX_GROUP)
    if (from == code) return to;
  return code;
}

// Chat type code -> the chat command put before a copied reply; "{name}" is the partner's name.
inline constexpr std::array<std::pair<int, std::string_view>, 17> REPLY_PREFIX{{
    {3, "/w {name} "}, {12, "/w {name} "}, {18, "/w {name} "}, {19, "/w {name} "},
    {5, "/p "},        {14, "/p "},        {6, "/raid "},      {15, "/raid "},
    {16, "/raid "},    {10, "/i "},        {17, "/i "},        {28, "/bg "},
    {29, "/bg "},      {7, "/g "},         {8, "/o "},         {1, "/s "},
    {2, "/y "},
}};
// The reply chat command of a code; nullopt for codes without one (outgoing whispers, channels,
// emotes, system and creature lines).
constexpr std::optional<std::string_view> reply_prefix_of(int code) {
  for (const auto& [c, command] : REPLY_PREFIX)
    if (c == code) return command;
  return std::nullopt;
}

// ---- numbered channel prefixes ----

// The addon's "[index|name] text" before a numbered channel's line: groups 1 index, 2 name (with
// the zone behind a colon), 3 text. A chat line may hold line breaks, so the dot matches them.
const Regex& ch_prefix();
// Older addons send "[name] text" (groups 1 name, 2 text); it is tried second.
const Regex& ch_prefix_old();

// ---- outside services ----

inline constexpr int DONATE_AFTER = 100;
inline constexpr char CLOUD_URL[] = "https://relay.quillmot.app";
inline constexpr char SUPPORT_URL[] = "https://quillmot.app/support";
// A currency code is appended to this address.
inline constexpr char DONATE_URL[] = "https://quillmot.app/donate?currency=";

}  // namespace qm
