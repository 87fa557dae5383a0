// test-labels: gui threads
// Replies end to end on the running application: chat lines and replies translated by a model
// server speaking the Ollama API on 127.0.0.1 through the program's own back-end and worker, real
// pointer clicks and key presses (xdotool) on the X11 platform, and the clipboard read back by
// another X client. The program's timers run on the fake clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/x11/x11_platform.h"
#include "support/app_harness.h"
#include "support/chat_pipeline_access.h"
#include "support/chat_view_access.h"
#include "support/ollama_server.h"
#include "support/reply_composer_access.h"
#include "translation/factory.h"
// Last: it brings Xlib's macros.
#include "support/clipboard_paste.h"

namespace qm {
namespace {

using test::AppHarness;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Chat lines come back in English, suggestions as three options, replies in German.
std::string model_answer(const Json& body, std::size_t) {
  return test::reply_model_answer(body, [](const std::string& user) -> std::string {
    if (contains(user, "thanks a lot")) return "Vielen Dank!";
    if (contains(user, "see you soon")) return "Bis bald!";
    return "Wie bitte?";
  });
}

class ReplyEndToEnd : public ::testing::Test, public AppHarness {
 protected:
  Tk& tk() { return app->root(); }
  const auto& w() { return widgets_of(app->reply()); }
  std::string label() { return tk().call({w().result_lbl, "cget", "-text"}); }
  std::optional<std::string> clipboard() { return test::paste(tk(), dir); }
  MsgPtr feed(int code, const std::string& sender, const std::string& text) {
    ChatPipelineTestAccess::incoming(app->pipeline()).put(frame(code, sender, text));
    app->_poll_once();
    return app->pipeline().msgs().empty() ? nullptr : app->pipeline().msgs().back();
  }
  void xdo(const std::string& args) {
    tk().call({"update"});
    ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args;
  }
  // The poll and Tk's events turn until pred holds (the worker answers in real time).
  bool settle(const std::function<bool()>& pred) {
    return poll_until([&] {
      tk().update();
      return pred();
    });
  }
  void click_at(long long x, long long y) { xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"); }
  // A left click in the middle of a widget.
  void click(const std::string& widget) {
    tk().call({"update"});
    click_at(tk().call_int({"winfo", "rootx", widget}) + tk().call_int({"winfo", "width", widget}) / 2,
             tk().call_int({"winfo", "rooty", widget}) + tk().call_int({"winfo", "height", widget}) / 2);
  }
  // The application with the X11 platform and the real back-end asking the model server, the
  // reply entry shown and suggestions on; extra: further settings.
  void open_with_model(const test::OllamaServer& ollama, const Json& extra = Json::object()) {
    Json s = DEFAULTS();
    ollama.use_in(s);
    s["show_entry"] = true;
    s["suggest"] = true;
    s["onboarded"] = true;
    s["geometry"] = "420x620+40+40";
    for (const auto& [key, value] : extra.items()) s[key] = value;
    write_settings(s);
    AppOptions o = options(false);
    o.platform = make_x11_platform();
    o.translator_factory = [](const Settings& copy) { return make_translator(copy); };
    start(std::move(o));
    tk().call({"wm", "geometry", ".", "420x620+40+40"});
    tk().update();
    xdo("mousemove 1900 1060");
  }
  // A left click on the first characters of message m's text in the chat view.
  void click_message(const MsgPtr& m) {
    const std::string& text = widgets_of(app->view()).text;
    app->view().render();
    tk().call({"update"});
    const std::vector<std::string> r = tk().call_list({text, "tag", "ranges", "m" + std::to_string(m->id)});
    ASSERT_FALSE(r.empty());
    tk().call({text, "see", r[0]});
    tk().call({"update"});
    const std::vector<std::string> bb = tk().call_list({text, "bbox", r[0] + "+8c"});
    ASSERT_EQ(bb.size(), 4u);
    click_at(tk().call_int({"winfo", "rootx", text}) + std::stoll(bb[0]) + std::stoll(bb[2]) / 2,
             tk().call_int({"winfo", "rooty", text}) + std::stoll(bb[1]) + std::stoll(bb[3]) / 2);
  }
};

TEST_F(ReplyEndToEnd, GameRequestEntryReplyChipAndCopyAgainThroughTheClipboard) {
  test::OllamaServer ollama(model_answer);
  open_with_model(ollama);

  // A whisper arrives, is translated, becomes the target and gets its reply options.
  meta("ready:Bram");
  const MsgPtr kira = feed(3, "Kira-Realm", "Hallo, kannst du mir bei der Quest helfen?");
  ASSERT_EQ(ReplyComposerTestAccess::target_ptr(app->reply()), kira);
  ASSERT_TRUE(settle([&] { return kira->state == MsgState::done && kira->sugg_state == SuggState::done; }))
      << state_name(kira->state) << " " << kira->error;
  EXPECT_EQ(kira->lang, OptText("de"));

  // "/tr thanks a lot" typed in the game: the addon's whisper command and the translation.
  feed(TR_REQUEST, "3|Kira", "thanks a lot");
  EXPECT_EQ(label(), app->pipeline().t("game_req"));
  ASSERT_TRUE(settle([&] { return !ReplyComposerTestAccess::last_clip(app->reply()).empty(); }));
  EXPECT_EQ(clipboard(), "/qmw Kira» Vielen Dank!");
  EXPECT_EQ(label(), "✓ ready → whisper Kira, in game press Ctrl+V → Enter:  Vielen Dank!");
  const std::string game_body = ollama.bodies().back();
  EXPECT_TRUE(contains(game_body, "German")) << "into the partner's language";
  EXPECT_TRUE(contains(game_body, "kannst du mir")) << "with her line as sample and context";
  advance(9.9);
  EXPECT_EQ(label(), "✓ ready → whisper Kira, in game press Ctrl+V → Enter:  Vielen Dank!");
  advance(0.2);
  EXPECT_EQ(label(), app->pipeline().t("hint"));

  // Another player's whisper takes the target over; a click on Kira's line picks her again, and
  // a reply typed into the entry goes out with Enter.
  const MsgPtr mara = feed(3, "Mara", "Bist du noch online?");
  EXPECT_EQ(ReplyComposerTestAccess::target_ptr(app->reply()), mara);
  ASSERT_TRUE(settle([&] { return mara->state == MsgState::done && mara->sugg_state == SuggState::done; }));
  click_message(kira);
  ASSERT_TRUE(settle([&] { return ReplyComposerTestAccess::target_ptr(app->reply()) == kira; }));
  EXPECT_TRUE(ReplyComposerTestAccess::target_manual(app->reply()));
  click(w().entry);
  xdo("type --delay 20 'see you soon'");
  ASSERT_TRUE(settle([&] { return tk().call({w().entry, "get"}) == "see you soon"; }))
      << "the entry holds '" << tk().call({w().entry, "get"}) << "'";
  xdo("key Return");
  ASSERT_TRUE(settle([&] { return ReplyComposerTestAccess::last_clip(app->reply()) == "/w Kira-Realm Bis bald!"; }))
      << ReplyComposerTestAccess::last_clip(app->reply());
  EXPECT_EQ(clipboard(), "/w Kira-Realm Bis bald!");
  EXPECT_EQ(label(), "✓ in clipboard → whisper Kira-Realm:  Bis bald!");
  EXPECT_EQ(tk().call({w().entry, "get"}), "");

  // Mara's stored options come at once when her line is clicked; a click on one copies its reply.
  click_message(mara);
  ASSERT_TRUE(settle([&] { return ReplyComposerTestAccess::target_ptr(app->reply()) == mara; }));
  tk().update();
  std::vector<std::string> chips = tk().call_list({"winfo", "children", w().sugg_frame});
  ASSERT_EQ(chips.size(), 4u) << "three chips and the tone row";
  EXPECT_EQ(tk().call({chips[1], "cget", "-text"}), "›  In a moment, 5 minutes");
  click(chips[1]);
  ASSERT_TRUE(settle([&] { return ReplyComposerTestAccess::last_clip(app->reply()) == "/w Mara Gleich, 5 Minuten"; }))
      << ReplyComposerTestAccess::last_clip(app->reply());
  EXPECT_EQ(clipboard(), "/w Mara Gleich, 5 Minuten");
  advance(0.02);
  EXPECT_TRUE(tk().call_list({"winfo", "children", w().sugg_frame}).empty()) << "folded after the copy";

  // Copy again, after another program took the clipboard.
  tk().set_clipboard("from elsewhere");
  click(w().again_btn);
  ASSERT_TRUE(settle([&] { return contains(label(), "copied again"); }));
  EXPECT_EQ(clipboard(), "/w Mara Gleich, 5 Minuten");
  EXPECT_EQ(label(), "✓ copied again:  /w Mara Gleich, 5 Minuten");

  // The echo of the sent whisper shows the player's wording, not a translation.
  const MsgPtr echo = feed(4, "Kira-Realm", "Bis bald!");
  EXPECT_EQ(echo->translation, OptText("see you soon"));
  EXPECT_EQ(echo->state, MsgState::done);
  EXPECT_EQ(log_entries(), 0) << error_log();
}

// Names, channel names and texts from strangers hold line breaks; pasted into the game's chat
// input, a second line would be sent as a command of its own. Every road gives one line.
TEST_F(ReplyEndToEnd, LineBreaksInNamesAndTextsNeverReachTheClipboard) {
  test::OllamaServer ollama(model_answer);
  open_with_model(ollama, {{"my_lang", "en"}});

  const MsgPtr evil = feed(3, "Evil\n/script Boom()", "Hallo, kannst du mir bei der Quest helfen?");
  ASSERT_EQ(ReplyComposerTestAccess::target_ptr(app->reply()), evil);
  ASSERT_TRUE(settle([&] { return evil->state == MsgState::done && evil->sugg_state == SuggState::done; }))
      << state_name(evil->state) << " " << evil->error;
  const MsgPtr two_lines = feed(7, "Ulf", "zwei\r\n/run Zeilen()");
  // Chosen from the message menu as it is built for m.
  auto menu_item = [&](const MsgPtr& m, const std::string& label) {
    ChatViewTestAccess::message_menu(app->view(), {"100", "100"}, m->id);
    const std::string menu = ChatViewTestAccess::message_menu_path(app->view());
    const long long end = std::stoll(tk().call({menu, "index", "end"}));
    bool found = false;
    for (long long i = 0; i <= end && !found; ++i)
      if (tk().call({menu, "type", i}) == "command" && tk().call({menu, "entrycget", i, "-label"}) == label) {
        tk().call({menu, "invoke", i});
        found = true;
      }
    tk().call({"tk::MenuUnpost", menu});
    EXPECT_TRUE(found) << label;
  };

  const struct {
    const char* road;
    std::function<void()> act;
    std::string clipboard;
    std::string label;  // the result line afterwards; empty: not written by the road
  } cases[] = {
      {"suggestion chip",
       [&] {
         tk().update();
         click(tk().call_list({"winfo", "children", w().sugg_frame}).at(0));
       },
       "/w Evil /script Boom() Klar, wo bist du?", "✓ in clipboard → whisper Evil /script Boom():  Klar, wo bist du?"},
      {"entry",
       [&] {
         tk().call({w().entry, "insert", "end", "see you soon"});
         ReplyComposerTestAccess::do_reply(app->reply());
       },
       "/w Evil /script Boom() Bis bald!", "✓ in clipboard → whisper Evil /script Boom():  Bis bald!"},
      {"entry, copied as typed",
       [&] {
         tk().call({w().entry, "insert", "end", "12\n/4 5"});
         ReplyComposerTestAccess::do_reply(app->reply());
       },
       "/w Evil /script Boom() 12 /4 5", "✓ in clipboard → whisper Evil /script Boom():  12 /4 5"},
      {"game whisper", [&] { feed(TR_REQUEST, "3|Evil2\n/run Boom2()", "thanks a lot"); },
       "/qmw Evil2 /run Boom2()» Vielen Dank!",
       "✓ ready → whisper Evil2 /run Boom2(), in game press Ctrl+V → Enter:  Vielen Dank!"},
      {"game whisper to the target", [&] { feed(TR_REQUEST, "3|Evil\n/script Boom()", "thanks a lot"); },
       "/qmw Evil /script Boom()» Vielen Dank!",
       "✓ ready → whisper Evil /script Boom(), in game press Ctrl+V → Enter:  Vielen Dank!"},
      {"game channel", [&] { feed(TR_REQUEST, "c|9|2|Tr\nade", "ok\n/run X()"); }, "/2 ok /run X()",
       "✓ ready → 2. Tr ade, in game press Ctrl+V → Enter:  ok /run X()"},
      {"message menu, copy text", [&] { menu_item(two_lines, "Copy text"); }, "zwei /run Zeilen()", ""},
      {"message menu, copy translation",
       [&] {
         evil->translation = "Hi,\ncan you help?";
         menu_item(evil, "Copy translation");
       },
       "Hi, can you help?", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.road);
    const std::optional<std::string> before = clipboard();
    c.act();
    std::optional<std::string> now;
    ASSERT_TRUE(settle([&] { return (now = clipboard()) != before; })) << "nothing was copied";
    EXPECT_EQ(now, c.clipboard);
    EXPECT_EQ(now->find_first_of("\r\n"), std::string::npos) << "a line break in " << *now;
    if (!c.label.empty()) {
      EXPECT_EQ(label(), c.label);
    }
  }
  EXPECT_EQ(log_entries(), 0) << error_log();
}

// The demo back-end answers a party leader's line with three options, shown in the player's
// Russian.
TEST_F(ReplyEndToEnd, DemoBackEndGivesAPartyTargetItsModeRowAndThreeChips) {
  factory = [this](const Settings& copy) { return make_translator(copy, clock); };
  Json s = DEFAULTS();
  s["suggest"] = true;
  s["my_lang"] = "ru";
  s["onboarded"] = true;
  s["geometry"] = "420x660+40+40";
  write_settings(s);
  start(true);
  tk().call({"wm", "geometry", ".", "420x660+40+40"});
  xdo("mousemove 1900 1060");
  advance(6.0);
  MsgPtr ingvar;
  for (const MsgPtr& m : app->pipeline().msgs())
    if (m->sender == "Ingvar") ingvar = m;
  ASSERT_TRUE(ingvar);
  ASSERT_TRUE(settle([&] { return ingvar->state == MsgState::done; }));
  click_message(ingvar);
  ASSERT_TRUE(settle([&] {
    return ReplyComposerTestAccess::target_ptr(app->reply()) == ingvar && ingvar->sugg_state == SuggState::done;
  }));
  tk().update();

  const std::string party = app->pipeline().chan_label(*ingvar);
  EXPECT_EQ(tk().call({w().target_lbl, "cget", "-text"}), "Reply → Ingvar · " + party + " · English");
  std::vector<std::string> row;
  for (const std::string& c : tk().call_list({"winfo", "children", w().mode_row})) row.push_back(tk().call({c, "cget", "-text"}));
  EXPECT_EQ(row, (std::vector<std::string>{"Send to:", "● " + party, "○ whisper Ingvar"}));
  std::vector<std::string> chips;
  for (const std::string& c : tk().call_list({"winfo", "children", w().sugg_frame}))
    if (tk().call({"winfo", "class", c}) == "Label") chips.push_back(tk().call({c, "cget", "-text"}));
  EXPECT_EQ(chips, (std::vector<std::string>{"›  Конечно, где ты?", "›  Дай мне 5 минут.", "›  Извини, сейчас занят."}));
}

}  // namespace
}  // namespace qm
