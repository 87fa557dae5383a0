// The hold and pause rules on a fake clock: tab filter, per-chat switch, always-translate kinds,
// away pauses, click-to-translate, the hourly cap, and the pause notice they lead to.
#include <gtest/gtest.h>

#include "app/hold_rules.h"
#include "base/clock.h"

namespace qm {
namespace {

Msg msg(int code, std::string chan_name = "", std::optional<long long> chan_index = std::nullopt) {
  return Msg(code, "Kira-Realm", "hello there", false, chan_index, std::move(chan_name), 0.0, "12:00");
}

Json tab(std::vector<int> types, std::vector<std::string> hidden = {}, bool with_hidden = true) {
  Json t = {{"name", "T"}, {"types", types}};
  if (with_hidden) t["hidden_channels"] = hidden;
  return t;
}

struct Rules : ::testing::Test {
  Settings s = DEFAULTS();
  FakeClock clock{1'700'000'000.0};
  bool afk = false;
  bool cap_paused = false;
  std::vector<double> pub_times;
  bool demo = false;
  bool cap_reached = false;

  PauseState st() { return {afk, cap_paused, pub_times}; }
  std::optional<MsgState> hold(const Msg& m, bool active_shows = true) {
    return hold_state(m, s, demo, active_shows, st(), clock.now(), &cap_reached);
  }
};

TEST_F(Rules, TabFilterByTypesAndHiddenChannels) {
  s["tabs"] = Json::array({tab({1, 9}, {"Trade"}), tab({9}, {}, false), tab({3})});
  s["active_tab"] = 0;
  const struct {
    Msg m;
    std::optional<long long> index;
    bool shown;
  } cases[] = {
      {msg(1), std::nullopt, true},
      {msg(9, "Trade", 2), 0, false},          // hidden in tab 0
      {msg(9, "trade", 2), 0, true},           // exact, case-sensitive
      {msg(9, "Trade", 2), 1, true},           // tab without hidden_channels
      {msg(1, "Trade"), 0, true},              // hidden names only hide channel lines
      {msg(3), 0, false},
      {msg(3), 2, true},
      {msg(3), 7, false},                      // no such tab
      {msg(3), -1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tab_shows(s, c.m, c.index), c.shown) << c.m.code << " " << c.m.chan_name << " in " << c.index.value_or(-9);
  EXPECT_TRUE(any_tab_shows(s, msg(3)));
  EXPECT_FALSE(any_tab_shows(s, msg(7)));
}

TEST_F(Rules, TranslationKeys) {
  const std::pair<Msg, const char*> cases[] = {
      {msg(9, "Trade", 2), "c:Trade"}, {msg(9, "", 4), "c:4"},  {msg(9, "", 0), "c:"},
      {msg(9, ""), "c:"},              {msg(1), "t:1"},         {msg(4), "t:3"},
      {msg(13), "t:12"},               {msg(19), "t:18"},       {msg(28), "t:10"},
      {msg(29), "t:17"},               {msg(20), "t:20"},       {msg(26), "t:26"},
  };
  for (const auto& [m, key] : cases) EXPECT_EQ(tr_key(m), key) << m.code;

  s["tr_off"] = Json::array({"c:Trade", "t:3", 7});
  EXPECT_FALSE(should_translate(msg(9, "Trade", 2), s));
  EXPECT_FALSE(should_translate(msg(4), s));
  EXPECT_TRUE(should_translate(msg(7), s));  // a number is no key
  EXPECT_TRUE(should_translate(msg(9, "General", 1), s));
}

TEST_F(Rules, AlwaysTranslateKinds) {
  s["always_whisper"] = false;
  s["always_group"] = true;
  s["always_guild"] = false;
  const std::pair<int, bool> cases[] = {{3, false}, {4, false}, {12, false}, {18, false}, {19, false},
                                        {5, true},  {14, true}, {29, true},  {7, false},  {8, false},
                                        {1, false}, {2, false}, {9, false},  {20, true},  {21, true}};
  for (const auto& [code, always] : cases) EXPECT_EQ(always_translate(msg(code), s), always) << code;
  // A hand-edited value of the wrong type reads as the default (on).
  s["always_whisper"] = "no";
  EXPECT_TRUE(always_translate(msg(3), s));
}

TEST_F(Rules, LaterWhenTheActiveTabDoesNotShowAndTheKindIsNotAlways) {
  EXPECT_EQ(hold(msg(1), false), MsgState::later);  // public: never "always"
  EXPECT_TRUE(pub_times.empty()) << "a later line is not counted against the cap";
  EXPECT_EQ(hold(msg(3), false), std::nullopt);  // always_whisper on
  s["always_whisper"] = false;
  EXPECT_EQ(hold(msg(3), false), MsgState::later);
  EXPECT_EQ(hold(msg(20), false), std::nullopt) << "system lines are never later";
  demo = true;
  EXPECT_EQ(hold(msg(1), false), std::nullopt) << "demo holds nothing";
  EXPECT_TRUE(pub_times.empty()) << "demo counts nothing";
}

TEST_F(Rules, AwayPausesGuildOnlyWithoutAfkGuildAndPublicWithAfkPause) {
  afk = true;
  EXPECT_EQ(hold(msg(7)), std::nullopt);
  EXPECT_EQ(hold(msg(1)), MsgState::paused);
  s["afk_guild"] = false;
  EXPECT_EQ(hold(msg(7)), MsgState::paused);
  EXPECT_EQ(hold(msg(8)), MsgState::paused);
  EXPECT_EQ(hold(msg(5)), std::nullopt);
  s["afk_pause"] = false;
  EXPECT_EQ(hold(msg(1)), std::nullopt);
  EXPECT_EQ(pub_times.size(), 1u);
}

TEST_F(Rules, ClickToTranslatePausesPublicWithoutCounting) {
  s["pub_click"] = true;
  for (int code : {1, 2, 9}) EXPECT_EQ(hold(msg(code, "Trade", 2)), MsgState::paused) << code;
  EXPECT_TRUE(pub_times.empty());
  EXPECT_FALSE(cap_paused);
  EXPECT_EQ(hold(msg(5)), std::nullopt);
}

TEST_F(Rules, HourlyCapPausesUntilResumedAlsoAfterTheHour) {
  s["pub_cap"] = 3;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(hold(msg(1)), std::nullopt) << i;
    EXPECT_FALSE(cap_reached);
    clock.advance(1.0);
  }
  EXPECT_EQ(hold(msg(1)), MsgState::paused);
  EXPECT_TRUE(cap_reached) << "the message that finds the window full pauses public chat";
  EXPECT_TRUE(cap_paused);
  EXPECT_EQ(pub_times.size(), 3u);

  clock.advance(2 * 3600.0);
  EXPECT_EQ(hold(msg(2)), MsgState::paused) << "the cap pause outlasts the hour";
  EXPECT_FALSE(cap_reached) << "reported once, when reached";
  EXPECT_EQ(hold(msg(7)), std::nullopt) << "other chats go on";

  // resume_public: the pause is lifted and a full cap is available again.
  cap_paused = false;
  pub_times.clear();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(hold(msg(9, "Trade", 2)), std::nullopt);
  EXPECT_EQ(hold(msg(1)), MsgState::paused);
}

TEST_F(Rules, CapWindowSlidesAndAnEntryExactlyAnHourOldIsDropped) {
  s["pub_cap"] = 2;
  const double t0 = clock.now();
  EXPECT_EQ(hold(msg(1)), std::nullopt);
  clock.set(t0 + 1800);
  EXPECT_EQ(hold(msg(1)), std::nullopt);
  clock.set(t0 + 3599.5);
  EXPECT_EQ(hold(msg(1)), MsgState::paused);
  cap_paused = false;
  clock.set(t0 + 3600.0);
  EXPECT_EQ(hold(msg(1)), std::nullopt) << "the first entry is exactly 3600 s old and no longer counts";
  EXPECT_EQ(pub_times, (std::vector<double>{t0 + 1800, t0 + 3600.0}));
}

TEST_F(Rules, CapZeroOrNullMeansNoLimitAndKeepsEntries) {
  for (const Json& cap : {Json(0), Json(nullptr), Json(false)}) {
    s["pub_cap"] = cap;
    pub_times = {clock.now() - 7200.0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(hold(msg(1)), std::nullopt) << cap.dump();
    EXPECT_EQ(pub_times.size(), 1u) << "nothing recorded, nothing pruned: " << cap.dump();
  }
  // A text holding a number is read as that number; anything else as the default 300.
  s["pub_cap"] = "1";
  pub_times.clear();
  EXPECT_EQ(hold(msg(1)), std::nullopt);
  EXPECT_EQ(hold(msg(1)), MsgState::paused);
}

TEST_F(Rules, LoweredCapTakesEffectAtTheNextPublicMessage) {
  pub_times = {clock.now() - 10, clock.now() - 5, clock.now() - 1};
  s["pub_cap"] = 2;
  EXPECT_EQ(hold(msg(2)), MsgState::paused);
  EXPECT_TRUE(cap_paused);
}

TEST_F(Rules, NewestKeepsTheLastInOrder) {
  std::vector<MsgPtr> all;
  for (int i = 0; i < 12; ++i) all.push_back(std::make_shared<Msg>(msg(7)));
  const std::vector<MsgPtr> kept = newest(all, LATER_ON_SWITCH);
  ASSERT_EQ(kept.size(), 10u);
  EXPECT_EQ(kept.front(), all[2]);
  EXPECT_EQ(kept.back(), all[11]);
  EXPECT_EQ(newest({all[0], all[1]}, 10).size(), 2u);
}

TEST_F(Rules, PauseNoticeTexts) {
  struct Case {
    bool afk_pause, pub_click, afk_guild;
    bool afk, cap;
    PauseNotice notice;
  };
  const Case cases[] = {
      {true, false, true, true, false, {"pause_afk", 0, false}},
      {true, false, true, true, true, {"pause_afk", 0, false}},  // away: no button even with the cap
      {true, false, false, true, false, {"pause_afk_guild", 0, false}},
      {true, false, true, false, true, {"pause_cap", 300, true}},
      {false, false, true, true, true, {"pause_cap", 300, false}},  // the button needs afk false
      {false, false, false, true, false, {"", 0, false}},          // guild paused, no notice
      {true, true, true, true, true, {"", 0, false}},              // click-to-translate: never
      {true, false, true, false, false, {"", 0, false}},
  };
  for (const Case& c : cases) {
    s["afk_pause"] = c.afk_pause;
    s["pub_click"] = c.pub_click;
    s["afk_guild"] = c.afk_guild;
    const PauseNotice got = pause_notice(s, c.afk, c.cap);
    EXPECT_EQ(got, c.notice) << c.afk_pause << c.pub_click << c.afk_guild << c.afk << c.cap << " -> " << got.key;
  }
  s["pub_cap"] = 600;
  EXPECT_EQ(pause_notice(s, false, true).n, 600);
}

}  // namespace
}  // namespace qm
