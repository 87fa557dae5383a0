// Which links the program hands to the browser.
#pragma once
#include <string_view>

namespace qm {

// True for an http or https link with a host and no control characters. Anything else (file:,
// javascript:, a link that smuggles a line break) is refused before it reaches the opener.
bool is_web_link(std::string_view url);

}  // namespace qm
