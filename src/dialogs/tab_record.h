// The tab record that the tab editor's Save builds from what the editor shows, without a window.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "settings/i18n.h"

namespace qm {

inline constexpr std::size_t TAB_NAME_MAX = 20;  // code points

// A new tab's first record: whispers both ways with the away and busy replies, so that it shows
// something before the user picks its chats.
Json new_tab_record(const Tr& T);

// What the editor shows when Save is pressed.
struct TabForm {
  std::string name;                    // the name entry's text as typed
  std::optional<std::string> color;    // "#rrggbb", or none
  // Every chat box (the chat kinds, then the "other" kinds): checked, and the codes it covers.
  std::vector<std::pair<bool, std::vector<int>>> chats;
  // Every channel box: checked, and the channel's name; empty when no channel was known.
  std::vector<std::pair<bool, std::string>> channels;
};

// The record Save writes for tab (as the editor opened it, shown_title its title then). A preset
// tab whose title the user left alone stays a preset, so it still follows a change of interface
// language. T words the name a tab gets when its name was cleared.
Json tab_record(const Json& tab, const std::string& shown_title, const TabForm& form, const Tr& T);

}  // namespace qm
