// Everything the reply composer decides, kept free of widgets so it can be tested as plain
// functions: first a request (address, language, whether the model is needed), then, from its
// result, what reaches the clipboard and the result line.
//
// A request fixes its address and wording when it is made and carries them to its result, so a
// target or mode changed while the model works never readdresses the line.
#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/context.h"
#include "app/records.h"
#include "settings/i18n.h"
#include "settings/settings_file.h"
#include "ui/view/reply_target.h"

namespace qm {

// What the composer keeps between requests.
struct ReplyState {
  MsgPtr target;  // compared by identity; null: none
  bool target_manual = false;
  ReplyMode mode = ReplyMode::chan;
  OptText game_line;   // the addon's last "line:" report; none before the first and after "off"
  OptText reply_lang;  // picked by hand; none or empty: automatic
};

// What the decisions read besides the state.
struct ReplyEnv {
  const Tr& T;
  const MsgList& msgs;
  std::string my;             // the user's own language
  bool translator_on = true;  // the back-end's `enabled`
  bool reply_prefix = true;   // the reply_prefix setting
};

// ---- target, mode and language ----

// Whether a message of `code` is answered in the game chat the addon reports as `reported`
// (party, raid and instance include their leaders and warnings).
bool same_channel(int reported, int code);
// The chat command of the message's type begins with "/w" (whispers and their auto-replies).
bool whisperish(const Msg& m);
// m's chat command, so a reply lands where m was said: "/2 " for channel 2, "/w Name " for a
// whisper, "/g " for guild; empty for a channel without index and for types without a command.
std::string chan_prefix(const Msg& m);
// Both reply modes make sense for m: not whisper-like, with a command of its own and a sender.
bool can_switch(const Msg* m);
// A player name without "-Realm".
std::string base_name(std::string_view name);
// The command of a reply to m in mode: a whisper to a sender holding a blank uses the addon's
// "/qmw Name» ", any other whisper "/w Name ".
std::string reply_prefix_for(const Msg& m, ReplyMode mode);
// "whisper Name" for a whisper, else m's chat label.
std::string dest_text(const Tr& T, const Msg& m, ReplyMode mode);
// A language the player chose beats the one the target wrote in; none leaves it to the model.
OptText reply_lang(const ReplyState& st);

// game_line after the "line:" report key: none for "off", else key itself.
OptText game_line_after(std::string_view key);
// The mode a "line:" report asks for the target; nullopt leaves the mode as it is. The game's line
// only steers the mode when it points at the target: its chat, its sender, or "prog" (the line
// whispers to whoever the program picked).
std::optional<ReplyMode> game_line_mode(const Msg* target, std::string_view key);

// The state after choosing m as the target (null clears it). An own line or one that cannot be
// answered clears the target. Without a mode, a new target starts in its chat, or as a whisper
// while the game's line is "prog"; the current one keeps its mode, so a second click does not undo
// the player's switch.
struct TargetChoice {
  MsgPtr target;
  bool manual = false;
  ReplyMode mode = ReplyMode::chan;
  bool unfold_suggestions = false;  // another message became the target
};
TargetChoice choose_target(const ReplyState& st, MsgPtr m, bool manual = true,
                           std::optional<ReplyMode> mode = std::nullopt);

// ---- requests ----

enum class ReplyRoad {
  Entry,       // the program's reply entry
  Suggestion,  // a picked suggestion chip
  Game,        // typed in the game and sent to us by the addon
};

// reply_game on the game road, else reply.
JobKind job_kind(ReplyRoad road);
// The result line's text while the model works: "game_req" or "translating".
std::string_view busy_key(ReplyRoad road);

// Where the earlier lines sent with a reply come from.
struct ReplyContextSource {
  enum class Kind {
    None,
    Target,        // the target's context, itself included
    Conversation,  // the newest lines of one conversation
  };
  Kind kind = Kind::None;
  MsgPtr target;    // Target
  ConvKey key;      // Conversation
  bool dm = false;  // Conversation: sized by ctx_dm, else by ctx_chan
};

struct ReplyRequest {
  long long id = 0;  // given by ReplyLedger::open; the ident of its job
  ReplyRoad road = ReplyRoad::Entry;
  bool ask_model = false;   // true: a translation job; false: copied at once
  bool model_text = false;  // the copied text will come from the model (a job's answer, a chip)
  std::string text;         // what the model gets, or what is copied
  std::string command;      // chat command in front of the line; empty for none
  std::string dest;         // destination named by the confirmation, worded now; empty for none
  std::string warn_key;     // UI key of a warning above the confirmation; empty for none
  OptText lang;             // job: target language; none: the sample's
  OptText sample;           // job: a line the partner wrote
  ReplyContextSource context;
  OptText wording;     // the player's wording, remembered with the copied line
  OptText entry_text;  // entry road: the entry's text as sent (trimmed)
};

// The request one action makes, and what the game road changes first: the mode of the current
// target, then the target (both through the composer's own operations, in this order).
struct ReplyPlan {
  bool act = false;  // false: nothing to do
  ReplyRequest request;
  std::optional<ReplyMode> switch_mode;
  struct NewTarget {
    MsgPtr m;
    bool manual = false;
  };
  std::optional<NewTarget> new_target;
};

// Return in the reply entry (or the copy button); entry is the entry's whole content.
ReplyPlan plan_entry_reply(const ReplyState& st, const ReplyEnv& env, std::string_view entry);
// A click on a suggestion chip.
ReplyPlan plan_suggestion(const ReplyState& st, const ReplyEnv& env, const Suggestion& s);
// A TR_REQUEST frame: its sender field ("3|Name", "0|", "c|9|2|Trade") and its text. A request
// without text copies the prepared chat command alone, for the player to paste and type after.
ReplyPlan plan_game_request(const ReplyState& st, const ReplyEnv& env, std::string_view sender_field,
                            std::string_view text);

// The context a request's job carries; call when the job is queued.
OptContext reply_context(const ReplyContextSource& source, const MsgList& msgs, const Settings& s);
// The job of a request that asks the model.
TranslationJob reply_job(const ReplyRequest& r, OptContext context);

// ---- the end of a reply ----

// A job's answer: the translation, or the error text.
struct ReplyResult {
  bool ok = false;
  std::string text;
};

enum class LineLook {
  Copied,   // OK, main font
  Warned,   // ACCENT, small font: a warning line above the confirmation
  Failed,   // BAD, small font
  Dropped,  // MUTED, small font: a newer line was copied meanwhile
};
// The colour ("#rrggbb") and whether the small font is used.
const char* line_color(LineLook look);
bool line_small_font(LineLook look);

struct ResultLine {
  LineLook look = LineLook::Copied;
  std::string warn_key;  // Warned: UI key of the first line
  std::string key;       // UI key of the label; Failed: empty when text is a worded error
  TrValues values;       // the label's placeholders
  std::string text;      // after the label: the copied line, or the error text
};
// The result label's text.
std::string result_line_text(const Tr& T, const ResultLine& line);

enum class ReplyEnd { Copied, Failed, Dropped };

struct ReplyOutcome {
  ReplyEnd end = ReplyEnd::Failed;
  std::string clipboard;  // Copied: chat command and line
  std::string line;       // Copied: the line without its command
  ResultLine label;
  OptText wording;                 // Copied: remember line with it (SentLines::remember)
  bool clear_entry = false;        // a picked suggestion, or the entry still holds the text that was sent
  bool reset_no_activate = false;  // with the entry cleared: the keyboard goes back to the game
  std::optional<bool> beep;        // game road: the success (true) or failure (false) sound
  bool start_reset_timer = false;  // game road, once copied: the hint comes back after 10 s
};

// Text from the model as the player will paste it: one line (utf8_one_line), and without a chat
// command in front, leading white space and "/" are dropped so the game reads no command.
std::string pasteable(std::string_view model_text, bool has_command);

// The end of request r with result. newest_copied: the id of the request whose line the
// clipboard holds (0: none); entry_now: the entry's content now. The clipboard line, the line
// shown and the destination named are each one line (utf8_one_line).
ReplyOutcome end_reply(const ReplyRequest& r, const ReplyResult& result, long long newest_copied,
                       std::string_view entry_now);

// Numbers requests, keeps those waiting for the model and knows which line the clipboard holds.
class ReplyLedger {
 public:
  // Gives r the next id (from 1 on); a request that asks the model waits until its result.
  void open(ReplyRequest& r);
  // The end of a request copied at once.
  ReplyOutcome finish_now(const ReplyRequest& r, std::string_view entry_now);
  // The end of the request whose job had this ident; nullopt when none waits under it.
  std::optional<ReplyOutcome> finish_result(long long ident, const ReplyResult& result,
                                            std::string_view entry_now);
  std::size_t waiting() const { return waiting_.size(); }
  long long newest_copied() const { return newest_copied_; }

 private:
  ReplyOutcome finish(const ReplyRequest& r, const ReplyResult& result, std::string_view entry_now);

  long long next_id_ = 1;
  long long newest_copied_ = 0;
  std::map<long long, ReplyRequest> waiting_;
};

}  // namespace qm
