// test-labels: gui threads
// The application object on the X server with a fake platform, a fake clock and hand-run timers:
// start-up, the poll and its result intake, message intake, control lines, the hold rules as the
// application applies them, the pause notice, the demo feed, and quitting while threads are busy.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>

#include "settings/secret.h"
#include "support/app_harness.h"

namespace qm {
namespace {

using test::AppHarness;
using test::read_file;

// Joins the GoogleTest fixture to the harness, which supplies the fakes, the data folder and the
// `app` pointer. A test that needs its own settings writes them before starting, then drives the
// application by frames, results or the clock, and reads back records, queued jobs or saved files.
class AppTest : public ::testing::Test, public AppHarness {
 protected:
  // A skip issued in SetUp keeps the test body from running, so a machine without a display
  // reports skipped tests instead of failures on opening the root window.
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
  }
  // Accepts one frame through the poll, as the capture thread would deliver it.
  void feed(int code, const std::string& sender, const std::string& text) {
    // The poll runs on the calling thread, so the record, its state and its job are there when
    // feed returns. A control line adds no record, and last() then still gives the older one.
    app->incoming->put(frame(code, sender, text));
    app->_poll_once();
  }
  // Draining empties the queue, so each call sees only the jobs added since the one before. Some
  // tests call it just to discard earlier jobs.
  std::vector<TranslationJob> queued() { return app->jobs->drain(); }
  // Needs at least one accepted record, because back() on an empty container is undefined.
  MsgPtr last() { return app->msgs.back(); }
  int log_entries() {
    const std::string log = error_log();
    int n = 0;
    // The newline is part of the searched text, so dashes in the middle of a logged line are not
    // counted as an entry.
    for (std::size_t p = log.find("\n--- "); p != std::string::npos; p = log.find("\n--- ", p + 1)) ++n;
    return n;
  }
  // Without the worker and status threads, so that the tests see the jobs queued.
  App& start_quiet(bool demo = false) { return start(demo, false); }
};

// ---- start-up ----

TEST_F(AppTest, RootWindowTitleTopmostMinimumSizeAndBorderless) {
  start_quiet();
  Tk& tk = *app->root;
  // Lets Tk work off its pending events and idle tasks, so that the window manager queries below
  // see the finished window.
  tk.update();
  EXPECT_EQ(tk.call({"wm", "title", "."}), "Quillmot Ruvi");
  EXPECT_EQ(tk.call({"wm", "attributes", ".", "-topmost"}), "1");
  EXPECT_EQ(tk.call({"wm", "minsize", "."}), "300 180");
  EXPECT_EQ(tk.call({"wm", "overrideredirect", "."}), "1");
  EXPECT_EQ(tk.call({".", "cget", "-bg"}), BG);
  EXPECT_EQ(tk.call_int({"winfo", "exists", app->pause_row}), 1);
  EXPECT_EQ(tk.call({"winfo", "manager", app->pause_row}), "") << "the pause notice starts hidden";
}

// Sizes like these once stopped every start: Tk refused them, or the X server did.
TEST_F(AppTest, AFontSizeTkCannotUseGivesTheDefaultSize) {
  // The values fail in different ways: too large, far below zero, outside 32 bits, a
  // floating-point number and a string. 4294967296 is 2 to the power 32, which a plain cut to 32
  // bits would turn into 0.
  for (const Json& size : {Json(400), Json(-1000000), Json(4294967296LL), Json(1e12), Json("big")}) {
    SCOPED_TRACE(json_dump(size));
    Json s = DEFAULTS();
    s["font_size"] = size;
    write_settings(s);
    start_quiet();
    Tk& tk = *app->root;
    tk.update();
    EXPECT_EQ(tk.call({"font", "configure", "f_main", "-size"}), "11");
    EXPECT_EQ(tk.call({"font", "configure", "f_small", "-size"}), "9");
    EXPECT_EQ(log_entries(), 0) << error_log();
    // The old application must be gone before the next round writes its settings and starts
    // another one.
    app.reset();
  }
  // The counter-check: a usable size must be taken as it is, or a start that always used the
  // default would pass the loop above.
  Json s = DEFAULTS();
  s["font_size"] = 20;
  write_settings(s);
  start_quiet();
  EXPECT_EQ(app->root->call({"font", "configure", "f_main", "-size"}), "20");
}

TEST_F(AppTest, AFontFamilyOfTheWrongTypeGivesTheDefaultFamilyEverywhere) {
  Json s = DEFAULTS();
  s["font_family"] = 5;
  write_settings(s);
  start_quiet();
  Tk& tk = *app->root;
  // Taken from DEFAULTS, so the test still holds when the default family changes.
  const std::string family = DEFAULTS()["font_family"].get<std::string>();
  EXPECT_EQ(tk.call({"font", "configure", "f_main", "-family"}), family);
  // These two widgets carry a font description of their own, with the family as its first element.
  // It is split as a Tcl list because a family name with spaces is one quoted element.
  for (const std::string& widget : {app->grip, app->banner_x})
    EXPECT_EQ(tk.split_list(tk.call({widget, "cget", "-font"})).at(0), family) << widget;
}

// The opposite of the default start, where overrideredirect is 1 and the window manager draws no
// frame.
TEST_F(AppTest, FramedWindowKeepsItsFrame) {
  Json s = DEFAULTS();
  s["frame"] = true;
  write_settings(s);
  start_quiet();
  EXPECT_EQ(app->root->call({"wm", "overrideredirect", "."}), "0");
}

TEST_F(AppTest, DemoChoosesTheDemoBackEndInMemoryOnly) {
  start_quiet(true);
  // Stops the test here if the factory was not called once, since the next line indexes the first
  // call.
  ASSERT_EQ(factory_calls.size(), 1u);
  EXPECT_EQ(factory_calls[0]["translator"], "demo");
  EXPECT_EQ(app->s["translator"], "demo");
  // Saves on purpose, so that the check below is about what a save writes and does not pass merely
  // because nothing was saved.
  app->save_settings();
  EXPECT_EQ(saved_settings()["translator"], "none") << "the demo choice is never saved";
  EXPECT_FALSE(app->capture) << "no capture thread in demo mode";
}

// Demo mode steps in only for the setting "none"; a back-end the user has chosen survives both the
// start and the save.
TEST_F(AppTest, DemoKeepsAnotherBackEnd) {
  Json s = DEFAULTS();
  s["translator"] = "ollama";
  write_settings(s);
  start_quiet(true);
  EXPECT_EQ(factory_calls[0]["translator"], "ollama");
  app->save_settings();
  EXPECT_EQ(saved_settings()["translator"], "ollama");
}

TEST_F(AppTest, OwnLanguageFollowsMyLangElseUiLang) {
  Json s = DEFAULTS();
  s["ui_lang"] = "ru";
  write_settings(s);
  start_quiet();
  // Null, an empty string and a number all count as no choice and fall back to ui_lang; only a
  // non-empty string such as "de" wins.
  const std::pair<Json, const char*> cases[] = {{nullptr, "ru"}, {"", "ru"}, {"de", "de"}, {42, "ru"}};
  for (const auto& [my_lang, my] : cases) {
    // Changed in the live settings without a restart, so my() has to read the value at each call.
    app->s["my_lang"] = my_lang;
    EXPECT_EQ(app->my(), my) << my_lang.dump();
  }
  // A missing key must act like null, which is a separate case for a JSON lookup.
  app->s.erase("my_lang");
  EXPECT_EQ(app->my(), "ru");
}

TEST_F(AppTest, BackEndGetsTheKeysInClearTextAndTheSettingsNever) {
  Json s = DEFAULTS();
  // One key is stored in protected form and one is damaged, so the same start shows that a bad
  // value empties its own key and leaves the other intact.
  s["claude_key_enc"] = protect(*platform, "sk-claude");
  s["openai_key_enc"] = "dpapi:broken";
  write_settings(s);
  start_quiet();
  const Settings& copy = factory_calls.at(0);
  EXPECT_EQ(copy["claude_key"], "sk-claude");
  EXPECT_EQ(copy["openai_key"], "") << "a value that cannot be unprotected gives an empty key";
  EXPECT_EQ(copy["cloud_code"], "");
  EXPECT_EQ(copy["app_version"], VERSION);
  // The clear key may exist only in the copy handed to the factory. If it reached the live
  // settings, the next save could write it to disk.
  EXPECT_FALSE(app->s.contains("claude_key"));
  app->save_settings();
  // Searches the whole file text instead of one field, so the clear key is found under whatever
  // name it might be stored.
  EXPECT_EQ(read_file(data() / "settings.json").find("sk-claude"), std::string::npos);
}

TEST_F(AppTest, PollArmedFirstAndCaptureExclusionOnlyWhenOn) {
  start_quiet();
  // next_due is an absolute time on the fake clock, so the 0.06 s delay is added to the current
  // reading.
  EXPECT_EQ(timers->next_due(), clock->monotonic() + 0.06) << "the poll comes first, after 60 ms";
  const std::size_t without = timers->size();
  app.reset();
  // Removes timers left from the first start; otherwise they would be added to the second count
  // and the comparison would mean nothing.
  timers->clear();
  Json s = DEFAULTS();
  s["exclude_capture"] = true;
  write_settings(s);
  start_quiet();
  EXPECT_EQ(timers->size(), without + 1) << "one more timer: the capture exclusion";
}

// ---- the poll ----

TEST_F(AppTest, TenFramesInOnePollAreAllCountedAndTheFailingOneIsLogged) {
  start_quiet();
  int calls = 0;
  // The third call throws, after the third frame's record was appended but before its job was
  // queued. That gives ten records but nine jobs.
  translator->on_enabled = [&] {
    if (++calls == 3) throw std::runtime_error("back-end flag broken");
    return true;
  };
  // Puts the frames straight into the queue, because feed would poll after each one and the
  // failure would not fall in the middle of a batch.
  for (int i = 0; i < 10; ++i) app->incoming->put(frame(7, "Dwalin", "guild line " + std::to_string(i)));
  app->_poll_once();
  EXPECT_EQ(app->received, 10);
  EXPECT_EQ(app->msgs.size(), 10u) << "the failed intake's record was already appended";
  EXPECT_EQ(log_entries(), 1);
  EXPECT_NE(error_log().find("back-end flag broken"), std::string::npos);
  EXPECT_EQ(queued().size(), 9u);
}

TEST_F(AppTest, PollLogsAFailedResultAndReArms) {
  start_quiet();
  // The payload is also of the wrong kind for an "in" result, so the empty log shows that the
  // missing message is noticed before the payload is looked at.
  app->results->put({"in", 999, std::string("no message has this id"), true});
  // Just over the 60 ms interval, so the poll fires by its timer and not by a direct call.
  advance(0.07);
  EXPECT_EQ(log_entries(), 0) << "a result whose message is gone is dropped without a trace";
  // A value of the wrong kind for an existing message fails the poll, which logs it and goes on.
  feed(20, "", "Dwalin приглашает вас в группу.");
  // The system line starts in state "none", so a later "done" can only come from the second result
  // below.
  const long long id = last()->id;
  // Both results are queued before the same poll. The first one throws and ends that round of
  // results, and the second must stay in the queue.
  app->results->put({"in", id, std::string("not a TranslateInResult"), true});
  app->results->put({"in", id, TranslateInResult{"ok", std::nullopt}, true});
  advance(0.06);
  EXPECT_EQ(log_entries(), 1);
  EXPECT_EQ(last()->state, "none") << "the result behind the failed one waits for the next poll";
  advance(0.06);
  EXPECT_EQ(last()->state, "done");
  // Lets many poll intervals pass, to show that the failure did not stop the timer from being set
  // again.
  advance(2.0);
  const long long before = app->received;
  app->incoming->put(frame(7, "Dwalin", "still polled"));
  advance(0.06);
  EXPECT_EQ(app->received, before + 1) << "the poll keeps arming itself";
}

TEST_F(AppTest, InResultsStoreTranslationLanguageAndCount) {
  start_quiet();
  feed(7, "Dwalin", "hola amigos");
  MsgPtr m = last();
  // Set by hand, so that a kept language can be told from one overwritten by the result.
  m->lang = "es";
  // A successful result without a translation means there was nothing to translate: the line
  // becomes "skip" and the counter is not even created.
  app->results->put({"in", m->id, TranslateInResult{std::nullopt, std::nullopt}, true});
  app->_poll_once();
  EXPECT_EQ(m->state, "skip");
  EXPECT_EQ(m->lang, "es") << "no language in the result: the guess stays";
  EXPECT_FALSE(app->s.contains("n_tr"));

  app->results->put({"in", m->id, TranslateInResult{"hello friends", "pt"}, true});
  app->_poll_once();
  EXPECT_EQ(m->state, "done");
  EXPECT_EQ(m->translation, "hello friends");
  EXPECT_EQ(m->lang, "pt");
  EXPECT_EQ(app->s["n_tr"], 1);

  // With the last field false the payload is the error text instead of a translation.
  app->results->put({"in", m->id, std::string("Ollama is down"), false});
  app->_poll_once();
  EXPECT_EQ(m->state, "error");
  EXPECT_EQ(m->error, "Ollama is down");
}

TEST_F(AppTest, EveryTwentyFifthTranslationAndTheHundredthSave) {
  start_quiet();
  feed(7, "Dwalin", "hola");
  const long long id = last()->id;
  std::vector<long long> saved_at;
  // The same message takes every result, since the counter rises per successful translation and
  // not per message. One step past 100 shows that 101 is not saved.
  for (int i = 1; i <= 101; ++i) {
    app->results->put({"in", id, TranslateInResult{"hi", std::nullopt}, true});
    app->_poll_once();
    const Json file = saved_settings();
    // Notes a count only when the value in the file differs from the last one noted, so the list
    // holds the points at which a new count reached the disk.
    if (file.contains("n_tr") && (saved_at.empty() || saved_at.back() != file["n_tr"].get<long long>()))
      saved_at.push_back(file["n_tr"].get<long long>());
  }
  EXPECT_EQ(saved_at, (std::vector<long long>{25, 50, 75, 100}));
  // The count in memory runs ahead of the file, which still holds 100.
  EXPECT_EQ(app->s["n_tr"], 101);
}

TEST_F(AppTest, SuggestAndReplyResultsAndResultsForDroppedMessages) {
  start_quiet();
  // A reply belongs to no message and carries the id 0, so it must be handled without the lookup
  // that drops results for missing messages.
  app->results->put({"reply", 0, std::string("/w Kira Hallo"), true});
  app->_poll_once();
  EXPECT_EQ(app->_last_clip, "/w Kira Hallo") << "a reply result reaches the composer with no messages";

  feed(3, "Kira", "hallo");
  MsgPtr m = last();
  // Marks the translation as finished, so the checks below show that a failed suggestion changes
  // sugg_state and the error text but leaves the translation state alone.
  m->state = "done";
  app->results->put({"suggest", m->id, std::string("limit"), false});
  app->_poll_once();
  EXPECT_EQ(m->sugg_state, "error");
  EXPECT_EQ(m->suggestions, std::vector<Suggestion>{});
  EXPECT_EQ(m->error, "limit");
  EXPECT_EQ(m->state, "done");
  // A later success must replace the earlier suggestion error.
  app->results->put({"suggest", m->id, std::vector<Suggestion>{{"ja", "yes"}}, true});
  app->_poll_once();
  EXPECT_EQ(m->sugg_state, "done");

  app->results->put({"in", 123456789, TranslateInResult{"lost", std::nullopt}, true});
  app->_poll_once();
  EXPECT_FALSE(app->s.contains("n_tr")) << "a result whose message is gone counts nothing";
}

TEST_F(AppTest, FailuresInToolkitCallbacksAndTimersGoToTheErrorLog) {
  start_quiet();
  Tk& tk = *app->root;
  tk.update();
  // The exception starts inside a Tk callback and must be caught before it would pass through
  // Tcl's C code. The timer below takes the other route to the same log.
  tk.bind(app->rep, "<<Boom>>", []() -> void { throw std::runtime_error("binding failed"); });
  tk.call({"event", "generate", app->rep, "<<Boom>>"});
  app->after(5, [] { throw std::logic_error("timer failed"); }, "test timer");
  // Ten milliseconds cover the 5 ms timer but not the first poll at 60 ms.
  advance(0.01);
  const std::string log = error_log();
  EXPECT_NE(log.find("binding failed"), std::string::npos) << log;
  EXPECT_NE(log.find("timer failed"), std::string::npos) << log;
  EXPECT_EQ(log_entries(), 2);
  feed(7, "Dwalin", "the program goes on");
  EXPECT_EQ(app->msgs.size(), 1u);
}

TEST_F(AppTest, UnwritableErrorLogIsSwallowed) {
  start_quiet();
  std::filesystem::create_directories(data() / "errors.log");  // a folder where the file should be
  // Both intakes throw and neither failure can be written down; still the second frame must be
  // taken and nothing may leave the poll.
  translator->on_enabled = []() -> bool { throw std::runtime_error("fails"); };
  app->incoming->put(frame(7, "Dwalin", "one"));
  app->incoming->put(frame(7, "Dwalin", "two"));
  EXPECT_NO_THROW(app->_poll());
  EXPECT_EQ(app->received, 2);
  EXPECT_EQ(app->msgs.size(), 2u);
}

TEST_F(AppTest, HandEditedValuesOfTheWrongTypeReadAsDefaults) {
  start_quiet();
  // The wrong values go into the live settings after the start, so each one has to be caught where
  // it is read and not only while the file is loaded.
  app->s["pub_cap"] = "many";
  app->s["ctx_chan"] = Json::object();
  app->s["ctx_dm"] = "x";
  app->s["skip_mine"] = "yes";
  app->s["tr_off"] = 3;
  app->s["known_channels"] = Json::array({"Trade"});
  app->s["game_colors"] = 7;
  app->s["n_tr"] = "lots";
  app->s["always_guild"] = nullptr;
  feed(3, "Kira", "hallo");
  feed(3, "Kira", "wie gehts");
  // Learning this channel has to replace the unusable list in known_channels with a proper
  // name-to-index map.
  feed(9, "Thrallson", "[2|Trade: City] WTS");
  feed(7, "Dwalin", "guild");
  EXPECT_EQ(log_entries(), 0) << error_log();
  ASSERT_EQ(app->msgs.size(), 4u);
  for (const MsgPtr& m : app->msgs) EXPECT_EQ(m->state, "pending") << m->text;
  EXPECT_EQ(app->s["known_channels"], (Json{{"Trade", 2}}));
  const auto jobs = queued();
  ASSERT_EQ(jobs.size(), 4u);
  EXPECT_EQ(jobs[1].context, (ChatContext{"Kira: hallo"})) << "ctx_dm reads as 15, an incoming whisper gets up to 5";
  EXPECT_EQ(app->type_color(9, 2), "#ffc0c0");
  // The counter holds a string here, reads as 0, and one counted translation makes it 1.
  app->results->put({"in", app->msgs[0]->id, TranslateInResult{"hello", std::nullopt}, true});
  app->_poll_once();
  EXPECT_EQ(app->s["n_tr"], 1);
}

// ---- message intake ----

TEST_F(AppTest, ChannelLinesLearnNewNamesAndSave) {
  start_quiet();
  // The part in brackets gives index 2 and the name up to the colon; the city after the colon is
  // dropped and the whole prefix leaves the text.
  feed(9, "Thrallson", "[2|Торговля: Стальгорн] WTS [Linen Cloth] x20, 1g");
  MsgPtr m = last();
  EXPECT_EQ(m->chan_index, 2);
  EXPECT_EQ(m->chan_name, "Торговля");
  EXPECT_EQ(m->text, "WTS [Linen Cloth] x20, 1g");
  EXPECT_EQ(saved_settings()["known_channels"], (Json{{"Торговля", 2}}));

  feed(9, "A", "[5|Торговля] again");  // a known name keeps its index
  // A prefix without a number is learned with index 0, and the extra spaces after the bracket are
  // removed.
  feed(9, "A", "[Local: Zone]   old form");
  EXPECT_EQ(saved_settings()["known_channels"], (Json{{"Торговля", 2}, {"Local", 0}}));
  EXPECT_EQ(last()->text, "old form");
  // The name before the colon is empty, so nothing is learned and the map still has two entries at
  // the end.
  feed(9, "A", "[7|: zone] no name");
  // Only channel lines, code 9, have their prefix read; the same text in a say line stays as
  // typed.
  feed(1, "A", "[2|Trade] say keeps its brackets");
  EXPECT_EQ(last()->text, "[2|Trade] say keeps its brackets");
  EXPECT_EQ(last()->chan_name, "");
  EXPECT_EQ(saved_settings()["known_channels"].size(), 2u);
}

TEST_F(AppTest, OwnLinesAndTheirStates) {
  start_quiet();
  feed(1, "Bram", "hello");
  EXPECT_FALSE(last()->own) << "no name known yet";
  // The space at the end must be trimmed, or the name would not match the sender of later lines.
  feed(0, "QuillmotChat", "ready: Bram ");
  EXPECT_EQ(app->own_name, "Bram");
  EXPECT_EQ(app->msgs.size(), 1u) << "control lines make no record";
  // The realm after the dash is ignored when the sender is compared with the own name.
  feed(1, "Bram-Realm", "hi all");
  EXPECT_TRUE(last()->own);
  EXPECT_EQ(last()->state, "pending") << "an own say line is still translated";
  // An outgoing whisper is own by its code alone, since the sender shown is Kira and not the own
  // name.
  feed(4, "Kira", "outgoing whisper");
  EXPECT_TRUE(last()->own);
  EXPECT_EQ(last()->state, "skip");
  feed(20, "Bram", "system line naming me");
  EXPECT_FALSE(last()->own);
  // An empty name clears the known one, so the next line from Bram no longer counts as own.
  feed(0, "x", "ready:");
  feed(1, "Bram", "after an empty name");
  EXPECT_FALSE(last()->own);
}

TEST_F(AppTest, TranslationStatesAtIntake) {
  start_quiet();
  app->s["my_lang"] = "ru";
  feed(11, "Kira", "waves");
  EXPECT_EQ(last()->state, "skip") << "emote";
  feed(7, "Kira", "12345 !!!");
  EXPECT_EQ(last()->state, "skip") << "no letters";
  feed(7, "Kira", "Привет всем");
  EXPECT_EQ(last()->state, "skip") << "surely mine";
  EXPECT_EQ(last()->lang, "ru");
  // Turns off only the skipping; the language is still guessed and stored on the record.
  app->s["skip_mine"] = false;
  feed(7, "Kira", "Привет всем");
  EXPECT_EQ(last()->state, "pending");
  EXPECT_EQ(last()->lang, "ru") << "the guess";
  app->s["tr_off"] = Json::array({"t:7"});
  feed(7, "Kira", "switched off");
  EXPECT_EQ(last()->state, "none");
  app->s["tr_off"] = Json::array();
  // With a single tab that shows only code 1, a guild line is visible in no tab and so is not
  // worth a job.
  app->s["tabs"] = Json::array({{{"name", "Only say"}, {"types", {1}}}});
  app->s["active_tab"] = 0;
  feed(7, "Kira", "no tab shows guild");
  EXPECT_EQ(last()->state, "none");
  translator->on = false;
  feed(1, "Kira", "translation off");
  EXPECT_EQ(last()->state, "none");
  const auto jobs = queued();
  // Seven lines went in, and only the one that reached "pending" may have produced a job.
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].kind, "in");
  EXPECT_EQ(jobs[0].text, "Привет всем");
}

TEST_F(AppTest, JobCarriesTheContextOfItsConversation) {
  start_quiet();
  feed(3, "Kira-Realm", "hallo");
  // The realm differs but the name is the same, so both lines count as one conversation. The
  // context line still shows the sender with the realm.
  feed(3, "Kira-Other", "wie gehts");
  const auto jobs = queued();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].context, std::nullopt);
  EXPECT_EQ(jobs[1].context, (ChatContext{"Kira-Realm: hallo"}));
  EXPECT_EQ(jobs[1].ident, last()->id);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(jobs[1].extra));
}

TEST_F(AppTest, UnreadCountersAndTheFiveHundredCap) {
  start_quiet();
  feed(3, "Kira", "whisper");     // both tabs show it; tab 1 is not active
  feed(1, "Kira", "say");          // only tab 0, the active one
  feed(4, "Kira", "own whisper");  // own: never unread
  // The whisper is also visible in the active tab 0, but counts as unread only in tab 1, which
  // leaves one entry in the map.
  EXPECT_EQ(app->unread, (std::map<long long, long long>{{1, 1}}));

  const long long first_id = app->msgs.front()->id;
  // With the three lines above this makes 503 records, so the oldest must be dropped from the
  // front.
  for (int i = 0; i < 500; ++i) app->incoming->put(frame(7, "G", "line"));
  app->_poll_once();
  EXPECT_EQ(app->msgs.size(), App::MAX_MSGS);
  EXPECT_GT(app->msgs.front()->id, first_id);
}

TEST_F(AppTest, IncomingWhisperBecomesTheTargetUnlessPickedByHand) {
  start_quiet();
  feed(3, "さくら", "すみません");
  MsgPtr first = last();
  EXPECT_EQ(app->target, first);
  EXPECT_FALSE(app->_target_manual);
  feed(3, "Kristin", "Hallo!");
  EXPECT_EQ(app->target, last()) << "a newer whisper replaces an automatic whisper target";
  feed(7, "Dwalin", "guild");
  app->set_target(last());
  feed(3, "Kira", "later whisper");
  EXPECT_EQ(app->target->sender, "Dwalin") << "a target picked by hand stays";
  // Clears the hand-picked target, so that the next case does not pass because of the manual
  // choice.
  app->set_target(nullptr);
  feed(7, "Dwalin", "guild");
  // The false marks the target as automatic; what keeps it now is only that it is not a whisper.
  app->set_target(last(), false);
  feed(3, "Kira", "whisper");
  EXPECT_EQ(app->target->sender, "Dwalin") << "a non-whisper target stays";
}

TEST_F(AppTest, ChatLogLines) {
  start_quiet();
  // The item link is reduced to its bracketed name in the text, while its colour ff9d9d9d is kept
  // apart as #9d9d9d, without the leading ff.
  feed(9, "Thrallson", "[2|Торговля: Стальгорн] WTS |cff9d9d9d|Hitem:2589::|h[Linen Cloth]|h|r x20");
  feed(20, "", "Dwalin приглашает вас в группу.");
  feed(0, "x", "ready:Bram");
  feed(30, "w|Kira", "reply request");
  feed(31, "x", "unknown code");
  // The fake clock's local time is UTC: 1700000000 is 2023-11-14 22:13:20.
  EXPECT_EQ(chat_log(),
            "2023-11-14 22:13:20 [2. Торговля] Thrallson: WTS [Linen Cloth] x20\n"
            "2023-11-14 22:13:20 [System] : Dwalin приглашает вас в группу.\n");
  EXPECT_EQ(app->msgs.front()->links, (LinkColors{{"[Linen Cloth]", "#9d9d9d"}}));
  EXPECT_EQ(app->msgs.front()->time, "22:13");
  // Frames are counted on arrival, so the control line, the reply request and the unknown code
  // count too, although they leave no line in the chat log.
  EXPECT_EQ(app->received, 5);
}

// It holds other players' whispers.
TEST_F(AppTest, ChatLogIsReadableByTheUserAloneAndKeepsEarlierLines) {
  // With this mask a plainly created file would be readable by everyone, so mode 0600 can only
  // come from the application itself.
  test::ScopedUmask umask(022);
  start_quiet();
  feed(3, "Kira", "first whisper");
  EXPECT_EQ(test::mode_of(data() / "chat_log.txt"), 0600u);
  // The data folder outlives the application, so the second start finds the old log and must
  // append to it instead of cutting it.
  app.reset();
  start_quiet();
  feed(3, "Kira", "second whisper");
  const std::string log = chat_log();
  EXPECT_NE(log.find("first whisper"), std::string::npos) << log;
  EXPECT_NE(log.find("second whisper"), std::string::npos) << log;
}

TEST_F(AppTest, UnwritableChatLogChangesNothingVisible) {
  start_quiet();
  std::filesystem::create_directories(data() / "chat_log.txt");  // a folder where the file should be
  feed(7, "Dwalin", "still accepted");
  EXPECT_EQ(app->msgs.size(), 1u);
  EXPECT_EQ(log_entries(), 0);
}

// ---- control lines ----

TEST_F(AppTest, ColoursAndChannelsAreSavedOnlyWhenChanged) {
  start_quiet();
  // The colour values are stored in lower case, so 40FF40 and 40ff40 compare as equal later.
  EXPECT_TRUE(app->_meta("colors:7=40FF40;8=40c040"));
  EXPECT_EQ(app->s["game_colors"], (Json{{"7", "40ff40"}, {"8", "40c040"}}));
  EXPECT_EQ(saved_settings()["game_colors"], app->s["game_colors"]);
  // With the file removed, any save would create it again, which makes an unwanted save visible.
  std::filesystem::remove(data() / "settings.json");
  EXPECT_FALSE(app->_meta("colors:8=40c040;7=40ff40")) << "the same map in another order";
  // A value with a leading # is not accepted, and the stored map stays as it was.
  EXPECT_FALSE(app->_meta("colors:7=#40ff40"));
  EXPECT_FALSE(std::filesystem::exists(data() / "settings.json")) << "nothing saved";
  EXPECT_TRUE(app->_meta("colors:9=ffc0c0"));
  EXPECT_EQ(app->s["game_colors"], (Json{{"9", "ffc0c0"}})) << "keys not sent again are dropped";

  // Returns false although the names are new and saved: the return value does not say whether
  // something was stored.
  EXPECT_FALSE(app->_meta("channels:1=Общий;2=Торговля;4=Поиск спутников"));
  EXPECT_EQ(saved_settings()["known_channels"], (Json{{"Общий", 1}, {"Торговля", 2}, {"Поиск спутников", 4}}));
  std::filesystem::remove(data() / "settings.json");
  // A list that leaves out a known channel removes nothing, unlike the colours, where the new map
  // replaces the old one.
  EXPECT_FALSE(app->_meta("channels:1=Общий;2=Торговля"));
  EXPECT_FALSE(std::filesystem::exists(data() / "settings.json"));
  app->_meta("channels:3=Общий");
  EXPECT_EQ(app->s["known_channels"]["Общий"], 3);
  EXPECT_EQ(app->s["known_channels"].size(), 3u);
}

TEST_F(AppTest, EndOfAwayReleasesTheNewestTenPausedGuildLines) {
  start_quiet();
  // With this off, guild lines are paused while away instead of being translated.
  app->s["afk_guild"] = false;
  EXPECT_FALSE(app->_meta("afk:0")) << "not away already: nothing happens";
  EXPECT_FALSE(app->_meta("afk:1"));
  EXPECT_TRUE(app->afk);
  for (int i = 0; i < 12; ++i) feed(7, "Dwalin", "guild " + std::to_string(i));
  feed(1, "Kira", "public while away");
  for (int i = 0; i < 13; ++i) EXPECT_EQ(app->msgs[i]->state, "paused") << i;
  // Throws away anything queued so far, so the count below covers only the released lines.
  queued();
  EXPECT_FALSE(app->_meta("afk:1")) << "already away";
  // An empty value ends the away state just as "0" does. The result is true because lines were
  // released.
  EXPECT_TRUE(app->_meta("afk:"));
  EXPECT_FALSE(app->afk);
  EXPECT_EQ(app->msgs[0]->state, "paused");
  EXPECT_EQ(app->msgs[1]->state, "paused");
  for (int i = 2; i < 12; ++i) EXPECT_EQ(app->msgs[i]->state, "pending") << i;
  EXPECT_EQ(app->msgs[12]->state, "paused") << "paused public lines wait for a click";
  const auto jobs = queued();
  ASSERT_EQ(jobs.size(), 10u);
  EXPECT_EQ(jobs.front().text, "guild 2");

  // With translation off the notice is refreshed but nothing is released.
  app->_meta("afk:1");
  feed(7, "Dwalin", "another");
  translator->on = false;
  EXPECT_FALSE(app->_meta("afk:0"));
}

TEST_F(AppTest, OverlayLinesHideAndShow) {
  start_quiet();
  EXPECT_FALSE(app->_meta("overlay:hide"));
  EXPECT_TRUE(app->_overlay_hidden);
  // Half a second past the 20 s limit, in case the application never hears the matching show line.
  advance(20.5);
  EXPECT_FALSE(app->_overlay_hidden) << "shown again after 20 s";
  app->_meta("overlay:hide");
  EXPECT_FALSE(app->_meta("overlay:show"));
  EXPECT_FALSE(app->_overlay_hidden);
  app->_meta("line:off");
  EXPECT_EQ(app->game_line, std::nullopt);
  // The spaces around the value are trimmed before it is stored.
  app->_meta("line: prog ");
  EXPECT_EQ(app->game_line, "prog");
}

// ---- hold rules in the application ----

TEST_F(AppTest, LaterLinesReleasedOnTabSwitchNewestTen) {
  start_quiet();
  // The whisper tab does not show say lines, so they are held as "later" until a tab that shows
  // them becomes active.
  app->s["active_tab"] = 1;  // whispers
  for (int i = 0; i < 12; ++i) feed(1, "Kira", "say " + std::to_string(i));
  EXPECT_EQ(last()->state, "later");
  // A held line costs nothing against the cap for public lines; it is counted only on release.
  EXPECT_TRUE(app->pub_times.empty());
  app->s["active_tab"] = 0;
  // Writing active_tab releases nothing by itself, so the release step is called by hand.
  app->_translate_later();
  EXPECT_EQ(app->msgs[1]->state, "later");
  EXPECT_EQ(app->msgs[2]->state, "pending");
  EXPECT_EQ(queued().size(), 10u);
  EXPECT_EQ(app->pub_times.size(), 10u) << "released public lines are counted";
}

TEST_F(AppTest, CapInsideAReleasedBatchPausesTheRest) {
  start_quiet();
  app->s["active_tab"] = 1;
  // The batch of five is within the limit of ten, but the cap is checked for each line: three go
  // out, and the other two are paused.
  app->s["pub_cap"] = 3;
  for (int i = 0; i < 5; ++i) feed(1, "Kira", "say " + std::to_string(i));
  app->s["active_tab"] = 0;
  app->_translate_later();
  std::vector<std::string> states;
  for (const MsgPtr& m : app->msgs) states.push_back(m->state);
  EXPECT_EQ(states, (std::vector<std::string>{"pending", "pending", "pending", "paused", "paused"}));
  EXPECT_TRUE(app->cap_paused);
}

TEST_F(AppTest, TranslateNowServesHeldSkippedAndFailedLinesOnly) {
  start_quiet();
  app->s["pub_click"] = true;
  feed(1, "Kira", "public");
  MsgPtr m = last();
  EXPECT_EQ(m->state, "paused");
  app->translate_now(m);
  EXPECT_EQ(m->state, "pending");
  EXPECT_TRUE(app->pub_times.empty()) << "a manual translation is not counted";
  ASSERT_EQ(queued().size(), 1u);
  // A second request for the same line must not queue a second job.
  app->translate_now(m);
  EXPECT_TRUE(queued().empty()) << "already pending";
  // An emote stays skipped even on request, while the line without letters below does go out.
  feed(11, "Kira", "emote");
  app->translate_now(last());
  EXPECT_EQ(last()->state, "skip");
  feed(7, "Kira", "!!!");
  app->translate_now(last());
  EXPECT_EQ(last()->state, "pending") << "a skipped line is translated on request";
  translator->on = false;
  feed(7, "Kira", "off");
  app->translate_now(last());
  EXPECT_EQ(last()->state, "none");
}

// ---- pause notice ----

TEST_F(AppTest, PauseNoticeShowsTheCapWithAResumeButton) {
  start_quiet();
  Tk& tk = *app->root;
  // The first line uses up the cap of 1 and the second one sets off the pause.
  app->s["pub_cap"] = 1;
  feed(1, "Kira", "first");
  feed(1, "Kira", "second");
  EXPECT_TRUE(app->cap_paused);
  // Tk answers "pack" for a widget that is laid out and an empty string for one that is hidden.
  EXPECT_EQ(tk.call({"winfo", "manager", app->pause_row}), "pack");
  std::vector<std::string> children = tk.call_list({"winfo", "children", app->pause_row});
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(tk.call({children[0], "cget", "-text"}), "⏸ " + app->t("pause_cap", {{"n", 1}}));
  EXPECT_EQ(tk.call({children[0], "cget", "-wraplength"}), "200") << "a narrow reply area keeps 200";
  EXPECT_EQ(tk.call({children[1], "cget", "-text"}), app->t("pause_resume"));

  // Away as well: the away text, no button.
  app->_meta("afk:1");
  // The number of widgets in the notice changes with its reason, so the children are asked for
  // again instead of reusing the earlier paths.
  children = tk.call_list({"winfo", "children", app->pause_row});
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(tk.call({children[0], "cget", "-text"}), "⏸ " + app->t("pause_afk"));
  app->_meta("afk:0");

  // The resume button: the pause lifts and the notice goes at once.
  children = tk.call_list({"winfo", "children", app->pause_row});
  ASSERT_EQ(children.size(), 2u);
  // The button was only just created; Tk has to finish setting it up before a click is generated
  // on it.
  tk.update();
  tk.call({"event", "generate", children[1], "<Button-1>"});
  tk.update();
  EXPECT_FALSE(app->cap_paused);
  // The counted times must go as well. With a cap of 1, an old entry left here would pause the
  // next line at once.
  EXPECT_TRUE(app->pub_times.empty());
  EXPECT_EQ(tk.call({"winfo", "manager", app->pause_row}), "");
  feed(1, "Kira", "third");
  EXPECT_EQ(last()->state, "pending");
}

TEST_F(AppTest, SettingsChangeThatSwitchesTheCapOffLiftsThePause) {
  start_quiet();
  // The flag is set directly, so the notice has to be refreshed by hand before the test can see it
  // shown.
  app->cap_paused = true;
  app->_update_pause_bar();
  EXPECT_EQ(app->root->call({"winfo", "manager", app->pause_row}), "pack");
  // A cap of 0 means no limit, so a pause caused by the cap has no reason left and must end
  // together with its notice.
  app->apply_settings({{"pub_cap", 0}});
  EXPECT_FALSE(app->cap_paused);
  EXPECT_EQ(app->root->call({"winfo", "manager", app->pause_row}), "");
  EXPECT_EQ(saved_settings()["pub_cap"], 0);
}

// ---- demo feed ----

TEST_F(AppTest, DemoFeedTimingAndFrames) {
  start_quiet(true);
  // Ten milliseconds before the first frame is due, so polls have already run and found nothing.
  advance(0.29);
  EXPECT_EQ(app->received, 0);
  advance(0.08);  // 370 ms: the first frame came at 300, the poll took it
  EXPECT_EQ(app->received, 1);
  EXPECT_EQ(app->own_name, "Bram");
  // From 300 ms to 4800 ms there are nine gaps for ten frames, 500 ms each on average.
  advance(4.5);  // 4870 ms: frame 10 came at 4800
  EXPECT_EQ(app->received, 10);
  advance(1.0);
  EXPECT_EQ(app->received, 10) << "the feed ends after ten frames";
  // Two of the ten frames are control lines: they count as received but make no record.
  ASSERT_EQ(app->msgs.size(), 8u);
  EXPECT_EQ(app->msgs[0]->chan_name, "Торговля");
  EXPECT_EQ(app->msgs[1]->chan_index, 1);
  EXPECT_EQ(app->msgs[5]->sender, "");
  EXPECT_EQ(app->target->sender, "Kristin");
  for (const MsgPtr& m : app->msgs) EXPECT_NE(m->state, "later") << "demo holds nothing";
}

// ---- quitting ----

TEST_F(AppTest, DestroyedWhileTheWorkerIsBusy) {
  std::mutex mu;
  std::condition_variable cv;
  bool entered = false, release = false;
  // Runs on the worker thread, hence the lock around the flags. Waiting on the condition gives the
  // lock back, so the test can set release while the worker is held here.
  translator->on_in = [&](const std::string& text, const OptContext&) {
    std::unique_lock lock(mu);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
    return TranslateInResult{text, std::nullopt};
  };
  // Started with its threads, unlike the other tests, because the worker itself has to take the
  // job.
  start();
  feed(7, "Dwalin", "slow one");
  {
    std::unique_lock lock(mu);
    // Without this wait the application could be destroyed before the worker had taken the job,
    // and the busy case would not be tested.
    cv.wait(lock, [&] { return entered; });
  }
  // A weak pointer watches the shared part without keeping it alive.
  std::weak_ptr<PipelineShared> shared = app->shared;
  // Must return without waiting for the worker, since release is set only afterwards; a join here
  // would hang the test.
  app.reset();  // the worker is still inside the back-end
  {
    std::lock_guard lock(mu);
    release = true;
  }
  cv.notify_all();
  // Waits at least five seconds before giving up. It also keeps the mutex and the flags, which the
  // worker uses by reference, alive until the worker has let go.
  for (int i = 0; i < 5000 && !shared.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(shared.expired()) << "the threads end and let go of what they shared";
}

TEST_F(AppTest, QuitEndsTheEventLoop) {
  start_quiet();
  // This timer belongs to the hand-run set, so the event loop alone would never fire it.
  app->after(10, [this] { app->quit(); });
  // run() returns once quit destroyed the root window; the hand-run timers need a nudge.
  app->root->after(0, [this] { timers->run_due(clock->monotonic() + 0.02); });
  app->run();
  // The Tk object is still there after its root window is gone, so it can be asked about it.
  EXPECT_FALSE(app->root->root_alive());
}

}  // namespace
}  // namespace qm
