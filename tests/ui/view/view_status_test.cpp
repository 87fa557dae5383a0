#include "ui/view/status_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "settings/tables.h"

namespace qm {
namespace {

// The status tick's use of the link state: one call per second, keeping seen_addon between calls.
struct Ticker {
  bool demo = false;
  bool capture = true;
  double last_ok = 0.0;  // as the capture thread reports it: 0 before any frame
  double seen = 0.0;
  LinkState tick(double now) {
    LinkState s = addon_link_state(demo, capture ? std::optional<double>(last_ok) : std::nullopt,
                                   seen, now);
    seen = s.seen_addon;
    return s;
  }
};

TEST(AddonLink, StatesOverTime) {
  const double t0 = 1'700'000'000.0;
  struct Step {
    double at;                     // seconds after t0
    std::optional<double> frame;   // a frame decoded at t0 + this, before the tick
    const char* key;
    const char* color;
  };
  // Never seen: waiting, however long. Then connected while frames are under 2 s old, waiting for
  // 15 s after the last connected tick, lost after that until a frame comes again.
  const std::vector<Step> steps = {
      {0, std::nullopt, "st_wait", WARN},  {100, std::nullopt, "st_wait", WARN},
      {101, 98.9, "st_wait", WARN},       // a frame 2.1 s old never connected
      {102, 100.1, "st_ok", OK},          // 1.9 s old
      {103, std::nullopt, "st_wait", WARN},  // 2.9 s old, last connected tick at 102
      {117, std::nullopt, "st_wait", WARN},  // 15 s after 102
      {118, std::nullopt, "st_lost", BAD},   // 16 s after 102
      {500, std::nullopt, "st_lost", BAD},   {501, 500.5, "st_ok", OK},
      {516, std::nullopt, "st_wait", WARN},  {517, std::nullopt, "st_lost", BAD},
  };
  Ticker t;
  for (const Step& s : steps) {
    if (s.frame) t.last_ok = t0 + *s.frame;
    const LinkState got = t.tick(t0 + s.at);
    EXPECT_EQ(got.key, s.key) << "at " << s.at;
    EXPECT_EQ(got.color, s.color) << "at " << s.at;
  }
}

TEST(AddonLink, ConnectedIsStrictlyUnderTwoSeconds) {
  EXPECT_EQ(addon_link_state(false, 1000.0, 0, 1001.9).key, "st_ok");
  EXPECT_EQ(addon_link_state(false, 1000.0, 0, 1001.9).seen_addon, 1001.9);
  EXPECT_EQ(addon_link_state(false, 1000.0, 0, 1002.0).key, "st_wait");
  // 15 s exactly is still waiting; lost comes only after.
  EXPECT_EQ(addon_link_state(false, 0.0, 1000.0, 1015.0).key, "st_wait");
  EXPECT_EQ(addon_link_state(false, 0.0, 1000.0, 1015.5).key, "st_lost");
  EXPECT_EQ(addon_link_state(false, 0.0, 1000.0, 1015.5).seen_addon, 1000.0);
}

TEST(AddonLink, DemoAndNoCaptureThread) {
  // Demo mode wins over a fresh frame and keeps the last connected time as it is.
  const LinkState demo = addon_link_state(true, 1000.0, 990.0, 1000.5);
  EXPECT_EQ(demo, (LinkState{"st_demo", WARN, 990.0}));
  // Without a capture thread nothing counts as connected.
  EXPECT_EQ(addon_link_state(false, std::nullopt, 0, 5).key, "st_wait");
  EXPECT_EQ(addon_link_state(false, std::nullopt, 100, 200).key, "st_lost");
}

TEST(AddonLink, DrivenByFakeClock) {
  FakeClock clock(1'700'000'000.0);
  Ticker t;
  t.last_ok = clock.now();
  EXPECT_EQ(t.tick(clock.now()).key, "st_ok");
  // The frame stays 1 s fresh, then the last connected tick (one second in) ages.
  for (int i = 0; i < 17; ++i) {
    clock.advance(1.0);
    const char* expected = i == 0 ? "st_ok" : i < 16 ? "st_wait" : "st_lost";
    EXPECT_EQ(t.tick(clock.now()).key, expected) << "tick " << i;
  }
}

TEST(StatusText, LinkCountTranslatorAndWheelHint) {
  const Tr en("en");
  const std::string sep = "   \u00B7   ";
  struct Case {
    const char* name;
    const char* link;
    long long received;
    const char* status_key;
    const char* status_values;  // JSON
    bool wheel_ok;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"connected with count", "st_ok", 57, "tr_ready", "{}", true,
       "addon connected (57)" + sep + "translation: ready"},
      {"count only while connected", "st_wait", 57, "tr_ready", "{}", true,
       "waiting for the game — addon strip not visible" + sep + "translation: ready"},
      {"lost", "st_lost", 3, "tr_check", "{}", true,
       "⚠ addon not visible — game minimized or window covered? Test: /qm test" + sep +
           "translation: checking…"},
      {"demo", "st_demo", 9, "tr_demo", "{}", true,
       "demo mode (no game)" + sep + "translation: demo"},
      {"placeholders filled", "st_demo", 0, "tr_no_model", R"({"m": "gemma"})", true,
       "demo mode (no game)" + sep +
           "translation: model gemma is not downloaded (ollama pull gemma)"},
      {"raw status", "st_demo", 0, "", R"({"raw": "boom [$x] {m}"})", true,
       "demo mode (no game)" + sep + "translation: boom [$x] {m}"},
      {"empty key without raw", "st_demo", 0, "", "{}", true,
       "demo mode (no game)" + sep + "translation: "},
      {"wheel hint last", "st_ok", 1, "tr_ready", "{}", false,
       "addon connected (1)" + sep + "translation: ready" + sep +
           "turn on “Scroll inactive windows when hovering” in Windows so the wheel scrolls the "
           "feed without clicking"},
  };
  for (const Case& c : cases) {
    StatusInput in;
    in.link_key = c.link;
    in.received = c.received;
    in.translator = {c.status_key, Json::parse(c.status_values)};
    in.wheel_ok = c.wheel_ok;
    EXPECT_EQ(status_text(en, in), (StatusText{c.text, MUTED})) << c.name;
  }
  EXPECT_EQ(translator_text(en, TranslatorStatus::raw("plain")), "plain");
}

TEST(StatusText, HoverHintWins) {
  const Tr en("en");
  StatusInput in;
  in.link_key = "st_ok";
  in.received = 5;
  in.translator = {"tr_ready", Json::object()};
  in.wheel_ok = false;
  in.hover_hint = "New tab";
  EXPECT_EQ(status_text(en, in), (StatusText{"New tab", TEXT}));
  in.hover_hint = "";
  EXPECT_EQ(status_text(en, in).color, MUTED);
  EXPECT_TRUE(status_text(en, in).text.starts_with("addon connected (5)"));
}

TEST(StatusText, OtherLanguages) {
  const Tr ru("ru");
  StatusInput in;
  in.link_key = "st_ok";
  in.received = 2;
  in.translator = {"tr_ready", Json::object()};
  EXPECT_EQ(status_text(ru, in).text,
            ru("st_ok") + " (2)   \u00B7   " + ru("st_tr") + ru("tr_ready"));
}

}  // namespace
}  // namespace qm
