// The names and colours chat data is shown with, in one place so that the chat view, the tab bar,
// the dialogs and the chat log word it alike.
#pragma once
#include <optional>
#include <string>

#include "app/records.h"
#include "settings/i18n.h"
#include "settings/settings_file.h"

namespace qm {

// "#rrggbb". The game's own colours, as the addon reported them, win over the built-in table, so
// that a line looks as it did in the game.
std::string type_color(const Settings& s, int code, std::optional<long long> chan_index = std::nullopt);

// A preset tab without a name of its own follows the interface language; "?" keeps a broken
// record visible in the tab bar.
std::string tab_title(const Tr& T, const Json& tab);

// The chat a message came from in a few letters, wherever a line names its chat: "2. Trade" for
// a numbered channel, else the chat type's short label.
std::string chan_label(const Tr& T, const Msg& m);

}  // namespace qm
