// Whether and when an incoming message is translated: the tab filter, the per-chat switch, the
// always-translate kinds, the away and public-chat pauses with the hourly cap, and the pause
// notice's text. Free functions over the settings record and the pause state, so that they are
// tested without a window.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/records.h"
#include "settings/settings_file.h"

namespace qm {

// Most held messages released at once (tab switch, end of away time).
inline constexpr std::size_t LATER_ON_SWITCH = 10;
// The sliding window of the hourly cap on public translations, in seconds.
inline constexpr double PUB_WINDOW = 3600.0;

// Whether tab `index` (the active tab when none) shows m: its code is among the tab's types and,
// for a channel line, its channel is not hidden there. An index outside the tabs shows nothing.
bool tab_shows(const Settings& s, const Msg& m, std::optional<long long> index = std::nullopt);
// Whether any tab shows m.
bool any_tab_shows(const Settings& s, const Msg& m);

// The key of m's chat in the setting tr_off: "c:" + channel name (or index) for code 9, else
// "t:" + the head code of the first chat item that covers the code, else "t:" + the code.
std::string tr_key(const Msg& m);
// Automatic translation is not switched off for m's chat.
bool should_translate(const Msg& m, const Settings& s);
// The always-translate setting of m's kind: whisper kinds, group kinds, guild kinds; public chat
// never; every other kind always.
bool always_translate(const Msg& m, const Settings& s);

// The pause state the rules keep (fields of the application object).
struct PauseState {
  bool& afk;
  bool& cap_paused;
  std::vector<double>& pub_times;  // admitted public translations, oldest first
};

// The public-chat rules. May record now in pub_times and set cap_paused; cap_reached is set when
// this message found the hour's window full (the caller then redraws the pause notice).
bool pub_pause(const Msg& m, const Settings& s, bool demo, PauseState st, double now, bool* cap_reached = nullptr);

// None: translate now; later: held until a tab that shows it is opened; paused: held by the
// away or public rules. active_tab_shows: the active tab shows m.
std::optional<MsgState> hold_state(const Msg& m, const Settings& s, bool demo, bool active_tab_shows,
                                      PauseState st, double now, bool* cap_reached = nullptr);

// The newest `limit` of msgs, oldest first.
std::vector<MsgPtr> newest(const std::vector<MsgPtr>& msgs, std::size_t limit);

// What the pause notice shows: key empty for no notice; n is the cap for "pause_cap".
struct PauseNotice {
  std::string key;
  long long n = 0;
  bool resume_button = false;
  bool operator==(const PauseNotice&) const = default;
};
PauseNotice pause_notice(const Settings& s, bool afk, bool cap_paused);

}  // namespace qm
