// Reading the addon's own reports (frames of code 0, never shown as chat) into values, apart from
// applying them, so that every malformed form can be tested on its own.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

struct MetaLine {
  // Tested in this order; matching is exact and case-sensitive.
  enum class Kind { none, overlay_hide, overlay_show, ready, line, afk, colors, channels };
  Kind kind = Kind::none;
  // ready: the player's character; line: where the game's chat input types to, as the addon
  // words it. Both trimmed.
  std::string value;
  bool away = false;  // afk: the payload was "1"
  // colors: the valid (key, colour) pairs in order, colour in lower case; keys are not trimmed.
  std::vector<std::pair<std::string, std::string>> colors;
  // channels: the valid (name, index) pairs in order.
  std::vector<std::pair<std::string, long long>> channels;
};

// Reads one cleaned code-0 text. Malformed list parts are skipped; any other text gives Kind::none.
MetaLine parse_meta(std::string_view text);

// Exactly six hexadecimal digits.
bool is_hex_colour(std::string_view s);

}  // namespace qm
