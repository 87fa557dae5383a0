// The records of the chat pipeline: one chat message, and the jobs and results that travel between
// the GUI thread and the translation worker.
#pragma once
#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "strip/quillmot_core.h"
#include "translation/translator.h"

namespace qm {

// What became of a message's translation.
enum class MsgState { none, pending, done, skip, error, later, paused };
// The state's name, for logs and test output.
std::string_view state_name(MsgState state);

// What became of the reply suggestions for a message.
enum class SuggState { none, pending, done, error };

// One chat message. Two lines of equal text are still two messages, so records are compared by
// identity; only intake makes them, and afterwards only what concerns their translation and
// suggestions changes.
struct Msg {
  Msg(int code, std::string sender, std::string text, bool own, std::optional<long long> chan_index,
      std::string chan_name, double ts, std::string time)
      : id(_next.fetch_add(1)),
        time(std::move(time)),
        ts(ts),
        code(code),
        sender(std::move(sender)),
        text(std::move(text)),
        own(own),
        chan_index(chan_index),
        chan_name(std::move(chan_name)) {}

  // Unique within one run, from 1 on; the ident of the message's jobs and results.
  static inline std::atomic<long long> _next{1};

  long long id;
  std::string time;  // local "HH:MM" when the record was made
  double ts;         // the same moment, seconds since the epoch
  int code;
  std::string sender;  // as the addon sent it: name and perhaps "-Realm"; empty for system lines
  std::string text;    // cleaned of markup; a channel line without its prefix
  bool own;            // written by the user
  std::optional<long long> chan_index;  // numbered channel (new prefix only)
  std::string chan_name;                // channel name without the zone, or empty
  OptText translation;
  OptText lang;
  MsgState state = MsgState::none;
  std::string error;
  std::optional<std::vector<Suggestion>> suggestions;
  SuggState sugg_state = SuggState::none;
  LinkColors links;  // "[Item]" -> "#rrggbb"
};

using MsgPtr = std::shared_ptr<Msg>;
// Oldest first, newest last.
using MsgList = std::deque<MsgPtr>;

// in: a chat line into the user's language; suggest: replies to propose; reply: the user's reply
// from the entry; reply_game: a reply typed in the game.
enum class JobKind { in, suggest, reply, reply_game };

// The extra field of a job. "in": none. "suggest": the reply language alone, or (language, avoid,
// tone). "reply", "reply_game": (language, sample).
struct SuggestExtra {
  OptText lang;
  OptList avoid;
  OptText tone;
};
struct ReplyExtra {
  OptText lang;
  OptText sample;
};
using JobExtra = std::variant<std::monostate, OptText, SuggestExtra, ReplyExtra>;

// ident: the message's id (in, suggest), or the reply composer's request id (reply, reply_game).
struct TranslationJob {
  JobKind kind = JobKind::in;
  long long ident = 0;
  std::string text;
  JobExtra extra;
  OptContext context;  // none: the request carries no earlier lines
};

// On success: "in" a TranslateInResult, "suggest" the suggestions, "reply"/"reply_game" the text.
// On failure: the error text.
using ResultValue = std::variant<TranslateInResult, std::vector<Suggestion>, std::string>;

struct TranslationResult {
  JobKind kind = JobKind::in;
  long long ident = 0;
  ResultValue value;
  bool ok = false;
};

}  // namespace qm
