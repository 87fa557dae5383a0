// What the user sees of chat data: the colour of a chat type or channel, a tab's title and the
// short label of a message's chat.
#pragma once
#include <optional>
#include <string>

#include "app/records.h"
#include "settings/i18n.h"
#include "settings/settings_file.h"

namespace qm {

// "#rrggbb": the addon's colour for channel `chan_index` (code 9, index not 0), else its colour
// for the code, else the chat type table's colour, else TEXT.
std::string type_color(const Settings& s, int code, std::optional<long long> chan_index = std::nullopt);

// The tab's name; else the UI text of its preset; else "?".
std::string tab_title(const Tr& T, const Json& tab);

// "2. Trade" for a numbered channel with a name ("Trade" without an index), else the short chat
// type label in the interface language.
std::string chan_label(const Tr& T, const Msg& m);

}  // namespace qm
