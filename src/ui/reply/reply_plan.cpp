/*
 * Turns a reply action and the current state into a plain request, and the request's result into a
 * plain outcome, without touching a widget or the clipboard. The planning functions fix address,
 * language and wording. ReplyLedger::open must come next: it numbers the request and keeps a copy
 * if the model has to answer, for which reply_job builds the job. Either finish method then leads
 * to end_reply, which compares ids so that a late answer cannot replace a newer line. The caller
 * carries out what comes back; between calls only the ledger remembers anything here.
 */
#include "ui/reply/reply_plan.h"

#include <climits>
#include <utility>
#include <vector>

#include "app/labels.h"
#include "base/pytext.h"
#include "base/utf8.h"
#include "settings/tables.h"
#include "translation/lang_guess.h"

namespace qm {
namespace {

bool set_and_not_empty(const OptText& t) { return t && !t->empty(); }

// A chat type code or channel index as the addon writes it in decimal; nullopt when it is none.
// An empty index means 0.
std::optional<int> chat_code(const std::string& text) {
  const std::optional<long long> v = py_int(text);
  // The range is tested before the cast: with a 32-bit int, 4294967305 would otherwise wrap round
  // to 9 and pass for a channel.
  if (!v || *v < INT_MIN || *v > INT_MAX) return std::nullopt;
  return static_cast<int>(*v);
}
std::optional<long long> index_text(const std::string& text) {
  return text.empty() ? std::optional<long long>(0) : py_int(text);
}

// Where a reply goes and what its confirmation names.
struct Address {
  std::string command;
  std::string dest;
  std::string warn_key;
};

// The address of the entry road and of a picked suggestion: the target in the current mode.
Address target_address(const ReplyState& st, const ReplyEnv& env) {
  // With the setting off or no target, all three parts stay empty: the bare line is copied and the
  // confirmation names no destination.
  if (!env.reply_prefix || !st.target) return {};
  const Msg& m = *st.target;
  // A whisper without a name would send the line to whoever its first word names.
  if ((st.mode == ReplyMode::whisper || whisperish(m)) && m.sender.empty())
    return {"", "", "warn_no_target"};
  return {reply_prefix_for(m, st.mode), dest_text(env.T, m, st.mode), ""};
}

// A message's language: as stored, else guessed from its script.
OptText msg_lang(const Msg& m) {
  // An empty stored language counts as missing, so it is guessed from the text too.
  if (set_and_not_empty(m.lang)) return m.lang;
  return guess_lang(m.text);
}

// Copy at once when nothing needs translating; otherwise ask the model with the player's text
// as the wording to remember.
void decide_translation(ReplyRequest& r, const ReplyEnv& env) {
  // An unset language never counts as the user's own, so such a text still goes to the model when
  // the translator is on and it has letters.
  const bool same_lang = r.lang && *r.lang == env.my;
  r.ask_model = env.translator_on && !same_lang && has_letters(r.text);
  r.model_text = r.ask_model;
  if (r.ask_model) {
    r.wording = r.text;
    // English is the fallback only when there is neither a language nor a line of the partner's to
    // go by.
    if (!r.lang && !r.sample) r.lang = "en";
  } else {
    // A line copied at once makes no job, so its context would never be read.
    r.context = {};
  }
}

ReplyPlan plan_game_channel(const ReplyState& st, const ReplyEnv& env, std::string_view field,
                            std::string_view text) {
  // At most three splits: "c|9|2|Trade" gives "c", "9", "2" and "Trade", and a further "|" stays
  // inside the channel name.
  std::vector<std::string> parts = py_split(field, "|", 3);
  // Adds three empty parts so that parts[1] to parts[3] exist even for a bare "c|". This has to
  // precede the reference to parts[3] below, which a later resize could leave dangling.
  parts.resize(parts.size() + 3);
  const std::string& name = parts[3];
  std::optional<int> code = chat_code(parts[1]);
  std::optional<long long> index = index_text(parts[2]);
  // One unreadable number voids both, so half an address never picks a channel.
  if (!code || !index) code = index = 0;
  const int c = *code;
  const long long idx = *index;

  ReplyPlan plan;
  plan.act = true;
  ReplyRequest& r = plan.request;
  r.road = ReplyRoad::Game;
  r.text = std::string(text);

  std::string command;
  // For "c|9|2|Trade" the command becomes "/2 " and the destination "2. Trade". Code 9 with index
  // 0 has no number to type and is looked up in the table like the other codes.
  if (c == 9 && idx != 0)
    command = "/" + std::to_string(idx) + " ";
  else if (auto p = reply_prefix_of(c))
    command = std::string(*p);
  const bool needs_name = command.find("{name}") != std::string::npos;
  if (needs_name) {
    // A chat picked by its circle names no partner: "{name}" must not reach the game.
    command.clear();
    r.warn_key = "warn_no_target";
  } else if (c == 9) {
    r.dest = name.empty() ? std::to_string(idx) : std::to_string(idx) + ". " + name;
  } else {
    r.dest = env.T.short_label(c);
  }
  // The setting takes away the command alone; destination and warning are still shown.
  if (env.reply_prefix) r.command = command;

  const MsgPtr* last = nullptr;
  // Goes back from the newest message to the first one by somebody else in this chat whose
  // language is known and is not the user's. Lines in the user's own language are passed over, so
  // they do not switch translation off.
  for (auto it = env.msgs.rbegin(); it != env.msgs.rend(); ++it) {
    const Msg& m = **it;
    if (m.own || !same_channel(c, m.code)) continue;
    // A numbered channel matches by name or by index, either being enough. An empty name and index
    // 0 are no evidence, so with both the search finds nothing.
    if (c == 9 && !((!name.empty() && m.chan_name == name) || (idx != 0 && m.chan_index == idx))) continue;
    const OptText lang = msg_lang(m);
    if (lang && *lang != env.my) {
      last = &*it;
      break;
    }
  }
  // The language ends up set in each case: the player's choice, else that of the message found,
  // else "en". If "en" is also the user's own language, decide_translation copies the text
  // untranslated.
  if (set_and_not_empty(st.reply_lang))
    r.lang = st.reply_lang;
  else
    r.lang = last ? msg_lang(**last) : OptText("en");

  r.context.kind = ReplyContextSource::Kind::Conversation;
  r.context.key = c == 9 ? ConvKey::channel(name, idx) : ConvKey::group(c);
  r.context.dm = false;
  decide_translation(r, env);
  return plan;
}

}  // namespace

// ---- target, mode and language ----

bool same_channel(int reported, int code) {
  // The match runs one way: reported 5 takes in messages of code 5 and 14, but reported 14 takes
  // in 14 alone. Callers must pass the addon's code first.
  switch (reported) {
    case 5:
      return code == 5 || code == 14;
    case 6:
      return code == 6 || code == 15 || code == 16;
    case 10:
      return code == 10 || code == 17;
    default:
      return code == reported;
  }
}

bool whisperish(const Msg& m) {
  const auto p = reply_prefix_of(m.code);
  return p && p->starts_with("/w");
}

std::string chan_prefix(const Msg& m) {
  if (m.code == 9) {
    if (!m.chan_index || *m.chan_index == 0) return "";
    return "/" + std::to_string(*m.chan_index) + " ";
  }
  const auto p = reply_prefix_of(m.code);
  // An empty sender would merely delete the placeholder, which is why target_address turns
  // nameless whispers away beforehand.
  return p ? replace_all(*p, "{name}", m.sender) : "";
}

bool can_switch(const Msg* m) {
  return m && !whisperish(*m) && !chan_prefix(*m).empty() && !m->sender.empty();
}

// Without a hyphen find gives npos and substr keeps the whole name; "Name-Realm" becomes "Name".
std::string base_name(std::string_view name) { return std::string(name.substr(0, name.find('-'))); }

std::string reply_prefix_for(const Msg& m, ReplyMode mode) {
  // A message that is a whisper already has a whisper command of its own, so it goes through
  // chan_prefix in either mode.
  if (mode == ReplyMode::whisper && !whisperish(m)) {
    if (m.sender.find(' ') != std::string::npos) return "/qmw " + m.sender + "» ";
    return "/w " + m.sender + " ";
  }
  return chan_prefix(m);
}

std::string dest_text(const Tr& T, const Msg& m, ReplyMode mode) {
  if (mode == ReplyMode::whisper || whisperish(m)) return T("dest_whisper", {{"name", m.sender}});
  return chan_label(T, m);
}

OptText reply_lang(const ReplyState& st) {
  if (set_and_not_empty(st.reply_lang)) return st.reply_lang;
  // Takes the stored language only and guesses nothing; when it is missing, the request carries
  // the target's text as a sample instead.
  if (st.target && set_and_not_empty(st.target->lang)) return st.target->lang;
  return std::nullopt;
}

OptText game_line_after(std::string_view key) {
  if (key == "off") return std::nullopt;
  return std::string(key);
}

std::optional<ReplyMode> game_line_mode(const Msg* target, std::string_view key) {
  if (!can_switch(target)) return std::nullopt;
  if (key == "prog") return ReplyMode::whisper;
  if (key.starts_with("w|")) {
    const std::string_view name = key.substr(2);
    // Compared without realms, so a report of "w|Name-Realm" fits a target sent by "Name". A
    // whisper to anybody else leaves the mode alone.
    if (!name.empty() && base_name(name) == base_name(target->sender)) return ReplyMode::whisper;
    return std::nullopt;
  }
  if (key.starts_with("c|")) {
    std::vector<std::string> parts = py_split(key, "|");
    parts.resize(parts.size() + 3);
    const std::optional<int> code = chat_code(parts[1]);
    const std::optional<long long> index = index_text(parts[2]);
    if (!code || !index) return std::nullopt;
    // For numbered channels the index must agree as well: "c|9|2" fits a target from channel 2 but
    // not one from channel 3. A missing or zero index in the report fits any of them.
    if (same_channel(*code, target->code) &&
        (*code != 9 || *index == 0 || target->chan_index == *index))
      return ReplyMode::chan;
  }
  return std::nullopt;
}

TargetChoice choose_target(const ReplyState& st, MsgPtr m, bool manual, std::optional<ReplyMode> mode) {
  // Comes before the other tests, so that an own or unanswerable message is treated exactly like
  // null from here on.
  if (m && (m->own || NO_REPLY.contains(m->code))) m = nullptr;
  TargetChoice c;
  c.unfold_suggestions = m && m != st.target;
  // Clicking the current target again without a mode keeps st.mode; another message starts in chat
  // mode. A mode passed in beats both.
  c.mode = (mode || m != st.target) ? mode.value_or(ReplyMode::chan) : st.mode;
  c.manual = manual && m;
  if (!mode && m && st.game_line == "prog" && can_switch(m.get())) c.mode = ReplyMode::whisper;
  // Moved last, because the tests above still read m.
  c.target = std::move(m);
  return c;
}

// ---- requests ----

JobKind job_kind(ReplyRoad road) { return road == ReplyRoad::Game ? JobKind::reply_game : JobKind::reply; }

std::string_view busy_key(ReplyRoad road) { return road == ReplyRoad::Game ? "game_req" : "translating"; }

ReplyPlan plan_entry_reply(const ReplyState& st, const ReplyEnv& env, std::string_view entry) {
  ReplyPlan plan;
  std::string text = py_strip(entry);
  // A blank entry returns with act still false, and the request must then not be used.
  if (text.empty()) return plan;
  plan.act = true;
  ReplyRequest& r = plan.request;
  r.road = ReplyRoad::Entry;
  // Copied before text is moved away. end_reply compares it with the entry later to see whether
  // the player has typed on.
  r.entry_text = text;
  r.text = std::move(text);
  Address a = target_address(st, env);
  r.command = std::move(a.command);
  r.dest = std::move(a.dest);
  r.warn_key = std::move(a.warn_key);
  r.lang = reply_lang(st);
  if (st.target) {
    r.sample = st.target->text;
    r.context = {ReplyContextSource::Kind::Target, st.target, {}, false};
  }
  decide_translation(r, env);
  return plan;
}

// The chip holds a finished reply, so ask_model stays false and the line is copied at once.
// model_text is still true, which sends it through pasteable like a fresh answer.
ReplyPlan plan_suggestion(const ReplyState& st, const ReplyEnv& env, const Suggestion& s) {
  ReplyPlan plan;
  plan.act = true;
  ReplyRequest& r = plan.request;
  r.road = ReplyRoad::Suggestion;
  r.model_text = true;
  r.text = s.reply;
  // A chip without the player's wording shows the reply itself: nothing to remember.
  if (!s.mine.empty()) r.wording = s.mine;
  Address a = target_address(st, env);
  r.command = std::move(a.command);
  r.dest = std::move(a.dest);
  r.warn_key = std::move(a.warn_key);
  return plan;
}

ReplyPlan plan_game_request(const ReplyState& st, const ReplyEnv& env, std::string_view sender_field,
                            std::string_view text) {
  if (sender_field.starts_with("c|")) return plan_game_channel(st, env, sender_field, text);

  ReplyPlan plan;
  plan.act = true;
  ReplyRequest& r = plan.request;
  r.road = ReplyRoad::Game;
  r.text = std::string(text);

  // Split once only: "3|Name" gives kind "3" and the name, "0|" gives an empty name, and a field
  // without "|" is all kind.
  std::vector<std::string> parts = py_split(sender_field, "|", 1);
  const std::string kind = parts[0];
  std::string name = parts.size() > 1 ? parts[1] : "";
  const MsgPtr& t = st.target;
  // The player's own pick in the program counts for more than the game's default, but a whisper
  // already open in the game's input line (kind "3") is a deliberate choice too and wins.
  if (kind != "3" && st.target_manual && t) {
    name = t->sender;
    // The line will go out as a whisper, so the program's mode follows, provided the target allows
    // both modes.
    if (can_switch(t.get()) && st.mode == ReplyMode::chan) plan.switch_mode = ReplyMode::whisper;
  }

  MsgPtr last;
  if (!name.empty()) {
    const std::string base = base_name(name);
    // Finds the partner's newest message, which supplies language and sample. Realms are left out
    // of the comparison because a name may come with or without one.
    for (auto it = env.msgs.rbegin(); it != env.msgs.rend(); ++it)
      if (!(*it)->own && base_name((*it)->sender) == base) {
        last = *it;
        break;
      }
  } else {
    last = t;
  }
  MsgPtr target_after = t;
  // A message of a type that takes no reply still serves as sample, but does not become the
  // target.
  if (last && !NO_REPLY.contains(last->code) && last != t) {
    plan.new_target = ReplyPlan::NewTarget{last, kind == "3"};
    target_after = last;
  }

  // An explicit name comes first, else the target's sender: "0|" with a target sent by Name goes
  // to Name.
  const std::string who = !name.empty() ? name : target_after ? target_after->sender : "";
  if (!who.empty()) {
    // This road uses the "/qmw" form for all names, with or without a blank; "»" marks where the
    // name ends.
    if (env.reply_prefix) r.command = "/qmw " + who + "» ";
    r.dest = env.T("dest_whisper", {{"name", who}});
    r.context = {ReplyContextSource::Kind::Conversation, nullptr, ConvKey{"w", base_name(who)}, true};
  } else {
    r.warn_key = "warn_no_target";
  }
  // The player's choice wins over the partner's stored language. Nothing is guessed here: if both
  // are missing, the partner's text below is what the model has to go by.
  if (set_and_not_empty(st.reply_lang))
    r.lang = st.reply_lang;
  else if (last)
    r.lang = last->lang;
  if (last) r.sample = last->text;
  decide_translation(r, env);
  return plan;
}

// A request carries just the description of its context; the lines are read from msgs at the time
// of this call.
OptContext reply_context(const ReplyContextSource& source, const MsgList& msgs, const Settings& s) {
  switch (source.kind) {
    case ReplyContextSource::Kind::Target:
      return context_for(msgs, s, source.target.get(), true, true);
    case ReplyContextSource::Kind::Conversation:
      return ctx_lines(msgs, source.key, ctx_size(s, source.dm, true));
    case ReplyContextSource::Kind::None:
      break;
  }
  return std::nullopt;
}

// The request must have been through ReplyLedger::open, since its id is what leads the answer back
// to it.
TranslationJob reply_job(const ReplyRequest& r, OptContext context) {
  return TranslationJob{job_kind(r.road), r.id, r.text, ReplyExtra{r.lang, r.sample},
                        std::move(context)};
}

// ---- the end of a reply ----

const char* line_color(LineLook look) {
  switch (look) {
    case LineLook::Copied:
      return OK;
    case LineLook::Warned:
      return ACCENT;
    case LineLook::Failed:
      return BAD;
    case LineLook::Dropped:
      return MUTED;
  }
  return MUTED;
}

bool line_small_font(LineLook look) { return look != LineLook::Copied; }

std::string result_line_text(const Tr& T, const ResultLine& line) {
  // A failure shows either a ready-worded error or, when key is set, a text of the user interface.
  if (line.look == LineLook::Failed) return "⚠ " + (line.key.empty() ? line.text : T(line.key, line.values));
  std::string out;
  if (!line.warn_key.empty()) out = T(line.warn_key) + "\n";
  // Label and line are joined without a separator, so the label's wording has to bring its own
  // spacing.
  return out + T(line.key, line.values) + line.text;
}

std::string pasteable(std::string_view model_text, bool has_command) {
  std::string out = utf8_one_line(model_text);
  if (has_command) return out;
  // start moves past each blank or "/" and stops at the first other character, so "/ /hello"
  // becomes "hello". A text of nothing else becomes empty, which end_reply treats as a failure.
  std::size_t start = 0, at = 0;
  char32_t cp;
  while (utf8_next(out, at, cp) && (cp == '/' || py_isspace(cp))) start = at;
  return out.substr(start);
}

ReplyOutcome end_reply(const ReplyRequest& r, const ReplyResult& result, long long newest_copied,
                       std::string_view entry_now) {
  ReplyOutcome o;
  const bool game = r.road == ReplyRoad::Game;
  // Tested before the ids are compared, so a failed request is reported even when a newer line has
  // been copied. The outcome has no clipboard text then.
  if (!result.ok) {
    o.end = ReplyEnd::Failed;
    o.label = {LineLook::Failed, "", "", {}, result.text};
    if (game) o.beep = false;
    return o;
  }
  // Names, channel names and texts come from strangers: each part of the line stays one line.
  const std::string command = utf8_one_line(r.command);
  std::string line = r.model_text ? pasteable(result.text, !command.empty()) : utf8_one_line(result.text);
  // Applies to model text alone. An empty text from the game never asks the model and passes,
  // which leaves the prepared command by itself on the clipboard.
  if (r.model_text && py_strip(line).empty()) {
    // An empty answer would put a bare chat command into the game.
    o.end = ReplyEnd::Failed;
    o.label = {LineLook::Failed, "", "tr_err_format", {}, ""};
    if (game) o.beep = false;
    return o;
  }
  // Ids follow the order of the requests: if request 5 is already copied when the answer to 4
  // arrives, 4 is dropped. Its line is still shown in the label.
  if (newest_copied > r.id) {
    o.end = ReplyEnd::Dropped;
    o.label = {LineLook::Dropped, "", "reply_dropped", {}, line};
    return o;
  }
  o.end = ReplyEnd::Copied;
  o.clipboard = command + line;
  o.wording = r.wording;
  std::string key;
  TrValues values;
  if (!r.dest.empty()) {
    key = game ? "in_clip_game" : "in_clip";
    values = {{"dest", utf8_one_line(r.dest)}};
  } else {
    key = game ? "copied_game" : "copied";
  }
  // The label takes a copy of line, so it has to be filled before line is moved out below.
  o.label = {r.warn_key.empty() ? LineLook::Copied : LineLook::Warned, r.warn_key, key, values, line};
  o.line = std::move(line);
  if (game) {
    o.beep = true;
    o.start_reset_timer = true;
  } else {
    // A picked suggestion replaces whatever the entry holds; a reply from the entry clears it only
    // while it still holds the sent text, so that a next line typed meanwhile stays.
    o.clear_entry = r.road == ReplyRoad::Suggestion || (r.entry_text && py_strip(entry_now) == *r.entry_text);
    // Only an emptied entry hands the keyboard back; a player already typing a next line keeps it.
    o.reset_no_activate = o.clear_entry;
  }
  return o;
}

void ReplyLedger::open(ReplyRequest& r) {
  // Requests copied at once use up an id too, so both kinds share one order. The id is set before
  // the copy is stored, which therefore carries it.
  r.id = next_id_++;
  if (r.ask_model) waiting_[r.id] = r;
}

ReplyOutcome ReplyLedger::finish_now(const ReplyRequest& r, std::string_view entry_now) {
  return finish(r, ReplyResult{true, r.text}, entry_now);
}

std::optional<ReplyOutcome> ReplyLedger::finish_result(long long ident, const ReplyResult& result,
                                                       std::string_view entry_now) {
  auto it = waiting_.find(ident);
  // An ident that is not waiting, such as one already finished, is ignored.
  if (it == waiting_.end()) return std::nullopt;
  // Taken out before the erase destroys the entry; once erased, a second answer under this ident
  // finds nothing.
  const ReplyRequest r = std::move(it->second);
  waiting_.erase(it);
  return finish(r, result, entry_now);
}

ReplyOutcome ReplyLedger::finish(const ReplyRequest& r, const ReplyResult& result, std::string_view entry_now) {
  ReplyOutcome o = end_reply(r, result, newest_copied_, entry_now);
  // Failed and dropped requests leave the mark where it is, so an older line still under way can
  // be copied after a failure. The mark is set here, before the caller has filled the clipboard.
  if (o.end == ReplyEnd::Copied) newest_copied_ = r.id;
  return o;
}

}  // namespace qm
