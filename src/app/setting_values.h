// How the chat pipeline reads its numeric settings.
#pragma once
#include <string_view>

#include "settings/settings_file.h"

namespace qm {

// A count setting (pub_cap, ctx_chan, ctx_dm) as a whole number, read the way the settings loader
// reads numbers; a hand-edited value that is no number at all falls back to the default rather
// than stopping translation.
long long setting_count(const Settings& s, std::string_view key);

}  // namespace qm
