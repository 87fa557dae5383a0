// The reply composer's decisions: addresses, languages and jobs of the three roads, and what the
// end of a reply puts into the clipboard and the result line.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/tables.h"
#include "ui/reply/reply_plan.h"
#include "ui/reply/sent_lines.h"

namespace qm {
namespace {

using Mode = ReplyMode;
// Short names for the two modes, so that a case table row fits on a line or two. Chan answers in
// the chat the message came from, Whisper answers its sender alone.
constexpr auto Chan = ReplyMode::chan;
constexpr auto Whisper = ReplyMode::whisper;

// Builds a chat message with a fixed time. The parameter order is not the constructor's: own comes
// last here, because few rows set it, while Msg takes it before the index. Swapping the two by
// habit would still compile in some calls.
MsgPtr msg(int code, std::string sender, std::string text = "x", OptText lang = std::nullopt,
           std::optional<long long> index = std::nullopt, std::string chan = "", bool own = false) {
  auto m = std::make_shared<Msg>(code, std::move(sender), std::move(text), own, index, std::move(chan),
                                 1'700'000'000.0, "12:00");
  // The language is set after construction because the constructor is not given one. nullopt means
  // no language is known; the tests also use an empty string, which the reply code must treat the
  // same way.
  m->lang = std::move(lang);
  return m;
}

// Plays the part of the program around the planning functions. A test sets the state, a helper
// plans a request and opens it in the ledger, and end() finishes it and yields the outcome to
// check. Nothing here applies a plan: a new target or mode it proposes stays in the plan until the
// test sets it. gtest makes a new fixture for each test, so request numbers start over every time.
struct Reply : ::testing::Test {
  TrPtr T = make_tr("en");
  MsgList msgs;
  ReplyState st;
  Settings s = DEFAULTS();
  std::string my = "en";
  bool translator_on = true;
  bool prefix_on = true;
  ReplyLedger ledger;

  // Built anew on each call, so a test that changes my, translator_on or prefix_on sees the change
  // in its next plan without further setup.
  ReplyEnv env() const { return ReplyEnv{*T, msgs, my, translator_on, prefix_on}; }
  // Returns the pointer it stored, so a test can check that a plan picked this very message. A
  // message that is only given to target() does not enter the history that game requests search.
  MsgPtr add(MsgPtr m) {
    msgs.push_back(m);
    return m;
  }
  // Sets the state directly, without the rules of choose_target. The mode falls back to Chan
  // unless named, while target_manual, reply_lang and game_line keep their values.
  void target(MsgPtr m, Mode mode = Chan) {
    st.target = std::move(m);
    st.mode = mode;
  }
  // Plans a reply typed into the program's entry. The request is returned only after open(), which
  // numbers it; a copy taken before would lack the id that finish_result looks for.
  ReplyRequest entry(std::string_view text) {
    ReplyPlan p = plan_entry_reply(st, env(), text);
    EXPECT_TRUE(p.act);
    ledger.open(p.request);
    return p.request;
  }
  // Plans a request sent from the game, where field names the recipient, such as "3|Name" or
  // "c|9|2|Trade". Only the request is returned: tests that care about new_target or switch_mode
  // call plan_game_request themselves.
  ReplyRequest game(std::string_view field, std::string_view text) {
    ReplyPlan p = plan_game_request(st, env(), field, text);
    EXPECT_TRUE(p.act);
    ledger.open(p.request);
    return p.request;
  }
  // Plans a picked suggestion. Its text is already in the target's language, so the request goes
  // through finish_now in end() and needs no model result.
  ReplyRequest chip(const Suggestion& sugg) {
    ReplyPlan p = plan_suggestion(st, env(), sugg);
    ledger.open(p.request);
    return p.request;
  }
  // The end of a request: copied at once, or the model's answer.
  ReplyOutcome end(const ReplyRequest& r, std::optional<ReplyResult> result = std::nullopt,
                   std::string_view entry_now = "") {
    // A request that does not ask the model ignores result, so table tests can pass an answer for
    // every row and still get the typed text back.
    if (!r.ask_model) return ledger.finish_now(r, entry_now);
    // Without a given result the model is taken to have answered "T". entry_now is what the entry
    // holds at this moment, which decides whether an entry reply may clear it.
    std::optional<ReplyOutcome> o = ledger.finish_result(r.id, result.value_or(ReplyResult{true, "T"}), entry_now);
    EXPECT_TRUE(o.has_value());
    // The failed expectation above is already recorded; the empty outcome lets the test run on
    // instead of reading an empty optional.
    return o.value_or(ReplyOutcome{});
  }
  // The outcome carries a key and values, not finished text. The wording is made here in English,
  // the language of T.
  std::string label(const ReplyOutcome& o) const { return result_line_text(*T, o.label); }
};

// ---- target, mode and language ----

TEST_F(Reply, ChatCommandsAndDestinationsOfATarget) {
  // Whispers (3, 19) give the same command in both modes, so there is nothing to switch. A name
  // with a blank needs "/qmw Anna Maria» ", where the » marks the end of the name. A channel with
  // no number, or number 0, has no command of its own and so cannot switch either. The sender-less
  // row shows the bare helpers; a planned reply leaves such a command out.
  const struct {
    MsgPtr m;
    bool whisperish, can_switch;
    std::string chan_cmd, whisper_cmd, chan_dest, whisper_dest;
  } cases[] = {
      {msg(3, "Kira-Realm"), true, false, "/w Kira-Realm ", "/w Kira-Realm ", "whisper Kira-Realm",
       "whisper Kira-Realm"},
      {msg(19, "Kira"), true, false, "/w Kira ", "/w Kira ", "whisper Kira", "whisper Kira"},
      {msg(7, "Bob"), false, true, "/g ", "/w Bob ", "Guild", "whisper Bob"},
      {msg(7, "Anna Maria"), false, true, "/g ", "/qmw Anna Maria» ", "Guild", "whisper Anna Maria"},
      {msg(14, "Lea"), false, true, "/p ", "/w Lea ", "Party Leader", "whisper Lea"},
      {msg(16, "Lea"), false, true, "/raid ", "/w Lea ", "Raid Warning", "whisper Lea"},
      {msg(9, "Tom", "x", {}, 2, "Trade"), false, true, "/2 ", "/w Tom ", "2. Trade", "whisper Tom"},
      {msg(9, "Tom", "x", {}, std::nullopt, "Trade"), false, false, "", "/w Tom ", "Trade", "whisper Tom"},
      {msg(9, "Tom", "x", {}, 0, "Trade"), false, false, "", "/w Tom ", "Trade", "whisper Tom"},
      {msg(11, "Tom"), false, false, "", "/w Tom ", "Emote", "whisper Tom"},
      {msg(7, ""), false, false, "/g ", "/w  ", "Guild", "whisper "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.m->code) + " " + c.m->sender);
    EXPECT_EQ(whisperish(*c.m), c.whisperish);
    EXPECT_EQ(can_switch(c.m.get()), c.can_switch);
    EXPECT_EQ(reply_prefix_for(*c.m, Chan), c.chan_cmd);
    EXPECT_EQ(reply_prefix_for(*c.m, Whisper), c.whisper_cmd);
    EXPECT_EQ(dest_text(*T, *c.m, Chan), c.chan_dest);
    EXPECT_EQ(dest_text(*T, *c.m, Whisper), c.whisper_dest);
  }
  // With no target there is no mode to switch, so a null pointer is a valid argument here.
  EXPECT_FALSE(can_switch(nullptr));
}

// The chat command a reply to a message of each chat type goes out with; the types the game
// offers no reply to get none (a numbered channel takes its number, above).
TEST_F(Reply, EveryChatTypeRepliesWithItsOwnCommand) {
  // Leader and warning lines share the command of their chat: 5 and 14 give "/p ", and 6, 15 and
  // 16 all give "/raid ". The four whisper codes address the sender instead.
  const std::pair<int, const char*> with[] = {
      {3, "/w Kira "}, {12, "/w Kira "}, {18, "/w Kira "}, {19, "/w Kira "}, {5, "/p "},  {14, "/p "},
      {6, "/raid "},   {15, "/raid "},   {16, "/raid "},   {10, "/i "},      {17, "/i "}, {28, "/bg "},
      {29, "/bg "},    {7, "/g "},       {8, "/o "},       {1, "/s "},       {2, "/y "},
  };
  for (auto [code, command] : with) EXPECT_EQ(reply_prefix_for(*msg(code, "Kira"), Chan), command) << code;
  // Codes without a reply give an empty command rather than a fallback such as "/s ", which would
  // send the reply to a chat nobody chose.
  for (int code : {4, 11, 13, 20, 21, 22, 23, 24, 25, 26, 27, 30, 0})
    EXPECT_EQ(reply_prefix_for(*msg(code, "Kira"), Chan), "") << code;
}

TEST_F(Reply, GameLineReportsSwitchTheModeOnlyWhenTheyMatchTheTarget) {
  // The targets differ in what a report must match. Names are compared without the realm, so
  // "w|Kira-Other" still fits Kira-Realm. Chat codes are compared by family, so "c|5" fits the
  // leader's 14 and "c|6|" the warning's 16.
  const MsgPtr guild = msg(7, "Kira-Realm");
  const MsgPtr leader = msg(14, "Lea");
  const MsgPtr warning = msg(16, "Lea");
  const MsgPtr chan2 = msg(9, "Tom", "x", {}, 2, "Trade");
  const MsgPtr whisper = msg(3, "Kira");
  const std::optional<Mode> none;
  // For the channel target with number 2, "c|9|3" fails on the number, while "c|9|" and "c|9" name
  // none and match. A part that is not a number, as in "c|x|1" or "c|9|y", matches nothing. A
  // whisper target yields no mode, even for its own sender, since it has only one way to answer.
  const struct {
    MsgPtr target;
    std::string key;
    std::optional<Mode> mode;
  } cases[] = {
      {guild, "w|Kira", Whisper},   {guild, "w|Kira-Other", Whisper}, {guild, "w|Bob", none},
      {guild, "w|", none},          {guild, "off", none},             {guild, "prog", Whisper},
      {guild, "c|7", Chan},         {guild, "c|8", none},             {guild, "whatever", none},
      {leader, "c|5", Chan},        {warning, "c|6|", Chan},          {chan2, "c|9|3", none},
      {chan2, "c|9|2", Chan},       {chan2, "c|9|", Chan},            {chan2, "c|9", Chan},
      {chan2, "c|x|1", none},       {chan2, "c|9|y", none},           {whisper, "w|Kira", none},
      {whisper, "prog", none},      {nullptr, "prog", none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(game_line_mode(c.target.get(), c.key), c.mode);
  }
  // The report is stored as it came, even one that matches no target; only "off" empties the
  // state.
  EXPECT_EQ(game_line_after("c|x|1"), OptText("c|x|1"));
  EXPECT_EQ(game_line_after("off"), std::nullopt);
}

TEST_F(Reply, ChoosingATarget) {
  const MsgPtr guild = msg(7, "Bob");
  const MsgPtr other = msg(7, "Ann");

  // choose_target returns its decision and leaves st alone, so the calls in a row below are all
  // judged against the same state. Here st has no target yet, which makes guild a new one and
  // unfolds the suggestions.
  TargetChoice c = choose_target(st, guild);
  EXPECT_EQ(c.target, guild);
  EXPECT_TRUE(c.manual);
  EXPECT_EQ(c.mode, Chan);
  EXPECT_TRUE(c.unfold_suggestions);

  // The same target again keeps its mode unless a mode is named.
  target(guild, Whisper);
  EXPECT_EQ(choose_target(st, guild).mode, Whisper);
  // Picking the current target again must not unfold a panel the player may have folded.
  EXPECT_FALSE(choose_target(st, guild).unfold_suggestions);
  EXPECT_EQ(choose_target(st, guild, true, Chan).mode, Chan);
  // A different target does not inherit the whisper mode of the one before it.
  EXPECT_EQ(choose_target(st, other).mode, Chan);

  // Own lines and lines that cannot be answered clear the target.
  EXPECT_EQ(choose_target(st, msg(7, "Me", "x", {}, {}, "", true)).target, nullptr);
  EXPECT_EQ(choose_target(st, msg(20, "")).target, nullptr);
  // Clearing the target is not a manual pick, although the manual argument is true by default.
  EXPECT_FALSE(choose_target(st, nullptr).manual);
  EXPECT_FALSE(choose_target(st, other, false).manual);

  // While the game's input line whispers to the program's target, a new target starts whispered,
  // unless the choice names the mode.
  st = {};
  st.game_line = "prog";
  EXPECT_EQ(choose_target(st, guild).mode, Whisper);
  EXPECT_EQ(choose_target(st, guild, true, Chan).mode, Chan);
  // A whisper target stays in Chan mode even now, because both modes would give it the same
  // command.
  EXPECT_EQ(choose_target(st, msg(3, "Kira")).mode, Chan);
}

TEST_F(Reply, ReplyLanguage) {
  // The order is the picked language, then the target's, then none. An empty string counts as
  // unset at both steps: with "" picked the target's "de" holds, and a target with "" gives
  // nullopt.
  EXPECT_EQ(reply_lang(st), std::nullopt);
  target(msg(7, "Bob", "x", "de"));
  EXPECT_EQ(reply_lang(st), OptText("de"));
  st.reply_lang = "";
  EXPECT_EQ(reply_lang(st), OptText("de"));
  st.reply_lang = "fr";
  EXPECT_EQ(reply_lang(st), OptText("fr"));
  target(msg(7, "Bob", "x", ""));
  st.reply_lang.reset();
  EXPECT_EQ(reply_lang(st), std::nullopt);
}

// ---- the entry road ----

TEST_F(Reply, EntryRoadAsksTheModelWithTheTargetAsSample) {
  // The target is added to the history as well, because the context is gathered from msgs and not
  // from the target alone.
  const MsgPtr guild = add(msg(7, "Bob", "wer kommt mit?", "de"));
  target(guild);
  ReplyRequest r = entry("  I do  ");
  EXPECT_TRUE(r.ask_model);
  EXPECT_EQ(r.text, "I do");
  EXPECT_EQ(r.lang, OptText("de"));
  EXPECT_EQ(r.sample, OptText("wer kommt mit?"));
  EXPECT_EQ(r.context.kind, ReplyContextSource::Kind::Target);
  EXPECT_EQ(r.context.target, guild);
  EXPECT_EQ(r.wording, OptText("I do"));

  // The request holds only a description of its context; the lines themselves are read from msgs
  // and the settings when the job is built.
  const TranslationJob job = reply_job(r, reply_context(r.context, msgs, s));
  EXPECT_EQ(job.kind, JobKind::reply);
  // The job carries the request's id, which lets the answer be matched to its request in the
  // ledger when it arrives.
  EXPECT_EQ(job.ident, r.id);
  EXPECT_EQ(job.text, "I do");
  const auto& extra = std::get<ReplyExtra>(job.extra);
  EXPECT_EQ(extra.lang, OptText("de"));
  EXPECT_EQ(extra.sample, OptText("wer kommt mit?"));
  EXPECT_EQ(job.context, context_for(msgs, s, guild.get(), true, true));

  // The third argument is the entry's content at the end. It equals the sent text, so the entry is
  // cleared, and reset_no_activate comes with it. The sound and the reset timer belong to the game
  // road.
  const ReplyOutcome o = end(r, ReplyResult{true, "Ich komme"}, "I do");
  EXPECT_EQ(o.end, ReplyEnd::Copied);
  EXPECT_EQ(o.clipboard, "/g Ich komme");
  EXPECT_EQ(label(o), "✓ in clipboard → Guild:  Ich komme");
  EXPECT_EQ(o.label.look, LineLook::Copied);
  EXPECT_TRUE(o.clear_entry);
  EXPECT_TRUE(o.reset_no_activate);
  EXPECT_FALSE(o.beep);
  EXPECT_FALSE(o.start_reset_timer);
}

TEST_F(Reply, EntryRoadAddressesLanguagesAndShortcuts) {
  // A picked language wins over the target's. A target without one leaves lang empty and sends
  // "hej" as the sample for the model to go by. With no target the language is English and the
  // model is still asked, even though the user's language is English too; only a target known to
  // write English skips it. Text without letters, such as "123 :)", skips the model whatever the
  // language.
  const struct {
    const char* name;
    MsgPtr target;
    Mode mode;
    OptText picked;
    bool prefix_on, translator_on;
    std::string typed;
    bool asks;
    OptText lang, sample;
    std::string clipboard, label;
  } cases[] = {
      {"whisper target", msg(3, "Kira", "salut", "fr"), Chan, {}, true, true, "hi", true, "fr", "salut",
       "/w Kira T", "✓ in clipboard → whisper Kira:  T"},
      {"guild target whispered", msg(7, "Anna Maria", "hola", "es"), Whisper, {}, true, true, "hi", true, "es",
       "hola", "/qmw Anna Maria» T", "✓ in clipboard → whisper Anna Maria:  T"},
      {"channel target", msg(9, "Tom", "hallo", {}, 2, "Trade"), Chan, "de", true, true, "hi", true, "de",
       "hallo", "/2 T", "✓ in clipboard → 2. Trade:  T"},
      {"target without language: the sample decides", msg(7, "Bob", "hej"), Chan, {}, true, true, "hi", true,
       {}, "hej", "/g T", "✓ in clipboard → Guild:  T"},
      {"reply_prefix off", msg(7, "Bob", "hallo", "de"), Chan, {}, false, true, "hi", true, "de", "hallo", "T",
       "✓ copied:  T"},
      {"no target: English", nullptr, Chan, {}, true, true, "hi", true, "en", {}, "T", "✓ copied:  T"},
      {"no target, picked language", nullptr, Chan, "ja", true, true, "hi", true, "ja", {}, "T",
       "✓ copied:  T"},
      {"no letters: copied at once", msg(7, "Bob", "hallo", "de"), Chan, {}, true, true, "123 :)", false, "de",
       "hallo", "/g 123 :)", "✓ in clipboard → Guild:  123 :)"},
      {"the user's own language", msg(7, "Bob", "hi", "en"), Chan, {}, true, true, "ok then", false, "en", "hi",
       "/g ok then", "✓ in clipboard → Guild:  ok then"},
      {"translation off", msg(7, "Bob", "hallo", "de"), Chan, {}, true, false, "ok then", false, "de", "hallo",
       "/g ok then", "✓ in clipboard → Guild:  ok then"},
      {"own text keeps its command, its tab becomes a blank", nullptr, Chan, {}, true, false, "/roll 100\tx", false,
       {}, {}, "/roll 100 x", "✓ copied:  /roll 100 x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from an empty state, or a language picked in one row would carry into the
    // next. The ledger is kept, so the request numbers grow from row to row.
    st = {};
    st.reply_lang = c.picked;
    target(c.target, c.mode);
    prefix_on = c.prefix_on;
    translator_on = c.translator_on;
    const ReplyRequest r = entry(c.typed);
    EXPECT_EQ(r.ask_model, c.asks);
    // Language, sample and context matter only to the model, so they are compared only for rows
    // that ask it.
    if (c.asks) {
      EXPECT_EQ(r.lang, c.lang);
      EXPECT_EQ(r.sample, c.sample);
      EXPECT_EQ(r.context.kind,
                c.target ? ReplyContextSource::Kind::Target : ReplyContextSource::Kind::None);
    }
    // The entry still holds exactly what was typed, so clear_entry must be true in every row,
    // copied or translated.
    const ReplyOutcome o = end(r, ReplyResult{true, "T"}, c.typed);
    EXPECT_EQ(o.end, ReplyEnd::Copied);
    EXPECT_EQ(o.clipboard, c.clipboard);
    EXPECT_EQ(label(o), c.label);
    EXPECT_TRUE(o.clear_entry);
    // Only a translated line is the player's wording in another form.
    EXPECT_EQ(o.wording.has_value(), c.asks);
  }
}

TEST_F(Reply, BlankEntryDoesNothing) {
  target(msg(7, "Bob"));
  // Blank covers more than ASCII: a tab, a line break and the ideographic space U+3000 also leave
  // nothing to send.
  for (const char* text : {"", "   ", "\t\u3000\n"}) EXPECT_FALSE(plan_entry_reply(st, env(), text).act);
}

TEST_F(Reply, FailedEntryReplyKeepsTheClipboardAndTheEntry) {
  target(msg(7, "Bob", "hallo", "de"));
  // The entry still holds "hi" when the failure arrives and must keep it, so the player can send
  // it again without retyping.
  const ReplyRequest r = entry("hi");
  const ReplyOutcome o = end(r, ReplyResult{false, "the server is busy"}, "hi");
  EXPECT_EQ(o.end, ReplyEnd::Failed);
  EXPECT_EQ(o.clipboard, "");
  EXPECT_EQ(label(o), "⚠ the server is busy");
  EXPECT_EQ(o.label.look, LineLook::Failed);
  EXPECT_FALSE(o.clear_entry);
  EXPECT_FALSE(o.reset_no_activate);
  EXPECT_FALSE(o.beep);
  EXPECT_FALSE(o.wording);
  // A failure ends the request just as a success does; otherwise it would count as waiting
  // forever.
  EXPECT_EQ(ledger.waiting(), 0u);
}

// ---- suggestions ----

TEST_F(Reply, PickedSuggestionCarriesTheTargetsCommandAndItsWording) {
  target(msg(7, "Bob", "hallo", "de"), Whisper);
  // The first string is the line to send, the second its meaning in the player's language. The
  // second becomes the wording, so the sent line can later be shown with its original.
  const ReplyRequest r = chip({"Klar, bin dabei", "Sure, count me in"});
  EXPECT_FALSE(r.ask_model);
  // The entry content passed here is empty and clear_entry is still true: a picked suggestion
  // replaces whatever the entry holds, while a typed reply clears only its own text.
  ReplyOutcome o = end(r);
  EXPECT_EQ(o.end, ReplyEnd::Copied);
  EXPECT_EQ(o.clipboard, "/w Bob Klar, bin dabei");
  EXPECT_EQ(label(o), "✓ in clipboard → whisper Bob:  Klar, bin dabei");
  EXPECT_EQ(o.wording, OptText("Sure, count me in"));
  EXPECT_TRUE(o.clear_entry);
  EXPECT_TRUE(o.reset_no_activate);
  EXPECT_FALSE(o.beep);

  // Without the player's wording there is nothing to remember.
  o = end(chip({"Klar", ""}));
  EXPECT_EQ(o.clipboard, "/w Bob Klar");
  EXPECT_FALSE(o.wording);
}

// ---- the game road ----

TEST_F(Reply, GameWhisperRequests) {
  // The history tests the search for "Name": the realm is ignored, so both partner lines fit and
  // the later one wins. The own line comes after them and must not become the target, though it
  // belongs to the whispered conversation.
  const MsgPtr picked = add(msg(7, "Bob", "hallo", "de"));
  const MsgPtr older = add(msg(3, "Name-Realm", "bonjour", "fr"));
  const MsgPtr newest = add(msg(9, "Name", "salut", "fr", 2, "Trade"));
  add(msg(4, "Name", "mine", "en", {}, "", true));
  target(picked);
  st.target_manual = true;

  // The game's whisper line wins: the partner's newest line becomes the target, picked by hand.
  ReplyPlan p = plan_game_request(st, env(), "3|Name", "see you");
  ASSERT_TRUE(p.act);
  EXPECT_FALSE(p.switch_mode);
  ASSERT_TRUE(p.new_target);
  EXPECT_EQ(p.new_target->m, newest);
  EXPECT_TRUE(p.new_target->manual);
  // A reference, not a copy, so that open() below numbers the request inside the plan, the same
  // one the job and the outcome are made from.
  ReplyRequest& r = p.request;
  EXPECT_EQ(r.road, ReplyRoad::Game);
  EXPECT_EQ(r.command, "/qmw Name» ");
  EXPECT_EQ(r.dest, "whisper Name");
  EXPECT_EQ(r.warn_key, "");
  EXPECT_EQ(r.lang, OptText("fr"));
  EXPECT_EQ(r.sample, OptText("salut"));
  EXPECT_EQ(r.context.kind, ReplyContextSource::Kind::Conversation);
  EXPECT_EQ(r.context.key, (ConvKey{"w", "Name"}));
  EXPECT_TRUE(r.context.dm);
  ledger.open(r);
  const TranslationJob job = reply_job(r, reply_context(r.context, msgs, s));
  EXPECT_EQ(job.kind, JobKind::reply_game);
  EXPECT_EQ(job.context, ctx_lines(msgs, ConvKey{"w", "Name"}, ctx_size(s, true, true)));
  // The channel line "salut" set the language and the sample but is missing here: the context
  // follows the whisper conversation only, own lines included.
  EXPECT_EQ(job.context, (OptContext{{"Name-Realm: bonjour", "Me: mine"}}));

  const ReplyOutcome o = end(r, ReplyResult{true, "à plus"});
  EXPECT_EQ(o.clipboard, "/qmw Name» à plus");
  EXPECT_EQ(label(o), "✓ ready → whisper Name, in game press Ctrl+V → Enter:  à plus");
  // The sound has three states: true for a ready reply, false for a failed one, and no value for
  // silence, which the entry and suggestion outcomes use. Testing it as a plain bool would mix up
  // failure and silence.
  EXPECT_EQ(o.beep, std::optional<bool>(true));
  EXPECT_TRUE(o.start_reset_timer);
  EXPECT_FALSE(o.clear_entry);
  EXPECT_FALSE(o.reset_no_activate);
  (void)older;
}

TEST_F(Reply, GameRequestOfAnotherKindAnswersTheProgramsTarget) {
  const MsgPtr guild = add(msg(7, "Bob-Realm", "hallo", "de"));
  target(guild);
  st.target_manual = true;
  // Field "0|" is not a whisper line and names nobody, so the hand-picked target answers for it.
  // The guild target switches to Whisper, because this kind of request whispers to its sender.
  ReplyPlan p = plan_game_request(st, env(), "0|", "on my way");
  EXPECT_EQ(p.switch_mode, std::optional<Mode>(Whisper));
  EXPECT_FALSE(p.new_target);  // it is the sender's newest line already
  EXPECT_EQ(p.request.command, "/qmw Bob-Realm» ");
  EXPECT_EQ(p.request.dest, "whisper Bob-Realm");
  EXPECT_EQ(p.request.lang, OptText("de"));
  EXPECT_EQ(p.request.sample, OptText("hallo"));

  // A newer line of that sender becomes the target, not picked by hand.
  const MsgPtr newer = add(msg(7, "Bob-Realm", "na?", "de"));
  // The name Ann is ignored while the target is hand-picked, and Bob's newest line replaces the
  // older one, bringing its language and sample up to date.
  p = plan_game_request(st, env(), "0|Ann", "on my way");
  ASSERT_TRUE(p.new_target);
  EXPECT_EQ(p.new_target->m, newer);
  EXPECT_FALSE(p.new_target->manual);
  EXPECT_EQ(p.request.command, "/qmw Bob-Realm» ");

  // An automatic target does not override the game's name.
  st.target_manual = false;
  p = plan_game_request(st, env(), "0|Ann", "hi");
  EXPECT_FALSE(p.switch_mode);
  EXPECT_FALSE(p.new_target);
  EXPECT_EQ(p.request.command, "/qmw Ann» ");
  EXPECT_EQ(p.request.lang, OptText("en"));
  EXPECT_EQ(p.request.sample, std::nullopt);
}

TEST_F(Reply, GameWhisperWithoutNameOrTarget) {
  // Fields with no name, no separator or nothing at all lead to the same result: the reply is
  // still translated but gets no command, and the warning tells the player why.
  for (const char* field : {"0|", "3|", "", "3"}) {
    SCOPED_TRACE(field);
    ReplyPlan p = plan_game_request(st, env(), field, "hello there");
    ASSERT_TRUE(p.act);
    ReplyRequest& r = p.request;
    EXPECT_TRUE(r.ask_model);
    EXPECT_EQ(r.command, "");
    EXPECT_EQ(r.dest, "");
    EXPECT_EQ(r.warn_key, "warn_no_target");
    EXPECT_EQ(r.lang, OptText("en"));
    EXPECT_EQ(r.context.kind, ReplyContextSource::Kind::None);
    ledger.open(r);
    const ReplyOutcome o = end(r, ReplyResult{true, "hallo"});
    EXPECT_EQ(o.clipboard, "hallo");
    EXPECT_EQ(o.label.look, LineLook::Warned);
    // The warning takes the first line and the usual ready text the second, so the player sees
    // both that the reply exists and that it has no recipient.
    EXPECT_EQ(label(o), "⚠ No recipient — click their message in the app or their name in the game\n"
                        "✓ ready, in game press Ctrl+V → Enter:  hallo");
  }
}

TEST_F(Reply, GameWhisperWithAnUnknownPlayer) {
  add(msg(7, "Bob", "hallo", "de"));
  // A player who never wrote can still be addressed, because the command is built from the name in
  // the field. Only the language has nothing to go by, so it is English unless one is picked.
  ReplyPlan p = plan_game_request(st, env(), "3|Zed", "hi");
  EXPECT_FALSE(p.new_target);
  EXPECT_EQ(p.request.command, "/qmw Zed» ");
  EXPECT_EQ(p.request.lang, OptText("en"));
  st.reply_lang = "ko";
  EXPECT_EQ(plan_game_request(st, env(), "3|Zed", "hi").request.lang, OptText("ko"));
  prefix_on = false;
  p = plan_game_request(st, env(), "3|Zed", "hi");
  // With the prefix off the command goes, but the destination stays known.
  EXPECT_EQ(p.request.command, "");
  EXPECT_EQ(p.request.dest, "whisper Zed");
}

TEST_F(Reply, GameChannelRequests) {
  add(msg(9, "Ann", "salut", "fr", 2, "Trade"));
  add(msg(9, "Ulf", "hej", "sv", 5, "Trade"));
  add(msg(9, "Eve", "hello", "en", 2, "Trade"));               // the user's language: not a reference
  add(msg(9, "Ivan", "привет", {}, 4, "LookingForGroup"));      // guessed
  add(msg(14, "Lea", "hola", "es"));                           // party leader: same chat as party
  add(msg(7, "Gus", "ciao", "it"));
  add(msg(7, "Me", "hallo", "de", {}, "", true));              // own lines are no reference
  // The language comes from the newest line of the same chat that is neither the player's own nor
  // in the user's language. A channel is matched by name first: for "c|9|2|Trade" Ulf's "sv" wins
  // although his line came from number 5. Without a name the number decides, so "c|9|2|" skips
  // Eve's English and takes Ann's "fr". Ivan's line has no language, and "ru" is guessed from its
  // text.
  const struct {
    std::string field;
    std::string command, dest, warn;
    OptText lang;
    ConvKey key;
  } cases[] = {
      {"c|9|2|Trade", "/2 ", "2. Trade", "", "sv", {"c", "Trade"}},
      {"c|9|2|", "/2 ", "2", "", "fr", {"c", "2"}},
      {"c|9|4|LookingForGroup", "/4 ", "4. LookingForGroup", "", "ru", {"c", "LookingForGroup"}},
      {"c|9|7|Nowhere", "/7 ", "7. Nowhere", "", "en", {"c", "Nowhere"}},
      {"c|5|0|", "/p ", "Party", "", "es", {"g", "5"}},
      {"c|7||", "/g ", "Guild", "", "it", {"g", "7"}},
      {"c|8", "/o ", "Officer", "", "en", {"g", "8"}},
      {"c|x|1|Trade", "", "", "", "en", {"g", "0"}},
      {"c|9|y|Trade", "", "", "", "en", {"g", "0"}},
      {"c|9||Trade", "", "0. Trade", "", "sv", {"c", "Trade"}},
      // A whisper chat picked by its circle names nobody: no "/w {name} ".
      {"c|3||", "", "", "warn_no_target", "en", {"g", "3"}},
      {"c|12|0|", "", "", "warn_no_target", "en", {"g", "12"}},
      {"c|18||", "", "", "warn_no_target", "en", {"g", "18"}},
      {"c|19||", "", "", "warn_no_target", "en", {"g", "18"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    ReplyPlan p = plan_game_request(st, env(), c.field, "who wants to trade?");
    ASSERT_TRUE(p.act);
    EXPECT_FALSE(p.switch_mode);
    EXPECT_FALSE(p.new_target);
    const ReplyRequest& r = p.request;
    EXPECT_EQ(r.command, c.command);
    EXPECT_EQ(r.dest, c.dest);
    EXPECT_EQ(r.warn_key, c.warn);
    // A channel request speaks to many people, so it carries no single message as a sample, only
    // the language.
    EXPECT_EQ(r.sample, std::nullopt);
    EXPECT_EQ(r.lang, c.lang);
    EXPECT_EQ(r.ask_model, c.lang != OptText("en"));  // English is the user's own language here
    // The context key is compared only where a model call would use it. Channels are keyed by
    // name, or by number when the name is missing; other chats by their code, with the party
    // leader's line found under 5.
    if (r.ask_model) {
      EXPECT_EQ(r.context.key, c.key);
      EXPECT_FALSE(r.context.dm);
    }
  }
  // A picked language wins, and the context follows ctx_chan.
  st.reply_lang = "pl";
  // The picked "pl" replaces the "sv" found in the history, but the context still comes from the
  // channel.
  ReplyPlan p = plan_game_request(st, env(), "c|9|2|Trade", "hi");
  EXPECT_EQ(p.request.lang, OptText("pl"));
  EXPECT_EQ(reply_context(p.request.context, msgs, s),
            ctx_lines(msgs, ConvKey{"c", "Trade"}, ctx_size(s, false, true)));
  // The context is wider than the language search: the line from number 5 and the English one both
  // belong, because the key holds only the channel's name.
  EXPECT_EQ(reply_context(p.request.context, msgs, s),
            (OptContext{{"Ann: salut", "Ulf: hej", "Eve: hello"}}));
  prefix_on = false;
  EXPECT_EQ(plan_game_request(st, env(), "c|9|2|Trade", "hi").request.command, "");
}

TEST_F(Reply, GameRequestsCopiedAtOnce) {
  add(msg(3, "Name", "bonjour", "fr"));
  // Neither text has letters, so there is nothing to translate, whether or not the chat has a
  // known language.
  for (const auto& [field, text] : std::vector<std::pair<std::string, std::string>>{
           {"3|Name", "123"}, {"c|9|2|Trade", "!!"}}) {
    SCOPED_TRACE(field);
    ReplyRequest r = game(field, text);
    EXPECT_FALSE(r.ask_model);
    const ReplyOutcome o = end(r);
    EXPECT_EQ(o.end, ReplyEnd::Copied);
    // The player's text follows the command unchanged, which is what tells this path apart from a
    // translated one.
    EXPECT_EQ(o.clipboard, r.command + text);
    EXPECT_EQ(o.beep, std::optional<bool>(true));
    EXPECT_FALSE(o.wording);
  }
  // The partner writes French and so does the user now, so the text goes out as typed. Below, the
  // switched-off translator leads to the same end for a language that does differ.
  my = "fr";
  EXPECT_FALSE(plan_game_request(st, env(), "3|Name", "d'accord").request.ask_model);
  translator_on = false;
  my = "en";
  EXPECT_FALSE(plan_game_request(st, env(), "3|Name", "sure").request.ask_model);
}

TEST_F(Reply, GameRequestWithoutTextCopiesThePreparedCommand) {
  add(msg(3, "Name", "bonjour", "fr"));
  // An empty text is a valid request here, not a failure like an empty translation: the command
  // alone is the result. Blanks are kept too, so two typed blanks after "/qmw Name» " give three
  // in a row. The entry road would trim them and do nothing.
  const struct {
    std::string field, text, clipboard, label;
  } cases[] = {
      {"3|Name", "", "/qmw Name» ", "✓ ready → whisper Name, in game press Ctrl+V → Enter:  "},
      {"3|Name", "  ", "/qmw Name»   ", "✓ ready → whisper Name, in game press Ctrl+V → Enter:    "},
      {"c|9|2|Trade", "", "/2 ", "✓ ready → 2. Trade, in game press Ctrl+V → Enter:  "},
      {"c|5|0|", "", "/p ", "✓ ready → Party, in game press Ctrl+V → Enter:  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field + " '" + c.text + "'");
    const ReplyRequest r = game(c.field, c.text);
    EXPECT_FALSE(r.ask_model);
    const ReplyOutcome o = end(r);
    EXPECT_EQ(o.end, ReplyEnd::Copied);
    EXPECT_EQ(o.clipboard, c.clipboard);
    EXPECT_EQ(label(o), c.label);
    EXPECT_EQ(o.beep, std::optional<bool>(true));
    // The timer starts for a prepared command as well, since it waits for the player's paste like
    // any other game reply.
    EXPECT_TRUE(o.start_reset_timer);
    EXPECT_FALSE(o.wording);
  }
}

TEST_F(Reply, FailedGameReplyPlaysTheFailureSound) {
  const ReplyRequest r = game("3|Name", "hello");
  // The failed outcome sets the sound to false rather than leaving it empty: the player is in the
  // game and may not see the result line.
  const ReplyOutcome o = end(r, ReplyResult{false, "no connection"});
  EXPECT_EQ(o.end, ReplyEnd::Failed);
  EXPECT_EQ(o.beep, std::optional<bool>(false));
  EXPECT_FALSE(o.start_reset_timer);
  EXPECT_EQ(label(o), "⚠ no connection");
}

// ---- mends ----

TEST_F(Reply, AReplyKeepsTheAddressItWasMadeFor) {
  const MsgPtr guild = add(msg(7, "Bob", "hallo", "de"));
  const MsgPtr whisper = add(msg(3, "Kira", "salut", "fr"));
  target(guild);
  // The command and destination are fixed when the request is planned, so the changes to st that
  // follow must not reach it.
  const ReplyRequest first = entry("hi");
  // The user picks another target and mode while the model works.
  target(whisper, Whisper);
  const ReplyRequest second = entry("bye");

  // The first request sent "hi" but the entry holds "bye" by now, so only the clipboard and the
  // label change.
  ReplyOutcome o = end(first, ReplyResult{true, "Hallo"}, "bye");
  EXPECT_EQ(o.clipboard, "/g Hallo");
  EXPECT_EQ(label(o), "✓ in clipboard → Guild:  Hallo");
  EXPECT_FALSE(o.clear_entry);  // the entry holds the next text now
  o = end(second, ReplyResult{true, "Salut"}, "bye");
  EXPECT_EQ(o.clipboard, "/w Kira Salut");

  // Two game requests under way: each result keeps its own command, destination and warning.
  st = {};
  // The two requests differ only in their recipient. If command or warning were read from shared
  // state at the end, the later one would overwrite the earlier.
  const ReplyRequest to_name = game("3|Name", "hello");
  const ReplyRequest to_nobody = game("0|", "hello");
  o = end(to_name, ReplyResult{true, "Hallo"});
  EXPECT_EQ(o.clipboard, "/qmw Name» Hallo");
  EXPECT_EQ(o.label.look, LineLook::Copied);
  EXPECT_EQ(o.label.values.at("dest").text(), "whisper Name");
  o = end(to_nobody, ReplyResult{true, "Hallo"});
  EXPECT_EQ(o.clipboard, "Hallo");
  EXPECT_EQ(o.label.warn_key, "warn_no_target");
}

TEST_F(Reply, AFailedRequestsWordingNeverPairsWithALaterLine) {
  SentLines sent;
  target(msg(7, "Bob", "hallo", "de"));
  const ReplyRequest failed = entry("see you later");
  ReplyOutcome o = end(failed, ReplyResult{false, "busy"}, "see you later");
  EXPECT_FALSE(o.wording);
  // A line copied untranslated afterwards is no translation of the failed wording.
  o = end(entry("1234"), std::nullopt, "1234");
  ASSERT_EQ(o.end, ReplyEnd::Copied);
  sent.remember(o.line, o.wording);
  EXPECT_EQ(sent.size(), 0u);
  EXPECT_EQ(sent.original("1234"), std::nullopt);

  // A game request's wording stays with that request, too.
  const ReplyRequest game_failed = game("3|Name", "thanks a lot");
  o = end(game_failed, ReplyResult{false, "busy"});
  o = end(game("3|Name", "42"));
  sent.remember(o.line, o.wording);
  EXPECT_EQ(sent.size(), 0u);

  // A translated line pairs with its own request's wording.
  o = end(entry("good game"), ReplyResult{true, "Gutes Spiel!"}, "good game");
  sent.remember(o.line, o.wording);
  // The line was stored as "Gutes Spiel!" and is found as "gutes spiel": the lookup looks past
  // case and the closing mark, so an echo that differs in these still matches.
  EXPECT_EQ(sent.original("gutes spiel"), OptText("good game"));
}

TEST_F(Reply, AnOlderResultNeverOverwritesANewerClipboardLine) {
  target(msg(7, "Bob", "hallo", "de"));
  // This is request 1 and the chip below is request 2. Once 2 is copied, the answer to 1 is older
  // than the clipboard and must be dropped. The ledger compares request numbers, not arrival
  // times.
  const ReplyRequest typed = entry("see you");
  // A chip is copied while the entry's reply is still being translated.
  ReplyOutcome o = end(chip({"Bis dann", "See you then"}), std::nullopt, "see you");
  EXPECT_EQ(o.clipboard, "/g Bis dann");
  EXPECT_TRUE(o.clear_entry);  // the chip replaces what the entry holds

  o = end(typed, ReplyResult{true, "Bis bald"}, "see you");
  EXPECT_EQ(o.end, ReplyEnd::Dropped);
  EXPECT_EQ(o.clipboard, "");
  EXPECT_EQ(o.label.look, LineLook::Dropped);
  EXPECT_EQ(label(o), "✗ not copied, a newer line is already in the clipboard:  Bis bald");
  EXPECT_FALSE(o.wording);
  // The entry holds exactly the sent text and still is not cleared, because that text never
  // reached the clipboard.
  EXPECT_FALSE(o.clear_entry);
  EXPECT_FALSE(o.beep);
  EXPECT_FALSE(o.reset_no_activate);

  // A game reply copied at once outdates an earlier game translation.
  const ReplyRequest slow = game("3|Name", "hello");
  const ReplyRequest quick = game("3|Name", "42");
  EXPECT_EQ(end(quick).end, ReplyEnd::Copied);
  o = end(slow, ReplyResult{true, "Hallo"});
  EXPECT_EQ(o.end, ReplyEnd::Dropped);
  EXPECT_FALSE(o.beep);
  EXPECT_FALSE(o.start_reset_timer);

  // Results that come in the order of their requests are all copied.
  const ReplyRequest a = entry("one");
  const ReplyRequest b = entry("two");
  EXPECT_EQ(end(a, ReplyResult{true, "eins"}).end, ReplyEnd::Copied);
  EXPECT_EQ(end(b, ReplyResult{true, "zwei"}).end, ReplyEnd::Copied);
  EXPECT_EQ(ledger.newest_copied(), b.id);
}

TEST_F(Reply, TheEntryIsClearedOnlyWhileItHoldsTheSentText) {
  target(msg(7, "Bob", "hallo", "de"));
  // Blanks around the text do not count as a change, so "  thanks " is cleared. "thanks, and"
  // means the player went on typing, and clearing it would lose words. An empty entry has nothing
  // to clear.
  const struct {
    std::string now;
    bool cleared;
  } cases[] = {{"thanks", true}, {"  thanks ", true}, {"thanks, and", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    const ReplyOutcome o = end(entry("thanks"), ReplyResult{true, "danke"}, c.now);
    EXPECT_EQ(o.clear_entry, c.cleared);
    // The keyboard goes back to the game only with the cleared entry: never while the player types.
    EXPECT_EQ(o.reset_no_activate, c.cleared);
  }
}

TEST_F(Reply, ModelTextIsMadeSafeToPaste) {
  // command tells whether a chat command will stand in front of the text. Without one, leading
  // blanks and slashes are stripped together until neither is left, so " \n/ /script x" becomes
  // "script x". With one, a leading slash may stay, because it no longer starts the line. "\r\n"
  // becomes a single blank. The literal is split before "f" because the hex escape would otherwise
  // take it in as another digit.
  const struct {
    std::string text;
    bool command;
    std::string out;
  } cases[] = {
      {"line one\nline two", true, "line one line two"},
      {"a\r\nb\rc\u2028d\u0085e\x0b" "f", true, "a b c d e f"},
      {"/dance", false, "dance"},
      {"//who all", false, "who all"},
      {" \n/ /script x", false, "script x"},
      {"ok /2 not a command", false, "ok /2 not a command"},
      {"/dance", true, "/dance"},
      {"hi\n/cast", true, "hi /cast"},
  };
  for (const auto& c : cases) EXPECT_EQ(pasteable(c.text, c.command), c.out) << c.text;

  // The three roads: model text is flattened and, without a command, cannot start one; the
  // player's own text stays as typed.
  ReplyOutcome o = end(entry("hi there"), ReplyResult{true, "/y Hallo\nda"}, "hi there");
  EXPECT_EQ(o.clipboard, "y Hallo da");
  o = end(game("0|", "hello"), ReplyResult{true, "/g Hallo"});
  EXPECT_EQ(o.clipboard, "g Hallo");
  // A suggestion's text comes from the model too, so without a target it loses its leading slash
  // just like a translation.
  o = end(chip({"/raid Los\ngeht's", "Let's go"}));
  EXPECT_EQ(o.clipboard, "raid Los geht's");
  target(msg(7, "Bob", "hallo", "de"));
  o = end(chip({"Los\ngeht's", "Let's go"}));
  EXPECT_EQ(o.clipboard, "/g Los geht's");
  // line holds the text without its command, the form that is remembered and later looked up.
  EXPECT_EQ(o.line, "Los geht's");
  translator_on = false;
  // The target set above is dropped again, so no command stands before the text and its own slash
  // is put to the test.
  st = {};
  o = end(entry("/roll 100"), std::nullopt, "/roll 100");
  EXPECT_EQ(o.clipboard, "/roll 100");
}

TEST_F(Reply, NamesAndTextsFromStrangersGiveOneClipboardLineOnEveryRoad) {
  // The sender's name contains a line break followed by a command. Pasted as it is, it would end
  // the whisper early and start a second line, so names are flattened just like texts.
  const MsgPtr evil = add(msg(3, "Evil\n/script Boom()", "hallo", "de"));
  const MsgPtr channel = add(msg(9, "Tom", "hallo", "de", 2, "Tr\r\nade"));
  const struct {
    const char* name;
    // A function rather than a finished request, because each row sets its own target or clears
    // the state first. Built in the table, all requests would be planned before the first was
    // ended.
    std::function<ReplyRequest()> request;
    std::string answer;  // the model's, when the request asks it
    std::string clipboard, label;
  } cases[] = {
      {"entry, whisper target", [&] { target(evil); return entry("hi"); }, "Hallo\n/run X()",
       "/w Evil /script Boom() Hallo /run X()", "✓ in clipboard → whisper Evil /script Boom():  Hallo /run X()"},
      {"entry, copied as typed", [&] { target(evil); return entry("12\n/4 5"); }, "",
       "/w Evil /script Boom() 12 /4 5", "✓ in clipboard → whisper Evil /script Boom():  12 /4 5"},
      {"entry, channel target", [&] { target(channel); return entry("hi"); }, "Hallo", "/2 Hallo",
       "✓ in clipboard → 2. Tr ade:  Hallo"},
      {"suggestion", [&] { target(evil); return chip({"Klar\u2028/run X()", "Sure"}); }, "",
       "/w Evil /script Boom() Klar /run X()", "✓ in clipboard → whisper Evil /script Boom():  Klar /run X()"},
      {"game whisper", [&] { st = {}; return game("3|Evil2\n/run Boom2()", "hi"); }, "Hallo",
       "/qmw Evil2 /run Boom2()» Hallo",
       "✓ ready → whisper Evil2 /run Boom2(), in game press Ctrl+V → Enter:  Hallo"},
      {"game whisper, copied as typed", [&] { st = {}; return game("3|Evil2\r/run Boom2()", "12\x1b\n"); }, "",
       "/qmw Evil2 /run Boom2()» 12  ",
       "✓ ready → whisper Evil2 /run Boom2(), in game press Ctrl+V → Enter:  12  "},
      {"game channel", [&] { st = {}; return game("c|9|2|Tr\nade\n/run X()", "hi"); }, "Hallo", "/2 Hallo",
       "✓ ready → 2. Tr ade /run X(), in game press Ctrl+V → Enter:  Hallo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReplyRequest r = c.request();
    // Only entry requests carry the entry's text, so the others pass an empty string. The answer
    // is ignored by rows copied as typed.
    const ReplyOutcome o = end(r, ReplyResult{true, c.answer}, r.entry_text.value_or(""));
    ASSERT_EQ(o.end, ReplyEnd::Copied);
    // On the game road "12\x1b\n" ends in two blanks: each control character becomes one, and
    // nothing is trimmed from the player's own text there.
    EXPECT_EQ(o.clipboard, c.clipboard);
    EXPECT_EQ(label(o), c.label);
  }
}

TEST_F(Reply, AnEmptyTranslationIsAFailureOnEveryRoad) {
  target(msg(7, "Bob", "hallo", "de"));
  const std::string error = "⚠ the model replied in an unexpected format, try another model";
  // All four answers are empty after flattening when no command stands in front, since the lone
  // slash is stripped as well.
  for (const char* answer : {"", "   ", "\n", "/"}) {
    SCOPED_TRACE(answer);
    st.target = nullptr;  // no command, so a lone "/" is dropped as well
    ReplyOutcome o = end(entry("hello"), ReplyResult{true, answer}, "hello");
    EXPECT_EQ(o.end, ReplyEnd::Failed);
    EXPECT_EQ(o.clipboard, "");
    EXPECT_EQ(label(o), error);
    EXPECT_FALSE(o.clear_entry);
    o = end(game("3|Name", "hello"), ReplyResult{true, answer});
    // This request has the command "/qmw Name» ", so the slash is kept as ordinary text and counts
    // as a reply. The request to nobody below has no command, and the same answer fails.
    EXPECT_EQ(o.end, answer == std::string("/") ? ReplyEnd::Copied : ReplyEnd::Failed);
    o = end(game("0|", "hello"), ReplyResult{true, answer});
    EXPECT_EQ(o.end, ReplyEnd::Failed);
    EXPECT_EQ(o.beep, std::optional<bool>(false));
  }
  target(msg(7, "Bob", "hallo", "de"));
  // A suggestion with no line fails although no model is asked, so the check has to cover the
  // copied-at-once path too, even with a target whose command alone would not be empty.
  const ReplyOutcome o = end(chip({"", "nothing"}));
  EXPECT_EQ(o.end, ReplyEnd::Failed);
  EXPECT_EQ(o.clipboard, "");
  EXPECT_EQ(label(o), error);
}

TEST_F(Reply, WhisperWithoutARecipientGetsNoCommand) {
  // A sender-less target in whisper mode would make the game whisper to the line's first word.
  target(msg(7, "", "hallo", "de"), Whisper);
  const ReplyOutcome o = end(entry("hi"), ReplyResult{true, "Hallo"}, "hi");
  EXPECT_EQ(o.clipboard, "Hallo");
  EXPECT_EQ(o.label.warn_key, "warn_no_target");
  // The label is the plain "copied" text with no destination, with the warning before it.
  EXPECT_EQ(o.label.key, "copied");
}

// ---- the result line and the ledger ----

TEST_F(Reply, ResultLineLooks) {
  // The colours are C strings, so they are compared by content; comparing pointers would depend on
  // where each constant is stored.
  EXPECT_STREQ(line_color(LineLook::Copied), OK);
  EXPECT_STREQ(line_color(LineLook::Warned), ACCENT);
  EXPECT_STREQ(line_color(LineLook::Failed), BAD);
  EXPECT_STREQ(line_color(LineLook::Dropped), MUTED);
  // Only the plain success line uses the normal font; warnings, failures and dropped lines use the
  // small one.
  EXPECT_FALSE(line_small_font(LineLook::Copied));
  EXPECT_TRUE(line_small_font(LineLook::Warned));
  EXPECT_TRUE(line_small_font(LineLook::Failed));
  EXPECT_TRUE(line_small_font(LineLook::Dropped));
  EXPECT_EQ(busy_key(ReplyRoad::Entry), "translating");
  EXPECT_EQ(busy_key(ReplyRoad::Game), "game_req");
  // The line follows the interface language current when it is shown.
  const ReplyOutcome o = end(game("3|Name", "42"));
  // The label was made under the English fixture and is shown in Russian here. The destination
  // inside it stays "whisper Name", because that value was put into words when the request was
  // planned.
  EXPECT_EQ(result_line_text(Tr("ru"), o.label), "✓ готово → whisper Name, в игре нажмите Ctrl+V → Enter:  42");
}

TEST_F(Reply, LedgerNumbersRequestsAndEndsEachOnce) {
  // "123" has no letters, so it never waits for a model. It still takes number 1, because the
  // order of copies is judged over all requests.
  ReplyRequest copied = entry("123");
  ReplyRequest asked = entry("hello");
  EXPECT_EQ(copied.id, 1);
  EXPECT_EQ(asked.id, 2);
  EXPECT_EQ(ledger.waiting(), 1u);  // only the request that asks the model waits
  // A result is accepted only for a request that is waiting. One that never asked the model, an
  // unknown number and a second answer to the same request all give nullopt, so a stray answer
  // cannot touch the clipboard.
  EXPECT_FALSE(ledger.finish_result(copied.id, {true, "x"}, "").has_value());
  EXPECT_FALSE(ledger.finish_result(99, {true, "x"}, "").has_value());
  EXPECT_TRUE(ledger.finish_result(asked.id, {true, "Hallo"}, "").has_value());
  EXPECT_FALSE(ledger.finish_result(asked.id, {true, "Hallo"}, "").has_value());
  EXPECT_EQ(ledger.waiting(), 0u);
  EXPECT_EQ(ledger.newest_copied(), asked.id);
}

}  // namespace
}  // namespace qm
