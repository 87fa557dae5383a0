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

// How many lines a non-public conversation gets: ctx_dm for whispers, else ctx_chan; 0 when not
// positive; at most CTX_IN unless for a reply.
long long ctx_size(const Settings& s, bool dm, bool for_reply);

// The last n lines of conversation key (messages of NO_REPLY codes left out), oldest first,
// counted back from `before` (by identity; skipped itself unless include_self), or from the newest
// message when before is null. None when n <= 0, when before is no longer in msgs, or when no line
// was taken.
OptContext ctx_lines(const MsgList& msgs, const ConvKey& key, long long n, const Msg* before = nullptr,
                     bool include_self = false);

// A public message's context: only the same speaker's lines of the last 60 s (2 at most), for a
// reply also the user's own lines of the last 120 s (4 at most).
OptContext public_ctx(const MsgList& msgs, const Msg& m, bool for_reply, bool include_self);

// The context of a request about m (none without m).
OptContext context_for(const MsgList& msgs, const Settings& s, const Msg* m, bool for_reply = false,
                       bool include_self = false);

}  // namespace qm
