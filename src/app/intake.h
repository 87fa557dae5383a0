// Message intake rules that need no window: the numbered-channel prefix, own-line detection and
// the chat log line.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// The prefix the addon puts before a numbered channel's line: "[2|Trade: Ironforge] text" (new
// form) or "[Trade: Ironforge] text" (older form, no index).
struct ChannelPrefix {
  std::optional<long long> index;  // new form only
  std::string name;                // up to the first ":", trimmed; may be empty
  std::string text;                // the rest of the line
};
// nullopt when neither form matches; the line then keeps its whole text and has no channel.
std::optional<ChannelPrefix> split_channel_prefix(std::string_view text);

// Whether a sender is the user's own character called own_name ("Bram" matches "Bram",
// "Bram-Realm" and "Bram anything", not "Bramble"). Exact and case-sensitive; false while the
// name is unknown or the sender is empty.
bool is_me(std::string_view own_name, std::string_view sender);

// One line of chat_log.txt: "<date time> [<label>] <sender>: <text>" and a line end; each field as
// one line of plain text (utf8_one_line), so that one message is always one line.
std::string chat_log_line(std::string_view datetime, std::string_view label, std::string_view sender,
                          std::string_view text);

}  // namespace qm
