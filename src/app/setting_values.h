// How the chat pipeline reads its numeric settings.
#pragma once
#include <string_view>

#include "settings/settings_file.h"

namespace qm {

// A count setting (pub_cap, ctx_chan, ctx_dm) as a whole number: null and false count as 0, true
// as 1, a number is cut toward zero, a text holding a whole number gives it; any other value
// (edited by hand) reads as the key's default.
long long setting_count(const Settings& s, std::string_view key);

}  // namespace qm
