// The conversation context: which earlier lines go along with a translation, suggestion or reply
// request. Free functions over the message list, so that they are tested without a window.
#pragma once
#include <optional>
#include <string>

#include "app/records.h"
#include "settings/settings_file.h"

namespace qm {

// Which conversation a message belongs to. kind "w": whisper, key the partner's name without the
// realm; "b": BNet whisper, the whole sender; "c": numbered channel, its name (or index); "g": any
// other chat, its code folded onto the code of its conversation, in decimal.
struct ConvKey {
  std::string kind;
  std::string key;
  bool operator==(const ConvKey&) const = default;

  // The key of a group conversation of chat code `code` (folded by CTX_GROUP).
  static ConvKey group(int code);
  // The key of a numbered channel: its name, else its index when not 0, else empty.
  static ConvKey channel(const std::string& name, std::optional<long long> index);
};

ConvKey conv_key(const Msg& m);

// Most characters of one message's text in a context line.
inline constexpr std::size_t CTX_TEXT_MAX = 200;

// "Me: text" for an own message, else "<sender>: text", the text cut to 200 characters.
std::string ctx_line(const Msg& m);

// The user's context size for whispers or for other chats (ctx_dm, ctx_chan). A translation of
// an incoming line gets fewer than a reply: it is asked for far more often.
long long ctx_size(const Settings& s, bool dm, bool for_reply);

// Up to n earlier lines of one conversation, oldest first, going back from `before` (the newest
// message when null; itself only with include_self). System, creature and emote lines are no part
// of the talk and are left out. None rather than an empty list when nothing fits, also when
// `before` has meanwhile dropped off the list.
OptContext ctx_lines(const MsgList& msgs, const ConvKey& key, long long n, const Msg* before = nullptr,
                     bool include_self = false);

// Public chat mixes many talks at once, so its context is kept to what surely belongs: the same
// speaker's last minute (2 lines), and for a reply the user's own last two minutes (4 lines).
OptContext public_ctx(const MsgList& msgs, const Msg& m, bool for_reply, bool include_self);

// The context of a request about m (none without m).
OptContext context_for(const MsgList& msgs, const Settings& s, const Msg* m, bool for_reply = false,
                       bool include_self = false);

}  // namespace qm
