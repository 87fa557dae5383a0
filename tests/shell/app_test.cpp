// test-labels: gui threads
// The application object on the X server with a fake platform, a fake clock and hand-run timers:
// start-up, the poll and its result intake, message intake, control lines, the hold rules as the
// application applies them, the pause notice, the demo feed, and quitting while threads are busy.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>

#include "settings/secret.h"
#include "support/app_harness.h"
#include "support/appearance_access.h"
#include "support/chat_pipeline_access.h"
#include "support/main_window_access.h"
#include "support/reply_composer_access.h"

namespace qm {
namespace {

using test::AppHarness;
using test::read_file;

// Fixture shared by the tests below. feed() puts a frame on the pipeline's incoming queue and
// calls _poll_once() directly, so the message has been taken in when it returns, with no clock
// step. Most tests start through start_quiet(), and jobs then stay queued for inspection. Where a
// test is about timing it moves the fake clock with advance() instead, which runs the poll through
// its timer.
class AppTest : public ::testing::Test, public AppHarness {
 protected:
  // One frame taken in by the poll, handed over the way the capture thread hands it.
  void feed(int code, const std::string& sender, const std::string& text) {
    ChatPipelineTestAccess::incoming(app->pipeline()).put(frame(code, sender, text));
    app->_poll_once();
  }
  // Draining empties the queue, so a second call returns only the jobs queued since the first.
  std::vector<TranslationJob> queued() { return ChatPipelineTestAccess::jobs(app->pipeline()).drain(); }
  // Needs at least one stored message, because back() on an empty container is undefined; call it
  // after a feed() that stores one.
  MsgPtr last() { return app->pipeline().msgs().back(); }
  // Without the worker and status threads, so that the tests see the jobs queued.
  App& start_quiet(bool demo = false) { return start(demo, false); }
};

// ---- start-up ----

TEST_F(AppTest, RootWindowTitleTopmostMinimumSizeAndBorderless) {
  start_quiet();
  Tk& tk = app->root();
  tk.update();
  EXPECT_EQ(tk.call({"wm", "title", "."}), "Quillmot Ruvi");
  EXPECT_EQ(tk.call({"wm", "attributes", ".", "-topmost"}), "1");
  EXPECT_EQ(tk.call({"wm", "minsize", "."}), "300 180");
  EXPECT_EQ(tk.call({"wm", "overrideredirect", "."}), "1");
  EXPECT_EQ(tk.call({".", "cget", "-bg"}), BG);
  EXPECT_EQ(tk.call_int({"winfo", "exists", widgets_of(app->window()).pause_row}), 1);
  EXPECT_EQ(tk.call({"winfo", "manager", widgets_of(app->window()).pause_row}), "") << "the pause notice starts hidden";
}

// Sizes like these once stopped every start: Tk refused them, or the X server did.
TEST_F(AppTest, AFontSizeTkCannotUseGivesTheDefaultSize) {
  // The values cover a size too large, a size far below zero, 2^32 (which becomes 0 when cut to 32
  // bits), a floating-point number and a string. Each must end in the default sizes, 11 for f_main
  // and 9 for f_small.
  for (const Json& size : {Json(400), Json(-1000000), Json(4294967296LL), Json(1e12), Json("big")}) {
    SCOPED_TRACE(json_dump(size));
    Json s = DEFAULTS();
    s["font_size"] = size;
    write_settings(s);
    start_quiet();
    Tk& tk = app->root();
    tk.update();
    EXPECT_EQ(tk.call({"font", "configure", "f_main", "-size"}), "11");
    EXPECT_EQ(tk.call({"font", "configure", "f_small", "-size"}), "9");
    // The fallback is silent: an unusable size is not reported as an error.
    EXPECT_EQ(log_entries(), 0) << error_log();
    // The application goes before the next round writes its settings and starts another one.
    app.reset();
  }
  // The counter-check: a usable size such as 20 must come through unchanged, so the fallback
  // cannot simply apply to everything.
  Json s = DEFAULTS();
  s["font_size"] = 20;
  write_settings(s);
  start_quiet();
  EXPECT_EQ(app->root().call({"font", "configure", "f_main", "-size"}), "20");
}

TEST_F(AppTest, AFontFamilyOfTheWrongTypeGivesTheDefaultFamilyEverywhere) {
  Json s = DEFAULTS();
  s["font_family"] = 5;
  write_settings(s);
  start_quiet();
  Tk& tk = app->root();
  // Read from DEFAULTS() rather than written out, so the test still holds when the default family
  // changes.
  const std::string family = DEFAULTS()["font_family"].get<std::string>();
  EXPECT_EQ(tk.call({"font", "configure", "f_main", "-family"}), family);
  // These two widgets carry their font as a list with the family first, not as a named font, so
  // the f_main check above does not cover them.
  for (const std::string& widget : {widgets_of(app->window()).grip, widgets_of(app->window()).banner_x})
    EXPECT_EQ(tk.split_list(tk.call({widget, "cget", "-font"})).at(0), family) << widget;
}

TEST_F(AppTest, FramedWindowKeepsItsFrame) {
  Json s = DEFAULTS();
  s["frame"] = true;
  write_settings(s);
  start_quiet();
  EXPECT_EQ(app->root().call({"wm", "overrideredirect", "."}), "0");
}

TEST_F(AppTest, PollArmedFirstAndCaptureExclusionOnlyWhenOn) {
  start_quiet();
  // The fake clock has not moved since the start, so the due time can be compared exactly.
  EXPECT_EQ(timers->next_due(), clock->monotonic() + 0.06) << "the poll comes first, after 60 ms";
  const std::size_t without = timers->size();
  app.reset();
  // Empties the timer list so that nothing left by the first application is counted for the
  // second.
  timers->clear();
  Json s = DEFAULTS();
  s["exclude_capture"] = true;
  write_settings(s);
  start_quiet();
  EXPECT_EQ(timers->size(), without + 1) << "one more timer: the capture exclusion";
}

// ---- the poll ----

TEST_F(AppTest, PollLogsAFailedResultAndReArms) {
  start_quiet();
  // The fields are the job kind, the id the result belongs to, the value and whether the job
  // succeeded. No message has id 999.
  ChatPipelineTestAccess::results(app->pipeline()).put({JobKind::in, 999, std::string("no message has this id"), true});
  advance(0.07);
  EXPECT_EQ(log_entries(), 0) << "a result whose message is gone is dropped without a trace";
  // A wrongly typed value for a known message breaks one poll: logged, and the next poll runs.
  feed(20, "", "Dwalin приглашает вас в группу.");
  const long long id = last()->id;
  // The order matters: the badly typed result is in front, so its failure ends that poll while the
  // good result is still queued behind it.
  ChatPipelineTestAccess::results(app->pipeline()).put({JobKind::in, id, std::string("not a TranslateInResult"), true});
  ChatPipelineTestAccess::results(app->pipeline()).put({JobKind::in, id, TranslateInResult{"ok", std::nullopt}, true});
  advance(0.06);
  EXPECT_EQ(log_entries(), 1);
  EXPECT_EQ(last()->state, MsgState::none) << "the result behind the failed one waits for the next poll";
  advance(0.06);
  EXPECT_EQ(last()->state, MsgState::done);
  // Two seconds span more than thirty poll intervals of 60 ms, so a poll that stopped re-arming
  // after the failure would miss the frame put in next.
  advance(2.0);
  const long long before = app->pipeline().received();
  ChatPipelineTestAccess::incoming(app->pipeline()).put(frame(7, "Dwalin", "still polled"));
  advance(0.06);
  EXPECT_EQ(app->pipeline().received(), before + 1) << "the poll keeps arming itself";
}

TEST_F(AppTest, SuggestAndReplyResultsAndResultsForDroppedMessages) {
  start_quiet();
  app->root().call({widgets_of(app->reply()).entry, "insert", 0, "hello"});
  ReplyComposerTestAccess::do_reply(app->reply());
  // Taking the job out gives the ident of the open request. The composer accepts a reply only
  // under that ident, which is why ident + 1 is dropped below and ident is taken.
  const std::vector<TranslationJob> jobs = queued();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].kind, JobKind::reply);
  ChatPipelineTestAccess::results(app->pipeline())
      .put({JobKind::reply, jobs[0].ident + 1, std::string("not asked for"), true});
  app->_poll_once();
  EXPECT_EQ(ReplyComposerTestAccess::last_clip(app->reply()), "") << "a result no request waits for is dropped";
  ChatPipelineTestAccess::results(app->pipeline()).put({JobKind::reply, jobs[0].ident, std::string("Hallo"), true});
  app->_poll_once();
  EXPECT_EQ(ReplyComposerTestAccess::last_clip(app->reply()), "Hallo")
      << "a reply result reaches the composer with no messages";

  feed(3, "Kira", "hallo");
  MsgPtr m = last();
  // Set by hand so that the check further down can show that a failed suggestion leaves the
  // message's translation state alone.
  m->state = MsgState::done;
  // With the success flag false, the string is the error text and ends up in the message's error
  // field.
  ChatPipelineTestAccess::results(app->pipeline()).put({JobKind::suggest, m->id, std::string("limit"), false});
  app->_poll_once();
  EXPECT_EQ(m->sugg_state, SuggState::error);
  EXPECT_EQ(m->suggestions, std::vector<Suggestion>{});
  EXPECT_EQ(m->error, "limit");
  EXPECT_EQ(m->state, MsgState::done);
  // A later success for the same message moves the suggestion state from error to done.
  ChatPipelineTestAccess::results(app->pipeline())
      .put({JobKind::suggest, m->id, std::vector<Suggestion>{{"ja", "yes"}}, true});
  app->_poll_once();
  EXPECT_EQ(m->sugg_state, SuggState::done);

  ChatPipelineTestAccess::results(app->pipeline())
      .put({JobKind::in, 123456789, TranslateInResult{"lost", std::nullopt}, true});
  app->_poll_once();
  // The counter key is absent altogether, not merely zero, since nothing was counted from this
  // fresh start.
  EXPECT_FALSE(app->pipeline().settings().contains("n_tr")) << "a result whose message is gone counts nothing";
}

TEST_F(AppTest, FailuresInToolkitCallbacksAndTimersGoToTheErrorLog) {
  start_quiet();
  Tk& tk = app->root();
  tk.update();
  // A virtual event that the test invents, so no binding of the program reacts to it and the only
  // failure is the one thrown here.
  tk.bind(widgets_of(app->window()).rep, "<<Boom>>", []() -> void { throw std::runtime_error("binding failed"); });
  tk.call({"event", "generate", widgets_of(app->window()).rep, "<<Boom>>"});
  app->after(5, [] { throw std::logic_error("timer failed"); }, "test timer");
  // 10 ms reaches the 5 ms timer but not the first poll at 60 ms, so the two entries expected
  // below come from the binding and the timer alone.
  advance(0.01);
  const std::string log = error_log();
  EXPECT_NE(log.find("binding failed"), std::string::npos) << log;
  EXPECT_NE(log.find("timer failed"), std::string::npos) << log;
  EXPECT_EQ(log_entries(), 2);
  feed(7, "Dwalin", "the program goes on");
  EXPECT_EQ(app->pipeline().msgs().size(), 1u);
}

TEST_F(AppTest, UnwritableErrorLogIsSwallowed) {
  start_quiet();
  std::filesystem::create_directories(data() / "errors.log");  // a folder where the file should be
  // Makes the handling of a message fail, which leads to an attempt to write the log that the
  // folder above blocks.
  translator->on_enabled = []() -> bool { throw std::runtime_error("fails"); };
  ChatPipelineTestAccess::incoming(app->pipeline()).put(frame(7, "Dwalin", "one"));
  ChatPipelineTestAccess::incoming(app->pipeline()).put(frame(7, "Dwalin", "two"));
  // Calls _poll() and not _poll_once(), and queues both frames beforehand, so one poll has to get
  // past the first failure to reach the second frame.
  EXPECT_NO_THROW(app->_poll());
  EXPECT_EQ(app->pipeline().received(), 2);
  EXPECT_EQ(app->pipeline().msgs().size(), 2u);
}

// ---- message intake ----

TEST_F(AppTest, IncomingWhisperBecomesTheTargetUnlessPickedByHand) {
  start_quiet();
  feed(3, "さくら", "すみません");
  MsgPtr first = last();
  EXPECT_EQ(ReplyComposerTestAccess::target_ptr(app->reply()), first);
  EXPECT_FALSE(ReplyComposerTestAccess::target_manual(app->reply()));
  feed(3, "Kristin", "Hallo!");
  EXPECT_EQ(ReplyComposerTestAccess::target_ptr(app->reply()), last())
      << "a newer whisper replaces an automatic whisper target";
  feed(7, "Dwalin", "guild");
  // Without a second argument the target counts as picked by hand; passing false, as further down,
  // marks it as automatic.
  app->reply().set_target(last());
  feed(3, "Kira", "later whisper");
  EXPECT_EQ(ReplyComposerTestAccess::target_ptr(app->reply())->sender, "Dwalin") << "a target picked by hand stays";
  // Clears the hand-picked target, so that the next case tests only the rule for an automatic
  // target that is not a whisper.
  app->reply().set_target(nullptr);
  feed(7, "Dwalin", "guild");
  app->reply().set_target(last(), false);
  feed(3, "Kira", "whisper");
  EXPECT_EQ(ReplyComposerTestAccess::target_ptr(app->reply())->sender, "Dwalin") << "a non-whisper target stays";
}

// ---- control lines ----

TEST_F(AppTest, OverlayLinesHideAndShow) {
  start_quiet();
  EXPECT_FALSE(meta("overlay:hide"));
  EXPECT_TRUE(AppearanceTestAccess::overlay_hidden(app->appearance()));
  advance(20.5);
  EXPECT_FALSE(AppearanceTestAccess::overlay_hidden(app->appearance())) << "shown again after 20 s";
  // Hides again so that overlay:show is tested on its own; the clock is not advanced in between,
  // so the 20 s limit cannot be what shows the overlay.
  meta("overlay:hide");
  EXPECT_FALSE(meta("overlay:show"));
  EXPECT_FALSE(AppearanceTestAccess::overlay_hidden(app->appearance()));
  meta("line:off");
  EXPECT_EQ(app->reply().game_line(), std::nullopt);
  // The spaces around the text are trimmed: " prog " is stored as "prog".
  meta("line: prog ");
  EXPECT_EQ(app->reply().game_line(), "prog");
}

// ---- pause notice ----

TEST_F(AppTest, PauseNoticeShowsTheCapWithAResumeButton) {
  start_quiet();
  Tk& tk = app->root();
  // With a cap of 1, the first public line fits and the second one sets off the pause.
  ChatPipelineTestAccess::settings(app->pipeline())["pub_cap"] = 1;
  feed(1, "Kira", "first");
  feed(1, "Kira", "second");
  EXPECT_TRUE(ChatPipelineTestAccess::cap_paused(app->pipeline()));
  // Tk names the geometry manager of a widget that is laid out and gives an empty string for one
  // that is not, so this tells shown from hidden.
  EXPECT_EQ(tk.call({"winfo", "manager", widgets_of(app->window()).pause_row}), "pack");
  std::vector<std::string> children = tk.call_list({"winfo", "children", widgets_of(app->window()).pause_row});
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(tk.call({children[0], "cget", "-text"}), "⏸ " + app->pipeline().t("pause_cap", {{"n", 1}}));
  EXPECT_EQ(tk.call({children[0], "cget", "-wraplength"}), "200") << "a narrow reply area keeps 200";
  EXPECT_EQ(tk.call({children[1], "cget", "-text"}), app->pipeline().t("pause_resume"));

  // Away as well: the away text, no button.
  meta("afk:1");
  // The children are listed afresh after each change because the notice's content changes: text
  // and button for the cap, text alone while away, then both again.
  children = tk.call_list({"winfo", "children", widgets_of(app->window()).pause_row});
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(tk.call({children[0], "cget", "-text"}), "⏸ " + app->pipeline().t("pause_afk"));
  meta("afk:0");

  // The resume button: the pause lifts and the notice goes at once.
  children = tk.call_list({"winfo", "children", widgets_of(app->window()).pause_row});
  ASSERT_EQ(children.size(), 2u);
  tk.update();
  tk.call({"event", "generate", children[1], "<Button-1>"});
  tk.update();
  EXPECT_FALSE(ChatPipelineTestAccess::cap_paused(app->pipeline()));
  // The recorded times must go along with the flag. The cap is still 1, so a time kept from before
  // would make the third line exceed it at once instead of being pending.
  EXPECT_TRUE(ChatPipelineTestAccess::pub_times(app->pipeline()).empty());
  EXPECT_EQ(tk.call({"winfo", "manager", widgets_of(app->window()).pause_row}), "");
  feed(1, "Kira", "third");
  EXPECT_EQ(last()->state, MsgState::pending);
}

TEST_F(AppTest, SettingsChangeThatSwitchesTheCapOffLiftsThePause) {
  start_quiet();
  // Writing the flag directly bypasses the pipeline, so the notice has to be refreshed by hand on
  // the next line.
  ChatPipelineTestAccess::cap_paused(app->pipeline()) = true;
  app->window()._update_pause_bar();
  EXPECT_EQ(app->root().call({"winfo", "manager", widgets_of(app->window()).pause_row}), "pack");
  app->dialogs().apply_settings({{"pub_cap", 0}});
  EXPECT_FALSE(ChatPipelineTestAccess::cap_paused(app->pipeline()));
  EXPECT_EQ(app->root().call({"winfo", "manager", widgets_of(app->window()).pause_row}), "");
  EXPECT_EQ(saved_settings()["pub_cap"], 0);
}

// ---- demo feed ----

TEST_F(AppTest, DemoFeedTimingAndFrames) {
  start_quiet(true);
  advance(0.29);
  EXPECT_EQ(app->pipeline().received(), 0);
  advance(0.08);  // 370 ms: the first frame came at 300, the poll took it
  EXPECT_EQ(app->pipeline().received(), 1);
  EXPECT_EQ(ChatPipelineTestAccess::own_name(app->pipeline()), "Bram");
  // From the first frame at 300 ms to the tenth at 4800 ms there are nine gaps, 500 ms each on
  // average; the extra 70 ms leave room for a 60 ms poll.
  advance(4.5);  // 4870 ms: frame 10 came at 4800
  EXPECT_EQ(app->pipeline().received(), 10);
  advance(1.0);
  EXPECT_EQ(app->pipeline().received(), 10) << "the feed ends after ten frames";
  // received() counts frames while msgs() holds chat messages, and two of the ten frames do not
  // become messages.
  ASSERT_EQ(app->pipeline().msgs().size(), 8u);
  EXPECT_EQ(app->pipeline().msgs()[0]->chan_name, "Торговля");
  EXPECT_EQ(app->pipeline().msgs()[1]->chan_index, 1);
  EXPECT_EQ(app->pipeline().msgs()[5]->sender, "");
  EXPECT_EQ(ReplyComposerTestAccess::target_ptr(app->reply())->sender, "Kristin");
  for (const MsgPtr& m : app->pipeline().msgs()) EXPECT_NE(m->state, MsgState::later) << "demo holds nothing";
}

// ---- quitting ----

TEST_F(AppTest, QuitEndsTheEventLoop) {
  start_quiet();
  // This timer goes to the hand-run timers, due at 10 ms on a fake clock that stands still. The
  // callback put on Tk's own loop below runs them as of 20 ms, so quit() is called from inside
  // run().
  app->after(10, [this] { app->appearance().quit(); });
  // run() returns once quit destroyed the root window; the hand-run timers need a nudge.
  app->root().after(0, [this] { timers->run_due(clock->monotonic() + 0.02); });
  app->run();
  EXPECT_FALSE(app->root().root_alive());
}

}  // namespace
}  // namespace qm
