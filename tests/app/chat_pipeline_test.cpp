// test-labels: threads
// The chat pipeline without a window: start-up state, the poll and its result intake, message
// intake and the chat log, control lines, the hold rules as the pipeline applies them, and
// destroying it while the worker is busy.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>

#include "settings/secret.h"
#include "settings/tables.h"
#include "support/chat_pipeline_access.h"
#include "support/pipeline_harness.h"
#include "support/waits.h"

namespace qm {
namespace {

using test::read_file;

class PipelineTest : public ::testing::Test, public test::PipelineHarness {
 protected:
  // Accepts one frame through the poll, as the capture thread would deliver it.
  void feed(int code, const std::string& sender, const std::string& text) {
    ChatPipelineTestAccess::incoming(*pipe).put(frame(code, sender, text));
    changes = pipe->poll_once();
  }
  std::vector<TranslationJob> queued() { return ChatPipelineTestAccess::jobs(*pipe).drain(); }
  MsgPtr last() { return pipe->msgs().back(); }
  // Without the worker and status threads, so that the tests see the jobs queued.
  ChatPipeline& start_quiet(bool demo = false) { return start(demo, false); }
};

TEST_F(PipelineTest, DemoChoosesTheDemoBackEndInMemoryOnly) {
  start_quiet(true);
  ASSERT_EQ(factory_calls.size(), 1u);
  EXPECT_EQ(factory_calls[0]["translator"], "demo");
  EXPECT_EQ(pipe->settings().at("translator"), "demo");
  ChatPipelineTestAccess::save_settings(*pipe);
  EXPECT_EQ(saved_settings()["translator"], "none") << "the demo choice is never saved";
  EXPECT_FALSE(ChatPipelineTestAccess::capture(*pipe)) << "no capture thread in demo mode";
}

TEST_F(PipelineTest, DemoKeepsAnotherBackEnd) {
  Json s = DEFAULTS();
  s["translator"] = "ollama";
  write_settings(s);
  start_quiet(true);
  EXPECT_EQ(factory_calls[0]["translator"], "ollama");
  ChatPipelineTestAccess::save_settings(*pipe);
  EXPECT_EQ(saved_settings()["translator"], "ollama");
}

TEST_F(PipelineTest, DemoKeepsItsBackEndThroughAMergedUpdateAndNeverSavesIt) {
  start_quiet(true);
  EXPECT_EQ(pipe->stored_translator(), "none") << "what the file holds";
  pipe->apply_settings_update({{"translator", "none"}, {"font_size", 14}});
  EXPECT_EQ(pipe->settings().at("translator"), "demo") << "an unset back-end stays the demo one";
  EXPECT_EQ(saved_settings()["translator"], "none");
  EXPECT_EQ(saved_settings()["font_size"], 14);

  pipe->apply_settings_update({{"font_size", 12}});
  EXPECT_EQ(saved_settings()["translator"], "none") << "an update without the back-end leaves it alone";

  pipe->apply_settings_update({{"translator", "cloud"}});
  EXPECT_EQ(pipe->stored_translator(), "cloud");
  EXPECT_EQ(saved_settings()["translator"], "cloud");
  pipe->apply_settings_update({{"translator", "none"}});
  EXPECT_EQ(pipe->settings().at("translator"), "demo") << "as at start, also after another back-end";
  EXPECT_EQ(saved_settings()["translator"], "none");
}

TEST_F(PipelineTest, APreviewedLookNeverReachesTheFile) {
  start_quiet();
  const Json look = pipe->settings().at("look"), sel = pipe->settings().at("sel");
  const Json shown = {{"panel", {{"color", "#336699"}, {"op", 40}}}, {"feed", {{"color", "#112233"}, {"op", 10}}}};
  const Json shown_sel = {{"color", "#445566"}, {"op", 0}};
  pipe->preview_look(shown, shown_sel);
  pipe->preview_look(shown, shown_sel);  // a second window previews too: the saved look stays the first
  pipe->store_geometry("400x500+10+20");  // a save of something else while the preview shows
  EXPECT_EQ(saved_settings()["look"], look);
  EXPECT_EQ(saved_settings()["sel"], sel);
  EXPECT_EQ(saved_settings()["geometry"], "400x500+10+20");
  EXPECT_EQ(pipe->settings().at("look"), shown) << "the record keeps showing the preview";

  EXPECT_TRUE(pipe->restore_saved_look());
  EXPECT_EQ(pipe->settings().at("look"), look);
  EXPECT_EQ(pipe->settings().at("sel"), sel);
  EXPECT_FALSE(pipe->restore_saved_look()) << "nothing more to take back";

  pipe->preview_look(shown, sel);
  pipe->apply_settings_update({{"monitor", 2}});
  EXPECT_EQ(saved_settings()["look"], look) << "an update without the look leaves the preview shown";
  pipe->apply_settings_update({{"look", shown}, {"sel", sel}});
  EXPECT_EQ(saved_settings()["look"], shown) << "an update with the look saves it";
  EXPECT_FALSE(ChatPipelineTestAccess::look_previewed(*pipe));
}

TEST_F(PipelineTest, APreviewChangesOnlyTheLooksInMemory) {
  start_quiet();
  pipe->store_geometry("480x400+1+2");
  const Settings before = pipe->settings();
  Json look = {{"panel", {{"color", "#112233"}, {"op", 80}}}, {"feed", {{"color", "#445566"}, {"op", 0}}}};
  const Json sel = {{"color", "#778899"}, {"op", 40}};
  pipe->preview_look(look, sel);
  look["panel"]["op"] = 1;  // the settings hold a copy
  EXPECT_EQ(pipe->settings().at("look").at("panel"), (Json{{"color", "#112233"}, {"op", 80}}));
  EXPECT_EQ(pipe->settings().at("sel"), sel);
  Settings rest = pipe->settings(), rest_before = before;
  for (Settings* x : {&rest, &rest_before}) {
    x->erase("look");
    x->erase("sel");
  }
  EXPECT_EQ(rest, rest_before);
}

TEST_F(PipelineTest, OwnLanguageFollowsMyLangElseUiLang) {
  Json s = DEFAULTS();
  s["ui_lang"] = "ru";
  write_settings(s);
  start_quiet();
  const std::pair<Json, const char*> cases[] = {{nullptr, "ru"}, {"", "ru"}, {"de", "de"}, {42, "ru"}};
  for (const auto& [my_lang, my] : cases) {
    ChatPipelineTestAccess::settings(*pipe)["my_lang"] = my_lang;
    EXPECT_EQ(pipe->my(), my) << my_lang.dump();
  }
  ChatPipelineTestAccess::settings(*pipe).erase("my_lang");
  EXPECT_EQ(pipe->my(), "ru");
}

TEST_F(PipelineTest, BackEndGetsTheKeysInClearTextAndTheSettingsNever) {
  Json s = DEFAULTS();
  s["claude_key_enc"] = protect(*platform, "sk-claude");
  s["openai_key_enc"] = "dpapi:broken";
  write_settings(s);
  start_quiet();
  const Settings& copy = factory_calls.at(0);
  EXPECT_EQ(copy["claude_key"], "sk-claude");
  EXPECT_EQ(copy["openai_key"], "") << "a value that cannot be unprotected gives an empty key";
  EXPECT_EQ(copy["cloud_code"], "");
  EXPECT_EQ(copy["app_version"], VERSION);
  EXPECT_FALSE(pipe->settings().contains("claude_key"));
  ChatPipelineTestAccess::save_settings(*pipe);
  EXPECT_EQ(read_file(data() / "settings.json").find("sk-claude"), std::string::npos);
}

TEST_F(PipelineTest, TenFramesInOnePollAreAllCountedAndTheFailingOneIsLogged) {
  start_quiet();
  int calls = 0;
  translator->on_enabled = [&] {
    if (++calls == 3) throw std::runtime_error("back-end flag broken");
    return true;
  };
  for (int i = 0; i < 10; ++i)
    ChatPipelineTestAccess::incoming(*pipe).put(frame(7, "Dwalin", "guild line " + std::to_string(i)));
  pipe->poll_once();
  EXPECT_EQ(pipe->received(), 10);
  EXPECT_EQ(pipe->msgs().size(), 10u) << "the failed intake's record was already appended";
  EXPECT_EQ(log_entries(), 1);
  EXPECT_NE(error_log().find("back-end flag broken"), std::string::npos);
  EXPECT_EQ(queued().size(), 9u);
}

TEST_F(PipelineTest, InResultsStoreTranslationLanguageAndCount) {
  start_quiet();
  feed(7, "Dwalin", "hola amigos");
  MsgPtr m = last();
  m->lang = "es";
  ChatPipelineTestAccess::results(*pipe).put({JobKind::in, m->id, TranslateInResult{std::nullopt, std::nullopt}, true});
  pipe->poll_once();
  EXPECT_EQ(m->state, MsgState::skip);
  EXPECT_EQ(m->lang, "es") << "no language in the result: the guess stays";
  EXPECT_FALSE(pipe->settings().contains("n_tr"));

  ChatPipelineTestAccess::results(*pipe).put({JobKind::in, m->id, TranslateInResult{"hello friends", "pt"}, true});
  pipe->poll_once();
  EXPECT_EQ(m->state, MsgState::done);
  EXPECT_EQ(m->translation, "hello friends");
  EXPECT_EQ(m->lang, "pt");
  EXPECT_EQ(pipe->settings().at("n_tr"), 1);

  ChatPipelineTestAccess::results(*pipe).put({JobKind::in, m->id, std::string("Ollama is down"), false});
  pipe->poll_once();
  EXPECT_EQ(m->state, MsgState::error);
  EXPECT_EQ(m->error, "Ollama is down");
}

TEST_F(PipelineTest, EveryTwentyFifthTranslationAndTheHundredthSave) {
  start_quiet();
  feed(7, "Dwalin", "hola");
  const long long id = last()->id;
  std::vector<long long> saved_at;
  for (int i = 1; i <= 101; ++i) {
    ChatPipelineTestAccess::results(*pipe).put({JobKind::in, id, TranslateInResult{"hi", std::nullopt}, true});
    pipe->poll_once();
    const Json file = saved_settings();
    if (file.contains("n_tr") && (saved_at.empty() || saved_at.back() != file["n_tr"].get<long long>()))
      saved_at.push_back(file["n_tr"].get<long long>());
  }
  EXPECT_EQ(saved_at, (std::vector<long long>{25, 50, 75, 100}));
  EXPECT_EQ(pipe->settings().at("n_tr"), 101);
}

TEST_F(PipelineTest, HandEditedValuesOfTheWrongTypeReadAsDefaults) {
  start_quiet();
  ChatPipelineTestAccess::settings(*pipe)["pub_cap"] = "many";
  ChatPipelineTestAccess::settings(*pipe)["ctx_chan"] = Json::object();
  ChatPipelineTestAccess::settings(*pipe)["ctx_dm"] = "x";
  ChatPipelineTestAccess::settings(*pipe)["skip_mine"] = "yes";
  ChatPipelineTestAccess::settings(*pipe)["tr_off"] = 3;
  ChatPipelineTestAccess::settings(*pipe)["known_channels"] = Json::array({"Trade"});
  ChatPipelineTestAccess::settings(*pipe)["game_colors"] = 7;
  ChatPipelineTestAccess::settings(*pipe)["n_tr"] = "lots";
  ChatPipelineTestAccess::settings(*pipe)["always_guild"] = nullptr;
  feed(3, "Kira", "hallo");
  feed(3, "Kira", "wie gehts");
  feed(9, "Thrallson", "[2|Trade: City] WTS");
  feed(7, "Dwalin", "guild");
  EXPECT_EQ(log_entries(), 0) << error_log();
  ASSERT_EQ(pipe->msgs().size(), 4u);
  for (const MsgPtr& m : pipe->msgs()) EXPECT_EQ(m->state, MsgState::pending) << m->text;
  EXPECT_EQ(pipe->settings().at("known_channels"), (Json{{"Trade", 2}}));
  const auto jobs = queued();
  ASSERT_EQ(jobs.size(), 4u);
  EXPECT_EQ(jobs[1].context, (ChatContext{"Kira: hallo"})) << "ctx_dm reads as 15, an incoming whisper gets up to 5";
  EXPECT_EQ(pipe->type_color(9, 2), "#ffc0c0");
  ChatPipelineTestAccess::results(*pipe).put(
      {JobKind::in, pipe->msgs()[0]->id, TranslateInResult{"hello", std::nullopt}, true});
  pipe->poll_once();
  EXPECT_EQ(pipe->settings().at("n_tr"), 1);
}

TEST_F(PipelineTest, ChannelLinesLearnNewNamesAndSave) {
  start_quiet();
  feed(9, "Thrallson", "[2|Торговля: Стальгорн] WTS [Linen Cloth] x20, 1g");
  MsgPtr m = last();
  EXPECT_EQ(m->chan_index, 2);
  EXPECT_EQ(m->chan_name, "Торговля");
  EXPECT_EQ(m->text, "WTS [Linen Cloth] x20, 1g");
  EXPECT_EQ(saved_settings()["known_channels"], (Json{{"Торговля", 2}}));

  feed(9, "A", "[5|Торговля] again");  // a known name keeps its index
  feed(9, "A", "[Local: Zone]   old form");
  EXPECT_EQ(saved_settings()["known_channels"], (Json{{"Торговля", 2}, {"Local", 0}}));
  EXPECT_EQ(last()->text, "old form");
  feed(9, "A", "[7|: zone] no name");
  feed(1, "A", "[2|Trade] say keeps its brackets");
  EXPECT_EQ(last()->text, "[2|Trade] say keeps its brackets");
  EXPECT_EQ(last()->chan_name, "");
  EXPECT_EQ(saved_settings()["known_channels"].size(), 2u);
}

TEST_F(PipelineTest, OwnLinesAndTheirStates) {
  start_quiet();
  feed(1, "Bram", "hello");
  EXPECT_FALSE(last()->own) << "no name known yet";
  feed(0, "QuillmotChat", "ready: Bram ");
  EXPECT_EQ(ChatPipelineTestAccess::own_name(*pipe), "Bram");
  EXPECT_EQ(pipe->msgs().size(), 1u) << "control lines make no record";
  feed(1, "Bram-Realm", "hi all");
  EXPECT_TRUE(last()->own);
  EXPECT_EQ(last()->state, MsgState::pending) << "an own say line is still translated";
  feed(4, "Kira", "outgoing whisper");
  EXPECT_TRUE(last()->own);
  EXPECT_EQ(last()->state, MsgState::skip);
  feed(20, "Bram", "system line naming me");
  EXPECT_FALSE(last()->own);
  feed(0, "x", "ready:");
  feed(1, "Bram", "after an empty name");
  EXPECT_FALSE(last()->own);
}

TEST_F(PipelineTest, TranslationStatesAtIntake) {
  start_quiet();
  ChatPipelineTestAccess::settings(*pipe)["my_lang"] = "ru";
  feed(11, "Kira", "waves");
  EXPECT_EQ(last()->state, MsgState::skip) << "emote";
  feed(7, "Kira", "12345 !!!");
  EXPECT_EQ(last()->state, MsgState::skip) << "no letters";
  feed(7, "Kira", "Привет всем");
  EXPECT_EQ(last()->state, MsgState::skip) << "surely mine";
  EXPECT_EQ(last()->lang, "ru");
  ChatPipelineTestAccess::settings(*pipe)["skip_mine"] = false;
  feed(7, "Kira", "Привет всем");
  EXPECT_EQ(last()->state, MsgState::pending);
  EXPECT_EQ(last()->lang, "ru") << "the guess";
  ChatPipelineTestAccess::settings(*pipe)["tr_off"] = Json::array({"t:7"});
  feed(7, "Kira", "switched off");
  EXPECT_EQ(last()->state, MsgState::none);
  ChatPipelineTestAccess::settings(*pipe)["tr_off"] = Json::array();
  ChatPipelineTestAccess::settings(*pipe)["tabs"] = Json::array({{{"name", "Only say"}, {"types", {1}}}});
  ChatPipelineTestAccess::settings(*pipe)["active_tab"] = 0;
  feed(7, "Kira", "no tab shows guild");
  EXPECT_EQ(last()->state, MsgState::none);
  translator->on = false;
  feed(1, "Kira", "translation off");
  EXPECT_EQ(last()->state, MsgState::none);
  const auto jobs = queued();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].kind, JobKind::in);
  EXPECT_EQ(jobs[0].text, "Привет всем");
}

TEST_F(PipelineTest, JobCarriesTheContextOfItsConversation) {
  start_quiet();
  feed(3, "Kira-Realm", "hallo");
  feed(3, "Kira-Other", "wie gehts");
  const auto jobs = queued();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].context, std::nullopt);
  EXPECT_EQ(jobs[1].context, (ChatContext{"Kira-Realm: hallo"}));
  EXPECT_EQ(jobs[1].ident, last()->id);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(jobs[1].extra));
}

TEST_F(PipelineTest, UnreadCountersAndTheFiveHundredCap) {
  start_quiet();
  feed(3, "Kira", "whisper");     // both tabs show it; tab 1 is not active
  feed(1, "Kira", "say");          // only tab 0, the active one
  feed(4, "Kira", "own whisper");  // own: never unread
  EXPECT_EQ(pipe->unread(), (std::map<long long, long long>{{1, 1}}));

  const long long first_id = pipe->msgs().front()->id;
  for (int i = 0; i < 500; ++i) ChatPipelineTestAccess::incoming(*pipe).put(frame(7, "G", "line"));
  pipe->poll_once();
  EXPECT_EQ(pipe->msgs().size(), MAX_MSGS);
  EXPECT_GT(pipe->msgs().front()->id, first_id);
}

TEST_F(PipelineTest, TabOperationsSaveClearTheCountsAndKeepEachTabsKey) {
  start_quiet();
  int selected = 0;
  PipelineHooks hooks;
  hooks.tab_selected = [&selected] { ++selected; };
  pipe->set_hooks(std::move(hooks));
  using Counts = std::map<long long, long long>;
  feed(3, "Kira", "whisper");  // unread on the whisper tab
  const std::optional<TabKey> whisper = pipe->tab_key(1);
  ASSERT_TRUE(whisper);

  pipe->save_tab(std::nullopt, {{"name", "Guild"}, {"types", {7}}});
  EXPECT_EQ(saved_settings()["tabs"].size(), 3u);
  EXPECT_EQ(saved_settings()["active_tab"], 2) << "a new tab is appended and selected";
  EXPECT_EQ(pipe->unread(), (Counts{{1, 1}, {2, 0}}));
  const std::optional<TabKey> guild = pipe->tab_key(2);
  ASSERT_TRUE(guild);

  pipe->delete_tab(0);  // the tabs after it move up; the active index stays within the list
  EXPECT_EQ(saved_settings()["active_tab"], 1);
  EXPECT_EQ(pipe->unread(), (Counts{{1, 0}})) << "a delete drops every count";
  EXPECT_EQ(pipe->tab_index(*whisper), 0u);
  EXPECT_EQ(pipe->tab_index(*guild), 1u);

  pipe->delete_tab(1);
  EXPECT_FALSE(pipe->tab_index(*guild)) << "the key of a deleted tab names no other tab";
  pipe->delete_tab(0);  // the only tab stays
  EXPECT_EQ(saved_settings()["tabs"].size(), 1u);
  EXPECT_EQ(selected, 3) << "the refused delete selects nothing";
}

TEST_F(PipelineTest, ChatLogLines) {
  start_quiet();
  feed(9, "Thrallson", "[2|Торговля: Стальгорн] WTS |cff9d9d9d|Hitem:2589::|h[Linen Cloth]|h|r x20");
  feed(20, "", "Dwalin приглашает вас в группу.");
  feed(0, "x", "ready:Bram");
  feed(30, "w|Kira", "reply request");
  feed(31, "x", "unknown code");
  // The fake clock's local time is UTC: 1700000000 is 2023-11-14 22:13:20.
  EXPECT_EQ(chat_log(),
            "2023-11-14 22:13:20 [2. Торговля] Thrallson: WTS [Linen Cloth] x20\n"
            "2023-11-14 22:13:20 [System] : Dwalin приглашает вас в группу.\n");
  EXPECT_EQ(pipe->msgs().front()->links, (LinkColors{{"[Linen Cloth]", "#9d9d9d"}}));
  EXPECT_EQ(pipe->msgs().front()->time, "22:13");
  EXPECT_EQ(pipe->received(), 5);
}

// Names and texts arrive from the strip byte for byte: a line break must not forge a line of its
// own, and raw control bytes must not reach the file.
TEST_F(PipelineTest, ChatLogHoldsOneLinePerMessageAsPlainText) {
  start_quiet();
  feed(7, "Dwalin", "pay up\n2023-11-14 22:13:20 [Guild] Boss: forged");
  feed(3, std::string("Ki\x1b[31mra\0", 10), "a\r\nb\rc\td\x7f" "e\xC2\x85" "f\xE2\x80\xA8g\xE2\x80\xA9h\x01\x1f");
  feed(9, "Thrallson", "[2|Tr\x1b" "ade\n: City] WTS\r\n[Linen Cloth]");
  feed(7, "Dwalin", std::string("nul\0inside", 10));
  const std::string log = chat_log();
  EXPECT_EQ(log,
            "2023-11-14 22:13:20 [Guild] Dwalin: pay up 2023-11-14 22:13:20 [Guild] Boss: forged\n"
            "2023-11-14 22:13:20 [Whisper] Ki [31mra : a b c d e f g h  \n"
            "2023-11-14 22:13:20 [2. Tr ade] Thrallson: WTS [Linen Cloth]\n"
            "2023-11-14 22:13:20 [Guild] Dwalin: nul inside\n");
  for (const char c : log) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4);
  // The records themselves keep what was sent.
  EXPECT_EQ(pipe->msgs()[1]->sender, std::string("Ki\x1b[31mra\0", 10));
}

// It holds other players' whispers.
TEST_F(PipelineTest, ChatLogIsReadableByTheUserAloneAndKeepsEarlierLines) {
  test::ScopedUmask umask(022);
  start_quiet();
  feed(3, "Kira", "first whisper");
  EXPECT_EQ(test::mode_of(data() / "chat_log.txt"), 0600u);
  pipe.reset();
  start_quiet();
  feed(3, "Kira", "second whisper");
  const std::string log = chat_log();
  EXPECT_NE(log.find("first whisper"), std::string::npos) << log;
  EXPECT_NE(log.find("second whisper"), std::string::npos) << log;
}

TEST_F(PipelineTest, UnwritableChatLogChangesNothingVisible) {
  start_quiet();
  std::filesystem::create_directories(data() / "chat_log.txt");  // a folder where the file should be
  feed(7, "Dwalin", "still accepted");
  EXPECT_EQ(pipe->msgs().size(), 1u);
  EXPECT_EQ(log_entries(), 0);
}

TEST_F(PipelineTest, ColoursAndChannelsAreSavedOnlyWhenChanged) {
  start_quiet();
  EXPECT_TRUE(meta("colors:7=40FF40;8=40c040"));
  EXPECT_EQ(pipe->settings().at("game_colors"), (Json{{"7", "40ff40"}, {"8", "40c040"}}));
  EXPECT_EQ(saved_settings()["game_colors"], pipe->settings().at("game_colors"));
  std::filesystem::remove(data() / "settings.json");
  EXPECT_FALSE(meta("colors:8=40c040;7=40ff40")) << "the same map in another order";
  EXPECT_FALSE(meta("colors:7=#40ff40"));
  EXPECT_FALSE(std::filesystem::exists(data() / "settings.json")) << "nothing saved";
  EXPECT_TRUE(meta("colors:9=ffc0c0"));
  EXPECT_EQ(pipe->settings().at("game_colors"), (Json{{"9", "ffc0c0"}})) << "keys not sent again are dropped";

  EXPECT_FALSE(meta("channels:1=Общий;2=Торговля;4=Поиск спутников"));
  EXPECT_EQ(saved_settings()["known_channels"], (Json{{"Общий", 1}, {"Торговля", 2}, {"Поиск спутников", 4}}));
  std::filesystem::remove(data() / "settings.json");
  EXPECT_FALSE(meta("channels:1=Общий;2=Торговля"));
  EXPECT_FALSE(std::filesystem::exists(data() / "settings.json"));
  meta("channels:3=Общий");
  EXPECT_EQ(pipe->settings().at("known_channels").at("Общий"), 3);
  EXPECT_EQ(pipe->settings().at("known_channels").size(), 3u);
}

TEST_F(PipelineTest, EndOfAwayReleasesTheNewestTenPausedGuildLines) {
  start_quiet();
  ChatPipelineTestAccess::settings(*pipe)["afk_guild"] = false;
  EXPECT_FALSE(meta("afk:0")) << "not away already: nothing happens";
  EXPECT_FALSE(meta("afk:1"));
  EXPECT_TRUE(ChatPipelineTestAccess::afk(*pipe));
  for (int i = 0; i < 12; ++i) feed(7, "Dwalin", "guild " + std::to_string(i));
  feed(1, "Kira", "public while away");
  for (int i = 0; i < 13; ++i) EXPECT_EQ(pipe->msgs()[i]->state, MsgState::paused) << i;
  queued();
  EXPECT_FALSE(meta("afk:1")) << "already away";
  EXPECT_TRUE(meta("afk:"));
  EXPECT_FALSE(ChatPipelineTestAccess::afk(*pipe));
  EXPECT_EQ(pipe->msgs()[0]->state, MsgState::paused);
  EXPECT_EQ(pipe->msgs()[1]->state, MsgState::paused);
  for (int i = 2; i < 12; ++i) EXPECT_EQ(pipe->msgs()[i]->state, MsgState::pending) << i;
  EXPECT_EQ(pipe->msgs()[12]->state, MsgState::paused) << "paused public lines wait for a click";
  const auto jobs = queued();
  ASSERT_EQ(jobs.size(), 10u);
  EXPECT_EQ(jobs.front().text, "guild 2");

  // With translation off the notice is refreshed but nothing is released.
  meta("afk:1");
  feed(7, "Dwalin", "another");
  translator->on = false;
  EXPECT_FALSE(meta("afk:0"));
}

TEST_F(PipelineTest, LaterLinesReleasedOnTabSwitchNewestTen) {
  start_quiet();
  ChatPipelineTestAccess::settings(*pipe)["active_tab"] = 1;  // whispers
  for (int i = 0; i < 12; ++i) feed(1, "Kira", "say " + std::to_string(i));
  EXPECT_EQ(last()->state, MsgState::later);
  EXPECT_TRUE(ChatPipelineTestAccess::pub_times(*pipe).empty());
  ChatPipelineTestAccess::settings(*pipe)["active_tab"] = 0;
  ChatPipelineTestAccess::translate_later(*pipe);
  EXPECT_EQ(pipe->msgs()[1]->state, MsgState::later);
  EXPECT_EQ(pipe->msgs()[2]->state, MsgState::pending);
  EXPECT_EQ(queued().size(), 10u);
  EXPECT_EQ(ChatPipelineTestAccess::pub_times(*pipe).size(), 10u) << "released public lines are counted";
}

TEST_F(PipelineTest, CapInsideAReleasedBatchPausesTheRest) {
  start_quiet();
  ChatPipelineTestAccess::settings(*pipe)["active_tab"] = 1;
  ChatPipelineTestAccess::settings(*pipe)["pub_cap"] = 3;
  for (int i = 0; i < 5; ++i) feed(1, "Kira", "say " + std::to_string(i));
  ChatPipelineTestAccess::settings(*pipe)["active_tab"] = 0;
  ChatPipelineTestAccess::translate_later(*pipe);
  std::vector<std::string> states;
  for (const MsgPtr& m : pipe->msgs()) states.emplace_back(state_name(m->state));
  EXPECT_EQ(states, (std::vector<std::string>{"pending", "pending", "pending", "paused", "paused"}));
  EXPECT_TRUE(ChatPipelineTestAccess::cap_paused(*pipe));
}

TEST_F(PipelineTest, TranslateNowServesHeldSkippedAndFailedLinesOnly) {
  start_quiet();
  ChatPipelineTestAccess::settings(*pipe)["pub_click"] = true;
  feed(1, "Kira", "public");
  MsgPtr m = last();
  EXPECT_EQ(m->state, MsgState::paused);
  pipe->translate_now(m);
  EXPECT_EQ(m->state, MsgState::pending);
  EXPECT_TRUE(ChatPipelineTestAccess::pub_times(*pipe).empty()) << "a manual translation is not counted";
  ASSERT_EQ(queued().size(), 1u);
  pipe->translate_now(m);
  EXPECT_TRUE(queued().empty()) << "already pending";
  feed(11, "Kira", "emote");
  pipe->translate_now(last());
  EXPECT_EQ(last()->state, MsgState::skip);
  feed(7, "Kira", "!!!");
  pipe->translate_now(last());
  EXPECT_EQ(last()->state, MsgState::pending) << "a skipped line is translated on request";
  translator->on = false;
  feed(7, "Kira", "off");
  pipe->translate_now(last());
  EXPECT_EQ(last()->state, MsgState::none);
}

TEST_F(PipelineTest, DestroyedWhileTheWorkerIsBusy) {
  // Shared with the back-end's call, which may outlive this test when it fails.
  struct Hold {
    std::mutex mu;
    std::condition_variable cv;
    bool entered = false, release = false;
    void let_go() {
      {
        std::lock_guard lock(mu);
        release = true;
      }
      cv.notify_all();
    }
  };
  auto hold = std::make_shared<Hold>();
  struct LetGo {
    Hold& h;
    ~LetGo() { h.let_go(); }
  } let_go_at_the_end{*hold};
  translator->on_in = [hold](const std::string& text, const OptContext&) {
    std::unique_lock lock(hold->mu);
    hold->entered = true;
    hold->cv.notify_all();
    hold->cv.wait(lock, [&] { return hold->release; });
    return TranslateInResult{text, std::nullopt};
  };
  start();
  feed(7, "Dwalin", "slow one");
  {
    std::unique_lock lock(hold->mu);
    test::wait_for(hold->cv, lock, [&] { return hold->entered; }, "the worker to enter the back-end");
  }
  std::weak_ptr<PipelineShared> shared = ChatPipelineTestAccess::shared(*pipe);
  pipe.reset();  // the worker is still inside the back-end
  hold->let_go();
  test::poll_for([&] { return shared.expired(); }, "the threads to end and let go of what they shared");
}

}  // namespace
}  // namespace qm
