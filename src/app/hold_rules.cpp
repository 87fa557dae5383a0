#include "app/hold_rules.h"

#include <algorithm>

#include "app/setting_values.h"
#include "settings/i18n.h"
#include "settings/tables.h"

namespace qm {
namespace {

const Json* tab_at(const Settings& s, std::optional<long long> index) {
  const Json& tabs = setting_list(s, "tabs");
  const long long i = index ? *index : setting_int(s, "active_tab");
  if (i < 0 || i >= static_cast<long long>(tabs.size())) return nullptr;
  const Json& tab = tabs[static_cast<std::size_t>(i)];
  return tab.is_object() ? &tab : nullptr;
}

bool shows(const Json& tab, const Msg& m) {
  const auto types = tab.find("types");
  if (types == tab.end() || !types->is_array()) return false;
  bool listed = false;
  for (const Json& c : *types)
    if (c.is_number_integer() && c.get<long long>() == m.code) {
      listed = true;
      break;
    }
  if (!listed) return false;
  if (m.code != CHANNEL) return true;
  const auto hidden = tab.find("hidden_channels");
  if (hidden == tab.end() || !hidden->is_array()) return true;
  for (const Json& name : *hidden)
    if (name.is_string() && name.get_ref<const std::string&>() == m.chan_name) return false;
  return true;
}

}  // namespace

bool tab_shows(const Settings& s, const Msg& m, std::optional<long long> index) {
  const Json* tab = tab_at(s, index);
  return tab && shows(*tab, m);
}

bool any_tab_shows(const Settings& s, const Msg& m) {
  for (const Json& tab : setting_list(s, "tabs"))
    if (tab.is_object() && shows(tab, m)) return true;
  return false;
}

std::string tr_key(const Msg& m) {
  if (m.code == CHANNEL) {
    if (!m.chan_name.empty()) return "c:" + m.chan_name;
    if (m.chan_index && *m.chan_index != 0) return "c:" + std::to_string(*m.chan_index);
    return "c:";
  }
  for (const ChatItem& item : CHAT_ITEMS)
    if (item.covers(m.code)) return "t:" + std::to_string(item.head);
  return "t:" + std::to_string(m.code);
}

bool should_translate(const Msg& m, const Settings& s) {
  const std::string key = tr_key(m);
  for (const Json& off : setting_list(s, "tr_off"))
    if (off.is_string() && off.get_ref<const std::string&>() == key) return false;
  return true;
}

bool always_translate(const Msg& m, const Settings& s) {
  if (WHISPER_CODES.contains(m.code) || DM_CODES.contains(m.code)) return setting_bool(s, "always_whisper");
  if (GROUP_CODES.contains(m.code)) return setting_bool(s, "always_group");
  if (GUILD_CODES.contains(m.code)) return setting_bool(s, "always_guild");
  return !PUBLIC_CODES.contains(m.code);
}

bool pub_pause(const Msg& m, const Settings& s, bool demo, PauseState st, double now, bool* cap_reached) {
  if (cap_reached) *cap_reached = false;
  if (!PUBLIC_CODES.contains(m.code) || demo) return false;
  if (setting_bool(s, "pub_click")) return true;
  if (setting_bool(s, "afk_pause") && st.afk) return true;
  if (st.cap_paused) return true;
  const long long cap = setting_count(s, "pub_cap");
  if (cap == 0) return false;
  std::erase_if(st.pub_times, [now](double t) { return !(now - t < PUB_WINDOW); });
  if (static_cast<long long>(st.pub_times.size()) >= cap) {
    st.cap_paused = true;
    if (cap_reached) *cap_reached = true;
    return true;
  }
  st.pub_times.push_back(now);
  return false;
}

std::optional<MsgState> hold_state(const Msg& m, const Settings& s, bool demo, bool active_tab_shows,
                                      PauseState st, double now, bool* cap_reached) {
  if (cap_reached) *cap_reached = false;
  if (demo) return std::nullopt;
  if (!always_translate(m, s) && !active_tab_shows) return MsgState::later;
  if (GUILD_CODES.contains(m.code) && st.afk && !setting_bool(s, "afk_guild")) return MsgState::paused;
  if (pub_pause(m, s, demo, st, now, cap_reached)) return MsgState::paused;
  return std::nullopt;
}

std::vector<MsgPtr> newest(const std::vector<MsgPtr>& msgs, std::size_t limit) {
  if (msgs.size() <= limit) return msgs;
  return std::vector<MsgPtr>(msgs.end() - static_cast<std::ptrdiff_t>(limit), msgs.end());
}

PauseNotice pause_notice(const Settings& s, bool afk, bool cap_paused) {
  PauseNotice p;
  const bool click = setting_bool(s, "pub_click");
  if (setting_bool(s, "afk_pause") && afk && !click) {
    p.key = setting_bool(s, "afk_guild") ? "pause_afk" : "pause_afk_guild";
  } else if (cap_paused && !click) {
    p.key = "pause_cap";
    p.n = setting_count(s, "pub_cap");
  } else {
    return p;
  }
  p.resume_button = cap_paused && !afk;
  return p;
}

}  // namespace qm
