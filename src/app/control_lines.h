// The addon's control lines: frames of chat type 0 that report the player's name, the chat the
// game's input line has open, away status, chat colours, channel names and overlay requests.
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
  // ready: the character name; line: the report ("off", "prog", "w|Name", "c|code|index").
  // Both without surrounding white space.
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
