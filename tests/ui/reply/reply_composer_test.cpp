// test-labels: gui
// The reply composer of a running application on the X server, with the fake platform and the
// fake clock: the target header and mode row, the three reply roads through the clipboard (read
// back by another X client), the result line over fake time, the suggestion panel, the sent-line
// memory, the entry focus and how often the chat view is drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/app_harness.h"
#include "support/chat_pipeline_access.h"
#include "support/chat_view_access.h"
#include "support/main_window_access.h"
#include "support/reply_composer_access.h"
#include "ui/window/main_window.h"
// Last: it brings Xlib's macros.
#include "support/clipboard_paste.h"

namespace qm {
namespace {

using test::AppHarness;

// Runs a whole application, with the test playing the translation worker: queued() takes the jobs
// out, answer() hands a result back and polls once. The test thus decides when and in which order
// answers arrive. begin() has to come first, because the other helpers reach through the
// application it starts.
class ReplyTest : public ::testing::Test, public AppHarness {
 protected:
  // The settings are a copy, so a test may change defaults freely; the onboarded flag and the
  // geometry are overwritten in any case. The hooks are replaced after the start, so noactivate
  // holds only what happens from then on.
  App& begin(Json settings = DEFAULTS()) {
    settings["onboarded"] = true;
    settings["geometry"] = "420x560+40+40";
    write_settings(settings);
    start(false, false);
    tk().call({"wm", "geometry", ".", "420x560+40+40"});
    tk().update();
    // The composer's calls of the window style are recorded; the rest stays as App wired it.
    ReplyHooks hooks;
    hooks.set_noactivate = [this](bool on) { noactivate.push_back(on); };
    reply().set_hooks(std::move(hooks));
    return *app;
  }
  Tk& tk() { return app->root(); }
  ReplyComposer& reply() { return app->reply(); }
  // Asked for anew at each use, so that no widget name is carried over a rebuild of the window.
  const auto& w() { return widgets_of(reply()); }
  std::string cget(const std::string& w, const std::string& option) { return tk().call({w, "cget", option}); }
  std::vector<std::string> packed(const std::string& w) { return tk().call_list({"pack", "slaves", w}); }
  std::vector<std::string> children(const std::string& w) { return tk().call_list({"winfo", "children", w}); }
  // The texts of a frame's children, in their order (a frame's own children inside, flattened).
  std::vector<std::string> texts(const std::string& w) {
    std::vector<std::string> out;
    for (const std::string& c : children(w)) {
      // A Tk frame has no -text option and cget would raise an error, so its children are read
      // instead. Each level adds two blanks, which is why the tone row appears as "  ⟳ others" in
      // the expected lists.
      if (tk().call({"winfo", "class", c}) == "Frame") {
        for (const std::string& t : texts(c)) out.push_back("  " + t);
      } else {
        out.push_back(cget(c, "-text"));
      }
    }
    return out;
  }
  std::string label_of(const std::string& lbl) { return cget(lbl, "-text"); }
  // Delivers one line as the game would and runs one poll. The result is the newest message in the
  // list whether or not this line added one, so the return value means little after a request from
  // the game. It is null only while the list is empty.
  MsgPtr feed(int code, const std::string& sender, const std::string& text) {
    ChatPipelineTestAccess::incoming(app->pipeline()).put(frame(code, sender, text));
    app->_poll_once();
    return app->pipeline().msgs().empty() ? nullptr : app->pipeline().msgs().back();
  }
  // Taking the jobs empties the queue, so each call shows only what was asked since the one
  // before. Tests also call it to throw jobs away.
  std::vector<TranslationJob> queued() { return ChatPipelineTestAccess::jobs(app->pipeline()).drain(); }
  // The worker's answer to a job, taken by the next poll.
  void answer(const TranslationJob& job, ResultValue value, bool ok = true) {
    // Kind and ident are copied from the job, because they tie the answer to its request. With ok
    // false the value is the error text.
    ChatPipelineTestAccess::results(app->pipeline()).put({job.kind, job.ident, std::move(value), ok});
    app->_poll_once();
  }
  void type(const std::string& text) {
    // The text is put in by widget commands, so no key press and no click is involved and the
    // focus stays as it was.
    tk().call({w().entry, "delete", 0, "end"});
    tk().call({w().entry, "insert", 0, text});
  }
  // Types text into the entry and sends it; the one job it queued.
  TranslationJob send(const std::string& text) {
    type(text);
    ReplyComposerTestAccess::do_reply(reply());
    std::vector<TranslationJob> jobs = queued();
    // ASSERT cannot be used in a function that returns a value. The check only records the
    // failure, and the empty job keeps the test from reading past the end.
    EXPECT_EQ(jobs.size(), 1u) << text;
    return jobs.empty() ? TranslationJob{} : jobs[0];
  }
  // The first update finishes pending layout, so the widget exists on screen when the event comes.
  // The second runs what the click put off, such as a row drawn anew.
  void press(const std::string& widget) {
    tk().update();
    tk().call({"event", "generate", widget, "<Button-1>"});
    tk().update();
  }
  // The event is made up and the real pointer stays where it is. The bindings run within the call,
  // so the hint and colours can be read right after it.
  void hover(const std::string& widget, bool in) {
    tk().update();
    tk().call({"event", "generate", widget, in ? "<Enter>" : "<Leave>"});
  }
  std::optional<std::string> clipboard() { return test::paste(tk(), dir); }
  int calls_of(const std::string& name) {
    int n = 0;
    // Compares the beginning of each recorded call, so a bare name matches with whatever arguments
    // follow. The record grows over the whole test, so the expected counts are running totals.
    for (const std::string& c : platform->calls()) n += c.starts_with(name);
    return n;
  }
  // The form in which the fake platform records a call for a window: the name, a blank and the
  // window id. It ties a focus call to the main window.
  std::string toplevel_call(const std::string& name) { return name + " " + std::to_string(window_id(tk(), ".")); }
  MsgPtr msg_with_lang(int code, const std::string& sender, const std::string& text, const std::string& lang) {
    // Makes a line look translated without a worker's answer. The queue is emptied at the end, so
    // that a later queued() shows only what the test itself caused. The code must be one that adds
    // a chat line, since the result is used unchecked.
    MsgPtr m = feed(code, sender, text);
    m->lang = lang;
    m->state = MsgState::done;
    queued();
    return m;
  }
  // Counts the chat view's redraws from now on (each writes into the text widget once).
  int* count_renders() {
    // The command and render_counters both hold the counter, so the plain pointer returned stays
    // good for the whole test and the trace may still fire while the application closes.
    auto counter = std::make_shared<int>(0);
    render_counters.push_back(counter);
    // Tcl passes the full command text as the first argument of an execution trace. Making the
    // widget writable happens once in each redraw, so that text is what gets counted.
    const std::string cmd = tk().command([counter](const Args& a) {
      if (!a.empty() && a[0].find(" configure -state normal") != std::string::npos) ++*counter;
    });
    tk().call({"trace", "add", "execution", widgets_of(app->view()).text, "enter", cmd});
    return counter.get();
  }

  // Each value given to the hook, in order. A test that needs a fresh start clears it.
  std::vector<bool> noactivate;
  std::vector<std::shared_ptr<int>> render_counters;
};

// ---- target, mode and language ----

TEST_F(ReplyTest, TargetHeaderAndModeRow) {
  begin();
  const MsgPtr guild = msg_with_lang(7, "Kira-Realm", "wer kommt mit?", "de");
  const MsgPtr whisper = msg_with_lang(3, "Mara", "psst", "fr");
  const MsgPtr channel = feed(9, "Kel", "[2|Trade: City] WTS ore");
  const MsgPtr no_index = feed(9, "Kel", "[Trade] WTS ore");
  const std::string target_row = tk().call({"winfo", "parent", w().target_lbl});
  const std::string none = app->pipeline().t("reply_none");
  reply().set_target(nullptr);
  EXPECT_EQ(label_of(w().target_lbl), none);

  // A choice is offered only where two roads exist. A whisper can only go back as a whisper, and
  // "[Trade]" has no number by which the channel could be addressed. "[2|Trade: City]" gives
  // number 2 and the name up to the colon. The language is left out of the header while the
  // message has none.
  const struct {
    MsgPtr m;
    std::string header;
    std::vector<std::string> row;
  } cases[] = {
      {guild, "Reply → Kira-Realm · Guild · German", {"Send to:", "● Guild", "○ whisper Kira-Realm"}},
      {whisper, "Reply → Mara · Whisper · French", {}},
      {channel, "Reply → Kel · 2. Trade", {"Send to:", "● 2. Trade", "○ whisper Kel"}},
      {no_index, "Reply → Kel · Trade", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    reply().set_target(c.m);
    EXPECT_EQ(label_of(w().target_lbl), c.header);
    EXPECT_EQ(cget(w().target_lbl, "-fg"), ACCENT);
    EXPECT_EQ(packed(target_row), (std::vector<std::string>{w().target_lbl, w().clear_target_btn, w().lang_btn}))
        << "the clear button stands at the far right";
    EXPECT_EQ(texts(w().mode_row), c.row);
  }

  // The whisper choice of the mode row, then the channel's again.
  reply().set_target(guild);
  // The first child is the caption, the second the chat's own choice and the third the whisper.
  std::vector<std::string> row = children(w().mode_row);
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(cget(row[1], "-fg"), ACCENT);
  EXPECT_EQ(cget(row[2], "-fg"), MUTED);
  press(row[2]);
  EXPECT_EQ(ReplyComposerTestAccess::reply_mode(reply()), ReplyMode::whisper);
  EXPECT_EQ(label_of(w().target_lbl), "Reply → Kira-Realm · Whisper · German");
  EXPECT_EQ(texts(w().mode_row), (std::vector<std::string>{"Send to:", "○ Guild", "● whisper Kira-Realm"}));
  // The choice drew the row anew, so the widget names are read again before the next click.
  row = children(w().mode_row);
  press(row[1]);
  EXPECT_EQ(ReplyComposerTestAccess::reply_mode(reply()), ReplyMode::chan);

  // Clicking the target again leaves no target; so does clicking one of the player's own lines.
  reply().click_message(guild);
  EXPECT_EQ(reply().target(), nullptr);
  EXPECT_EQ(label_of(w().target_lbl), none);
  EXPECT_EQ(cget(w().target_lbl, "-fg"), MUTED);
  EXPECT_EQ(packed(target_row), (std::vector<std::string>{w().target_lbl, w().lang_btn}));
  EXPECT_TRUE(children(w().mode_row).empty());
  ReplyComposerTestAccess::set_reply_mode(reply(), ReplyMode::whisper);
  EXPECT_EQ(ReplyComposerTestAccess::reply_mode(reply()), ReplyMode::chan) << "no target, no mode change";
  // Makes the guild line the target again first, so that the click on the player's own line has
  // something to clear.
  reply().click_message(guild);
  // The player's name has to be known before the line arrives, or it would count as somebody
  // else's.
  ChatPipelineTestAccess::own_name(app->pipeline()) = "Bram";
  reply().click_message(feed(1, "Bram", "my own line"));
  EXPECT_EQ(reply().target(), nullptr);

  // The clear button.
  reply().set_target(guild);
  press(w().clear_target_btn);
  EXPECT_EQ(reply().target(), nullptr);
}

TEST_F(ReplyTest, TheGamesInputLineAndTheLanguageMenu) {
  begin();
  const MsgPtr guild = msg_with_lang(7, "Kira-Realm", "wer kommt mit?", "de");
  meta("line:prog");
  // The game reported that its input line stands at the program's target, so a guild line picked
  // now starts out as a whisper. A mode passed to set_target goes before that.
  reply().click_message(guild);
  EXPECT_EQ(ReplyComposerTestAccess::reply_mode(reply()), ReplyMode::whisper)
      << "the game whispers to the program's target";
  EXPECT_EQ(texts(w().mode_row).at(2), "● whisper Kira-Realm");
  reply().set_target(guild, true, ReplyMode::chan);
  EXPECT_EQ(ReplyComposerTestAccess::reply_mode(reply()), ReplyMode::chan)
      << "the menu's reply-in-chat item names its mode";
  // The report names another partner. Only the mode follows it; the target and its name in the
  // header stay with Kira-Realm.
  meta("line:w|Kira-Other");
  EXPECT_EQ(ReplyComposerTestAccess::reply_mode(reply()), ReplyMode::whisper);
  EXPECT_EQ(label_of(w().target_lbl), "Reply → Kira-Realm · Whisper · German");
  meta("line:c|7");
  EXPECT_EQ(ReplyComposerTestAccess::reply_mode(reply()), ReplyMode::chan);

  // The language menu: its caption and colour, and back to automatic.
  const std::string menu = cget(w().lang_btn, "-menu");
  tk().call({menu, "invoke", 2});  // the first language after the separator: English
  EXPECT_EQ(ReplyComposerTestAccess::reply_lang_choice(reply()), OptText("en"));
  EXPECT_EQ(tk().call({"set", w().lang_var}), "language: English");
  EXPECT_EQ(cget(w().lang_btn, "-fg"), ACCENT);
  // Entry 0 is the automatic choice and entry 1 the separator, which is why English was entry 2.
  // Automatic is stored as no choice at all.
  tk().call({menu, "invoke", 0});
  EXPECT_EQ(ReplyComposerTestAccess::reply_lang_choice(reply()), std::nullopt);
  EXPECT_EQ(tk().call({"set", w().lang_var}), app->pipeline().t("lang_auto_btn"));
  EXPECT_EQ(cget(w().lang_btn, "-fg"), MUTED);
}

// ---- the entry road ----

TEST_F(ReplyTest, EntryReplyGoesThroughTheModelIntoTheClipboard) {
  Json s = DEFAULTS();
  s["show_entry"] = true;
  begin(s);
  // Already translated and with a known language, so the reply can take its language and its
  // sample from this line.
  const MsgPtr bob = msg_with_lang(7, "Bob", "hallo zusammen", "de");
  reply().set_target(bob);

  type("   ");
  ReplyComposerTestAccess::do_reply(reply());
  EXPECT_TRUE(queued().empty()) << "blanks ask nothing";

  // The blanks around the text are cut for the request only; the entry itself must not change
  // before the answer is in.
  type("  hi all ");
  press(w().copy_btn);
  std::vector<TranslationJob> jobs = queued();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].kind, JobKind::reply);
  EXPECT_EQ(jobs[0].text, "hi all");
  const auto& extra = std::get<ReplyExtra>(jobs[0].extra);
  EXPECT_EQ(extra.lang, OptText("de"));
  EXPECT_EQ(extra.sample, OptText("hallo zusammen"));
  EXPECT_TRUE(jobs[0].context.has_value()) << "the target's conversation, itself included";
  EXPECT_EQ(label_of(w().result_lbl), "translating…");
  EXPECT_EQ(cget(w().result_lbl, "-fg"), MUTED);
  EXPECT_EQ(cget(w().copy_btn, "-bg"), LINE);
  EXPECT_EQ(cget(w().copy_btn, "-fg"), MUTED);
  EXPECT_EQ(tk().call({w().entry, "get"}), "  hi all ") << "the entry keeps the text while the model works";

  // Guild chat puts "/g " before the line in the clipboard. The result label shows the translation
  // without the command.
  answer(jobs[0], std::string("Hallo alle"));
  EXPECT_EQ(clipboard(), "/g Hallo alle");
  EXPECT_EQ(ReplyComposerTestAccess::last_clip(reply()), "/g Hallo alle");
  EXPECT_EQ(label_of(w().result_lbl), "✓ in clipboard → Guild:  Hallo alle");
  EXPECT_EQ(cget(w().result_lbl, "-fg"), OK);
  EXPECT_EQ(cget(w().result_lbl, "-font"), "f_main");
  EXPECT_EQ(tk().call({w().entry, "get"}), "");
  EXPECT_EQ(cget(w().copy_btn, "-bg"), BTN_BG);
  EXPECT_EQ(cget(w().copy_btn, "-fg"), BTN_FG);
  const std::string result_row = tk().call({"winfo", "parent", w().result_lbl});
  EXPECT_EQ(packed(result_row), (std::vector<std::string>{w().again_btn, w().result_lbl}));
  // A reply from the entry ends the typing: the window is made non-activating again, once, and the
  // input focus is handed back.
  EXPECT_EQ(noactivate, std::vector<bool>{true});
  EXPECT_EQ(calls_of(toplevel_call("return_input_focus")), 1) << "the focus goes back to the game";
  EXPECT_EQ(calls_of("beep"), 0) << "only the game road sounds";
  EXPECT_EQ(ReplyComposerTestAccess::sent_lines(reply()).size(), 1u);

  // A failure: the clipboard and the entry stay, the copy button comes back.
  answer(send("bye"), std::string("no connection"), false);
  EXPECT_EQ(label_of(w().result_lbl), "⚠ no connection");
  EXPECT_EQ(cget(w().result_lbl, "-fg"), BAD);
  EXPECT_EQ(cget(w().result_lbl, "-font"), "f_small");
  EXPECT_EQ(tk().call({w().entry, "get"}), "bye");
  EXPECT_EQ(cget(w().copy_btn, "-bg"), BTN_BG);
  EXPECT_EQ(clipboard(), "/g Hallo alle");
  EXPECT_EQ(calls_of("beep"), 0);

  // Copy again, after something else took the clipboard.
  tk().set_clipboard("something else");
  // Copy again takes the last line that was really copied, command included, and not the text that
  // failed in between.
  press(w().again_btn);
  EXPECT_EQ(clipboard(), "/g Hallo alle");
  EXPECT_EQ(label_of(w().result_lbl), "✓ copied again:  /g Hallo alle");
  EXPECT_EQ(cget(w().result_lbl, "-fg"), OK);
  EXPECT_EQ(cget(w().result_lbl, "-font"), "f_small");

  // Nothing to translate: copied at once with the command; without the prefix, the text alone.
  type("123");
  ReplyComposerTestAccess::do_reply(reply());
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(clipboard(), "/g 123");
  // With the prefix off the command is left out; with the translator off even words skip the
  // model. "hello" is therefore copied as typed.
  ChatPipelineTestAccess::settings(app->pipeline())["reply_prefix"] = false;
  translator->on = false;
  type("hello");
  ReplyComposerTestAccess::do_reply(reply());
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(clipboard(), "hello");
  EXPECT_EQ(label_of(w().result_lbl), "✓ copied:  hello");
}

TEST_F(ReplyTest, CopyAgainBeforeAnyCopyAndAfterARebuild) {
  begin();
  const std::string hint = label_of(w().result_lbl);
  // Nothing has been copied yet, so the call must leave the hint text alone and not announce an
  // empty line.
  reply().copy_again();
  EXPECT_EQ(label_of(w().result_lbl), hint);
  const MsgPtr bob = msg_with_lang(7, "Bob", "hallo", "de");
  reply().set_target(bob, true, ReplyMode::whisper);
  type("42");
  ReplyComposerTestAccess::do_reply(reply());
  // A whisper from the entry uses "/w Bob ", while a request from the game uses the "/qmw Bob» "
  // form seen in the tests below.
  EXPECT_EQ(ReplyComposerTestAccess::last_clip(reply()), "/w Bob 42");
  // The rebuild keeps the target but not the whisper choice, which falls back to the chat. The
  // last copied line is forgotten, so the button for copying again is not packed: its geometry
  // manager reads as empty.
  app->build_all();
  EXPECT_EQ(ReplyComposerTestAccess::target_ptr(reply()), bob) << "the target stays";
  EXPECT_EQ(ReplyComposerTestAccess::reply_mode(reply()), ReplyMode::chan);
  EXPECT_EQ(ReplyComposerTestAccess::last_clip(reply()), "");
  EXPECT_EQ(tk().call({"winfo", "manager", w().again_btn}), "");
  EXPECT_EQ(label_of(w().target_lbl), "Reply → Bob · Guild · German");
}

// ---- the game road ----

TEST_F(ReplyTest, GameRequestsAndTheHintAfterTenSeconds) {
  begin();
  const MsgPtr kira = msg_with_lang(3, "Kira-Realm", "hast du zeit?", "de");
  const MsgPtr bob = msg_with_lang(7, "Bob", "hallo", "de");
  reply().set_target(bob);
  // The request names "Kira" and the chat line came from "Kira-Realm"; they are matched without
  // the part after the dash. The target moves from Bob to her line, which then supplies the
  // sample.
  feed(TR_REQUEST, "3|Kira", "sure, one moment");
  EXPECT_EQ(ReplyComposerTestAccess::target_ptr(reply()), kira) << "the partner's newest line, picked by hand";
  EXPECT_TRUE(ReplyComposerTestAccess::target_manual(reply()));
  std::vector<TranslationJob> jobs = queued();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].kind, JobKind::reply_game);
  EXPECT_EQ(std::get<ReplyExtra>(jobs[0].extra).sample, OptText("hast du zeit?"));
  EXPECT_EQ(label_of(w().result_lbl), "translating your reply from the game (/tr)…");
  EXPECT_EQ(cget(w().copy_btn, "-bg"), BTN_BG) << "the entry's button is not the game's";

  answer(jobs[0], std::string("Klar, einen Moment"));
  // The command uses the name as the request gave it, without the realm.
  EXPECT_EQ(clipboard(), "/qmw Kira» Klar, einen Moment");
  EXPECT_EQ(label_of(w().result_lbl), "✓ ready → whisper Kira, in game press Ctrl+V → Enter:  Klar, einen Moment");
  EXPECT_EQ(cget(w().result_lbl, "-fg"), OK);
  EXPECT_EQ(calls_of("beep"), 1);
  EXPECT_TRUE(noactivate.empty()) << "the game road leaves the window style alone";
  EXPECT_EQ(calls_of("return_input_focus"), 0);

  // A second result 6 s later restarts the 10 s.
  advance(6.0);
  feed(TR_REQUEST, "3|Kira", "123");
  EXPECT_EQ(clipboard(), "/qmw Kira» 123");
  EXPECT_EQ(calls_of("beep"), 2);
  advance(9.9);
  EXPECT_EQ(label_of(w().result_lbl), "✓ ready → whisper Kira, in game press Ctrl+V → Enter:  123");
  advance(0.2);
  EXPECT_EQ(label_of(w().result_lbl), app->pipeline().t("hint_tr"));
  EXPECT_EQ(cget(w().result_lbl, "-fg"), MUTED);
  EXPECT_EQ(cget(w().result_lbl, "-font"), "f_small");
  EXPECT_FALSE(ReplyComposerTestAccess::result_reset_pending(reply()));

  // No name and no target: a warning above the confirmation.
  reply().set_target(nullptr);
  feed(TR_REQUEST, "0|", "hello there");
  jobs = queued();
  ASSERT_EQ(jobs.size(), 1u);
  // With neither a partner nor a target there is no language to take over, and the request falls
  // back to English.
  EXPECT_EQ(std::get<ReplyExtra>(jobs[0].extra).lang, OptText("en"));
  answer(jobs[0], std::string("Hallo da"));
  // No addressee means no chat command, so the clipboard gets the bare text and the label carries
  // the warning.
  EXPECT_EQ(clipboard(), "Hallo da");
  EXPECT_EQ(label_of(w().result_lbl), app->pipeline().t("warn_no_target") +
                                           "\n✓ ready, in game press Ctrl+V → Enter:  Hallo da");
  EXPECT_EQ(cget(w().result_lbl, "-fg"), ACCENT);
  EXPECT_EQ(cget(w().result_lbl, "-font"), "f_small");

  // A failure sounds too and starts no reset; with the sound off nothing sounds.
  advance(11.0);
  msg_with_lang(9, "Kel", "[2|Trade: City] verkaufe Erz", "de");
  // The request names the chat by its code, the channel number and the channel name. From the
  // number the later "42" gets its "/2 ".
  feed(TR_REQUEST, "c|9|2|Trade", "anyone?");
  jobs = queued();
  ASSERT_EQ(jobs.size(), 1u);
  answer(jobs[0], std::string("quota"), false);
  EXPECT_EQ(label_of(w().result_lbl), "⚠ quota");
  // A running total: two results for Kira, the one without a target and this failure.
  EXPECT_EQ(calls_of("beep"), 4);
  EXPECT_FALSE(ReplyComposerTestAccess::result_reset_pending(reply()));
  ChatPipelineTestAccess::settings(app->pipeline())["beep"] = false;
  feed(TR_REQUEST, "c|9|2|Trade", "42");
  EXPECT_EQ(clipboard(), "/2 42");
  EXPECT_EQ(calls_of("beep"), 4);
}

TEST_F(ReplyTest, AnOlderTranslationNeverReplacesANewerLine) {
  Json s = DEFAULTS();
  s["show_entry"] = true;
  begin(s);
  reply().set_target(msg_with_lang(7, "Bob", "hallo", "de"));
  // The job is taken but not answered yet, so this reply is still open when the next one comes.
  const TranslationJob typed = send("see you");
  // A reply typed in the game is copied while the entry's is still being translated.
  feed(TR_REQUEST, "3|Bob", "42");
  EXPECT_EQ(clipboard(), "/qmw Bob» 42");
  // The older request is answered after the newer line was copied. Copying it now would swap the
  // line under a player about to paste, so it is only shown.
  answer(typed, std::string("Bis bald"));
  EXPECT_EQ(clipboard(), "/qmw Bob» 42");
  EXPECT_EQ(ReplyComposerTestAccess::last_clip(reply()), "/qmw Bob» 42");
  EXPECT_EQ(label_of(w().result_lbl), "✗ not copied, a newer line is already in the clipboard:  Bis bald");
  EXPECT_EQ(cget(w().result_lbl, "-fg"), MUTED);
  EXPECT_EQ(tk().call({w().entry, "get"}), "see you") << "the entry keeps what was not copied";
  // The refused answer still settles its request. If it stayed in the list, the same answer given
  // again could be taken a second time.
  EXPECT_EQ(ReplyComposerTestAccess::waiting_replies(reply()), 0u);
  // The same answer again is no request's any more.
  answer(typed, std::string("Bis bald"));
  EXPECT_EQ(ReplyComposerTestAccess::last_clip(reply()), "/qmw Bob» 42");
}

TEST_F(ReplyTest, WhatTheClipboardGetsIsSafeToSendAndGoesWhereItWasMeantTo) {
  begin();
  const MsgPtr bob = msg_with_lang(7, "Bob", "hallo", "de");
  const MsgPtr mara = msg_with_lang(3, "Mara", "salut", "fr");
  reply().set_target(bob);
  tk().set_clipboard("before");

  // The target changes while the model works: the line still goes to the chat it was typed for.
  const TranslationJob typed = send("see you");
  // The chat and its command are fixed when the reply is sent. Read at the time of the answer,
  // they would turn this guild line into a whisper to Mara.
  reply().set_target(mara);
  answer(typed, std::string("Bis dann"));
  EXPECT_EQ(clipboard(), "/g Bis dann");
  EXPECT_EQ(label_of(w().result_lbl), "✓ in clipboard → Guild:  Bis dann");

  // Model text cannot start a chat command of its own or break the line.
  reply().set_target(nullptr);
  // Without a target no command stands in front, so the model's slash would be the first character
  // the game reads. The slash is dropped and the line break becomes a blank.
  answer(send("dance with me"), std::string("/dance\nmit mir"));
  EXPECT_EQ(clipboard(), "dance mit mir");

  // An empty translation is a failure, not a bare command in the clipboard.
  reply().set_target(bob);
  // An answer of blanks alone counts as empty. Taken as a success it would leave only "/g " to
  // paste and clear the entry.
  answer(send("hello"), std::string("  "));
  EXPECT_EQ(clipboard(), "dance mit mir");
  EXPECT_EQ(label_of(w().result_lbl), "⚠ " + app->pipeline().t("tr_err_format"));
  EXPECT_EQ(tk().call({w().entry, "get"}), "hello");

  // A whisper chat picked by its circle in the game names nobody: no "{name}" reaches the game.
  feed(TR_REQUEST, "c|3||", "42");
  EXPECT_EQ(clipboard(), "42");
  EXPECT_EQ(label_of(w().result_lbl), app->pipeline().t("warn_no_target") +
                                           "\n✓ ready, in game press Ctrl+V → Enter:  42");
}

TEST_F(ReplyTest, AnEchoedSentLineShowsTheOriginalWording) {
  begin();
  // Tells the program the player's name, by which the echoed line is known as the player's own.
  meta("ready:Bram");
  reply().set_target(msg_with_lang(7, "Bob", "hallo", "de"));
  answer(send("hello everybody"), std::string("Hallo zusammen!"));
  // Differs from the sent line in case, in a doubled blank and in the missing exclamation mark.
  // The comparison has to overlook all three.
  const MsgPtr echo = feed(7, "Bram", "hallo  Zusammen");
  EXPECT_TRUE(echo->own);
  EXPECT_EQ(echo->translation, OptText("hello everybody"));
  EXPECT_EQ(echo->state, MsgState::done);
  EXPECT_TRUE(queued().empty()) << "no translation is asked for the echo";
  // Another line of the player's own must not pick up the remembered wording.
  const MsgPtr other = feed(7, "Bram", "etwas anderes");
  EXPECT_NE(other->translation, OptText("hello everybody"));
}

// ---- suggestions ----

TEST_F(ReplyTest, SuggestionPanelFromWaitingToChipsAndFolded) {
  Json s = DEFAULTS();
  s["suggest"] = true;
  begin(s);
  msg_with_lang(7, "Ulf", "moin", "de");
  // Left untranslated on purpose: the suggestions need the message's language, which comes only
  // with its translation.
  const MsgPtr bob = feed(7, "Bob", "wer hilft mir?");
  ASSERT_EQ(bob->state, MsgState::pending);
  std::vector<TranslationJob> jobs = queued();
  ASSERT_EQ(jobs.size(), 1u);
  const TranslationJob in_job = jobs[0];
  reply().set_target(bob);
  const std::string wait = app->pipeline().t("sugg_wait");
  EXPECT_EQ(texts(w().sugg_frame), std::vector<std::string>{wait}) << "the message is translated first";
  EXPECT_TRUE(queued().empty());

  // This answer names the language, and with it the job for suggestions goes out without a further
  // click.
  answer(in_job, TranslateInResult{"who helps me?", "de"});
  jobs = queued();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].kind, JobKind::suggest);
  EXPECT_EQ(jobs[0].ident, bob->id);
  EXPECT_EQ(std::get<OptText>(jobs[0].extra), OptText("de"));
  EXPECT_TRUE(jobs[0].context.has_value()) << "Ulf's line before it";
  EXPECT_EQ(texts(w().sugg_frame), std::vector<std::string>{wait});

  // Each pair is the reply in the chat's language and the player's wording of it. The chip shows
  // the wording, or the reply itself where the wording is empty, as for "Gleich".
  answer(jobs[0], std::vector<Suggestion>{{"Ich helfe!", "I'll help!"}, {"Gleich", ""}});
  const std::vector<std::string> tone_row = {"  ⟳ others", "  ·", "  game tip", "  ·", "  push back", "  ·", "  funnier"};
  std::vector<std::string> panel = {"›  I'll help!", "›  Gleich"};
  panel.insert(panel.end(), tone_row.begin(), tone_row.end());
  EXPECT_EQ(texts(w().sugg_frame), panel);
  std::vector<std::string> chips = children(w().sugg_frame);
  EXPECT_EQ(cget(chips[0], "-bg"), CHIP);
  hover(chips[0], true);
  EXPECT_EQ(app->view().hover_hint(), "Copy: Ich helfe!");
  EXPECT_EQ(cget(chips[0], "-bg"), LINE);
  hover(chips[0], false);
  EXPECT_EQ(app->view().hover_hint(), "");
  EXPECT_EQ(cget(chips[0], "-bg"), CHIP);
  // Chips drawn anew under the pointer take their hint with them; another widget's stays.
  hover(chips[1], true);
  // Drawing anew destroys the chip under the pointer, which then gets no leave event. The composer
  // has to clear the hint itself, but only one that belongs to its chips.
  reply().render_suggestions();
  EXPECT_EQ(app->view().hover_hint(), "");
  const std::string& lock = widgets_of(app->window()).btn_lock;
  hover(lock, true);
  const std::string lock_hint = app->view().hover_hint();
  ASSERT_FALSE(lock_hint.empty());
  reply().render_suggestions();
  EXPECT_EQ(app->view().hover_hint(), lock_hint);
  hover(lock, false);
  // The chips read before were destroyed by the redraws, so their names are no longer good.
  chips = children(w().sugg_frame);

  // Funnier ones: the shown replies are to be avoided; a second request waits for the first.
  std::vector<std::string> regen = children(chips[2]);
  press(regen.back());
  jobs = queued();
  ASSERT_EQ(jobs.size(), 1u);
  const auto& extra = std::get<SuggestExtra>(jobs[0].extra);
  EXPECT_EQ(extra.lang, OptText("de"));
  // The texts to avoid are the replies in the chat's language, not the wording shown on the chips.
  EXPECT_EQ(extra.avoid, (OptList{{"Ich helfe!", "Gleich"}}));
  EXPECT_EQ(extra.tone, OptText("funny"));
  EXPECT_EQ(texts(w().sugg_frame), std::vector<std::string>{wait});
  // The first request is still unanswered, so this call must not queue another.
  ReplyComposerTestAccess::regen_suggestions(reply());
  EXPECT_TRUE(queued().empty());
  answer(jobs[0], std::vector<Suggestion>{{"Klar, mit Kuchen", "Sure, with cake"}, {"Nö", ""}});

  // A chip without the player's wording: copied, nothing remembered, the panel folds 10 ms later.
  chips = children(w().sugg_frame);
  press(chips[1]);
  EXPECT_EQ(clipboard(), "/g Nö");
  EXPECT_EQ(label_of(w().result_lbl), "✓ in clipboard → Guild:  Nö");
  // The sent-line memory exists to show the player's own wording at the echo. This chip has none,
  // so there is nothing to remember.
  EXPECT_EQ(ReplyComposerTestAccess::sent_lines(reply()).size(), 0u);
  EXPECT_FALSE(texts(w().sugg_frame).empty());
  // Twice the delay of 10 ms. Before that the chips still stand, as the line above checks.
  advance(0.02);
  EXPECT_TRUE(children(w().sugg_frame).empty());
  reply().render_suggestions();
  EXPECT_TRUE(children(w().sugg_frame).empty()) << "stays folded while the target stays";

  // Chosen again: the stored chips at once, no request; a chip with wording is remembered.
  reply().set_target(nullptr);
  reply().set_target(bob);
  EXPECT_TRUE(queued().empty());
  chips = children(w().sugg_frame);
  // Two chips and the tone row; the check keeps the index below within the list.
  ASSERT_GE(chips.size(), 3u);
  EXPECT_EQ(cget(chips[0], "-text"), "›  Sure, with cake");
  press(chips[0]);
  EXPECT_EQ(clipboard(), "/g Klar, mit Kuchen");
  EXPECT_EQ(ReplyComposerTestAccess::sent_lines(reply()).size(), 1u);

  // Another reply language drops them and asks again in it; a failure shows with the tone row.
  ReplyComposerTestAccess::set_reply_lang(reply(), "fr");
  jobs = queued();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(std::get<OptText>(jobs[0].extra), OptText("fr"));
  EXPECT_EQ(bob->suggestions, std::nullopt);
  reply().set_target(nullptr);
  reply().set_target(bob);  // unfolds
  answer(jobs[0], std::string("limit reached"), false);
  panel = {"⚠ couldn't get options: limit reached"};
  panel.insert(panel.end(), tone_row.begin(), tone_row.end());
  EXPECT_EQ(texts(w().sugg_frame), panel);
  EXPECT_EQ(cget(children(w().sugg_frame)[0], "-fg"), BAD);
}

TEST_F(ReplyTest, NoSuggestionsWhenOffOrWithoutATranslator) {
  begin();
  const MsgPtr bob = msg_with_lang(7, "Bob", "hallo", "de");
  reply().set_target(bob);
  ReplyComposerTestAccess::regen_suggestions(reply(), "hint");
  EXPECT_TRUE(queued().empty());
  EXPECT_TRUE(children(w().sugg_frame).empty());
  // The second case: the setting is on, but the translator is not. The target is dropped and
  // picked again, because picking it is what would start a request.
  ChatPipelineTestAccess::settings(app->pipeline())["suggest"] = true;
  translator->on = false;
  reply().set_target(nullptr);
  reply().set_target(bob);
  ReplyComposerTestAccess::regen_suggestions(reply());
  EXPECT_TRUE(queued().empty());
  EXPECT_TRUE(children(w().sugg_frame).empty());
  // The message must not be left waiting for suggestions that nobody asked for.
  EXPECT_EQ(bob->sugg_state, SuggState::none);
}

// ---- focus ----

TEST_F(ReplyTest, AClickIntoTheEntryTakesTheFocusAndALostFocusGivesTheStyleBack) {
  Json s = DEFAULTS();
  s["show_entry"] = true;
  begin(s);
  // The window cannot hold the focus while it is non-activating, so the click first turns that
  // style off and then asks for the focus.
  press(w().entry);
  EXPECT_EQ(noactivate, std::vector<bool>{false});
  EXPECT_EQ(calls_of(toplevel_call("take_input_focus")), 1);
  // The fake platform moved no X focus: with the pointer outside, the program holds none.
  ASSERT_EQ(std::system("xdotool mousemove 1900 1060"), 0);
  tk().update();
  ASSERT_EQ(tk().call({"focus"}), "");
  // Called directly, so the test does not depend on when the application would run the check
  // itself.
  reply()._refocus_check();
  EXPECT_EQ(noactivate, (std::vector<bool>{false, true})) << "the program lost the focus: the style comes back";
  ChatPipelineTestAccess::settings(app->pipeline())["no_focus"] = false;
  // Forgets the calls made so far, so that the expectation below sees only those of the reply.
  noactivate.clear();
  reply().set_target(msg_with_lang(7, "Bob", "hallo", "de"));
  type("42");
  ReplyComposerTestAccess::do_reply(reply());
  EXPECT_EQ(noactivate, std::vector<bool>{false}) << "no_focus off: the style stays off";
  EXPECT_EQ(calls_of("return_input_focus"), 0) << "and the focus stays with the program";
}

// ---- redraws ----

TEST_F(ReplyTest, OneChatViewRedrawPerPollOrEvent) {
  begin();
  feed(7, "Bob", "hallo");
  // Counting starts after the first line, so the draws of the start do not count.
  int* renders = count_renders();
  // All three lines are waiting before the one poll, so each changes both the list and the target,
  // and still a single redraw may follow.
  for (int i = 0; i < 3; ++i)
    ChatPipelineTestAccess::incoming(app->pipeline())
        .put(frame(3, "Whisperer" + std::to_string(i), "hallo " + std::to_string(i)));
  app->_poll_once();
  EXPECT_EQ(ReplyComposerTestAccess::target_ptr(reply()), app->pipeline().msgs().back())
      << "each whisper took the target in turn";
  tk().update();
  EXPECT_EQ(*renders, 1);

  // Outside a poll: a click picks a target, drawn once when the event is handled.
  *renders = 0;
  const MsgPtr bob = app->pipeline().msgs().front();
  // Two changes in a row, the target and then the mode. Each only marks the view as out of date,
  // so the count is still 0 until the update.
  reply().click_message(bob);
  ReplyComposerTestAccess::set_reply_mode(reply(), ReplyMode::whisper);
  EXPECT_EQ(*renders, 0);
  tk().update();
  EXPECT_EQ(*renders, 1);
  // The one redraw has to show the final state: the text marked as selected must not be empty.
  EXPECT_NE(tk().call({widgets_of(app->view()).text, "tag", "ranges", "selected"}), "");

  // A game request that retargets inside a poll with new lines: once.
  *renders = 0;
  ChatPipelineTestAccess::incoming(app->pipeline()).put(frame(3, "Kira", "bist du da?"));
  // Kira's whisper in the same poll takes the target first, and the request then moves it to
  // Whisperer1's older line. Both changes share one redraw, and the request has the last word.
  ChatPipelineTestAccess::incoming(app->pipeline()).put(frame(TR_REQUEST, "3|Whisperer1", "42"));
  app->_poll_once();
  tk().update();
  EXPECT_EQ(*renders, 1);
  EXPECT_EQ(ReplyComposerTestAccess::target_ptr(reply())->sender, "Whisperer1");
}

}  // namespace
}  // namespace qm
