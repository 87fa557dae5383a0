// Which incoming lines are translated at once and which wait, so that a busy public chat does not
// flood the back-end or the user's paid quota. Free functions over the settings and the pause
// state, so that each rule is tested without a window.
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

// m's key in tr_off. Kinds that share one check box in the dialogs (both directions of a whisper)
// share the key of the box's head code; a numbered channel is keyed by its name.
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

// None when m goes to the worker now. "later" waits for a tab that shows it, so nobody pays for
// lines no one looks at; "paused" waits out the away or public-chat rules.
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
