/*
 * Tests for the rules that choose which banner is due. Each check takes the settings and a
 * context, returns a banner kind with its text, and records what it showed in those same settings,
 * so repeated calls on one settings object stand for successive ticks. Shown notices leave their
 * id in a list, and the support banner leaves a flag; later calls read both. A notice comes before
 * the support banner when both are due.
 */
#include <gtest/gtest.h>

#include "settings/tables.h"
#include "ui/window/banner_rules.h"

namespace qm {
namespace {

// Wraps the notice under a "notice" key, the place where the rules look for it in a relay status.
// The id is a Json value so that tests can also pass numbers, null or an empty array.
Json notice(Json id, Json en = "Server news", Json ru = "Новости") {
  return Json{{"notice", Json{{"id", std::move(id)}, {"en", std::move(en)}, {"ru", std::move(ru)}}}};
}

// Holds the interface language alone, so a test can tell whether a check added a key such as
// seen_notices.
Settings base_settings(const char* ui = "en") { return Json{{"ui_lang", ui}}; }

// The link asks the donation page for the currency by the interface language.
TEST(BannerRules, DonationAddressByInterfaceLanguage) {
  // Either separator is accepted, but the currency has to be the last parameter of the address.
  auto currency_asked = [](const std::string& url, const std::string& currency) {
    return url.starts_with("https://") &&
           (url.ends_with("?currency=" + currency) || url.ends_with("&currency=" + currency));
  };
  for (const char* ui : {"ru", "uk", "be", "kk"}) EXPECT_TRUE(currency_asked(donate_url(ui), "RUB")) << ui;
  // Every language outside the first group gets dollars here, and so does an empty one.
  for (const char* ui : {"en", "de", "pl", ""}) EXPECT_TRUE(currency_asked(donate_url(ui), "USD")) << ui;
}

// The fallback runs one way: an empty or absent Russian text gives way to the English one, while
// an empty English text stays empty even when a Russian one exists. A true value comes out as
// "True", with a capital.
TEST(BannerRules, NoticeTextChoice) {
  const struct {
    Json notice;
    const char* ui;
    const char* want;
  } cases[] = {
      {Json{{"en", "Hello"}, {"ru", "Привет"}}, "en", "Hello"},
      {Json{{"en", "Hello"}, {"ru", "Привет"}}, "uk", "Привет"},
      {Json{{"en", "Hello"}, {"ru", ""}}, "uk", "Hello"},  // empty Russian text: the English one
      {Json{{"en", "Hello"}}, "ru", "Hello"},
      {Json{{"en", ""}, {"ru", "Привет"}}, "de", ""},
      {Json::object(), "en", ""},
      {Json{{"en", 42}}, "en", "42"},  // a number is shown as written
      {Json{{"en", nullptr}, {"ru", true}}, "ru", "True"},
  };
  for (const auto& c : cases) EXPECT_EQ(notice_text(c.notice, c.ui), c.want) << c.notice.dump() << " " << c.ui;
}

TEST(BannerRules, NewNoticeIsShownOnceAndRemembered) {
  Settings s = base_settings();
  const Json status = notice("n-1");
  // The context keeps a pointer to the status, so the status must outlive every check made with
  // it.
  BannerContext ctx{.relay_status = &status, .relay_active = true};

  BannerDue due = check_banners(s, ctx);
  EXPECT_EQ(due.kind, BannerKind::Notice);
  // The gift sign is put in front by the check; notice_text returns the bare text.
  EXPECT_EQ(due.text, "🎁 Server news");
  EXPECT_EQ(s["seen_notices"], Json::array({"n-1"}));

  EXPECT_EQ(check_banners(s, ctx).kind, BannerKind::None);  // closed, never again
  // The second check must not add the id again.
  EXPECT_EQ(s["seen_notices"].size(), 1u);
}

TEST(BannerRules, NoticeIdsMustBeTruthyAndCompareAsJsonValues) {
  for (const Json& id : {Json(), Json(""), Json(0), Json(false), Json::array()}) {
    Settings s = base_settings();
    const Json status = notice(id);
    // A notice without a usable id could not be remembered, so it is not shown at all.
    EXPECT_EQ(check_banners(s, {.relay_status = &status}).kind, BannerKind::None) << id.dump();
  }
  Settings s = base_settings();
  s["seen_notices"] = Json::array({"7"});
  const Json status = notice(7);  // the number 7 is not the text "7"
  EXPECT_EQ(check_banners(s, {.relay_status = &status}).kind, BannerKind::Notice);
  // The id is stored with its own JSON type, so the text and the number stand side by side.
  EXPECT_EQ(s["seen_notices"], Json::array({"7", 7}));
}

TEST(BannerRules, KeepsTheNewestTwentyIds) {
  Settings s = base_settings();
  // One id more than the list holds: the 21st pushes out "id1", which leaves "id2" to "id21".
  for (int i = 1; i <= 21; ++i) {
    const Json status = notice("id" + std::to_string(i));
    ASSERT_EQ(check_banners(s, {.relay_status = &status}).kind, BannerKind::Notice) << i;
  }
  ASSERT_EQ(s["seen_notices"].size(), 20u);
  EXPECT_EQ(s["seen_notices"].front(), "id2");
  EXPECT_EQ(s["seen_notices"].back(), "id21");
}

TEST(BannerRules, NothingWhileABannerShows) {
  Settings s = base_settings();
  const Json status = notice("n-2");
  EXPECT_EQ(check_banners(s, {.bar_shown = true, .relay_status = &status}).kind, BannerKind::None);
  // With a bar on screen the check does not even add the empty list.
  EXPECT_FALSE(s.contains("seen_notices"));
  // Closed: the record still carries the notice, so the next check shows it.
  EXPECT_EQ(check_banners(s, {.relay_status = &status}).kind, BannerKind::Notice);
}

TEST(BannerRules, CollapsedWindowDefersTheBannerUntilExpanded) {
  Settings s = base_settings();
  // Past the threshold of 100, so the notice and the support banner are both waiting.
  s["n_tr"] = 150;
  const Json status = notice("n-3");
  for (int tick = 0; tick < 3; ++tick)
    EXPECT_EQ(check_banners(s, {.collapsed = true, .relay_status = &status}).kind, BannerKind::None);
  EXPECT_FALSE(s.contains("seen_notices"));  // not marked seen while it could not be shown
  EXPECT_FALSE(s.contains("donate_said"));

  // Only one banner comes per check, and the notice goes first.
  EXPECT_EQ(check_banners(s, {.relay_status = &status}).kind, BannerKind::Notice);
  EXPECT_EQ(s["seen_notices"], Json::array({"n-3"}));
  EXPECT_EQ(check_banners(s, {}).kind, BannerKind::Support);  // the next due one, after the first is closed
}

TEST(BannerRules, SupportBannerConditions) {
  const struct {
    const char* name;
    // Json rather than int, so that rows can hold a fraction, a text or null.
    Json n_tr;
    Json donate_said;
    bool relay_active, demo;
    bool due;
  } cases[] = {
      {"99 translations", 99, false, false, false, false},
      {"100 translations", 100, false, false, false, true},
      {"no count yet", nullptr, false, false, false, false},
      {"already said", 500, true, false, false, false},
      {"said as a truthy number", 500, 1, false, false, false},
      {"relay back-end", 500, false, true, false, false},
      {"demo mode", 500, false, false, true, false},
      {"fractional count", 100.7, false, false, false, true},
      {"count that is not a number", "lots", false, false, false, false},
  };
  for (const auto& c : cases) {
    Settings s = base_settings();
    // A null row means that the key is absent, not stored as null.
    if (!c.n_tr.is_null()) s["n_tr"] = c.n_tr;
    s["donate_said"] = c.donate_said;
    BannerDue due = check_banners(s, {.relay_active = c.relay_active, .demo = c.demo});
    EXPECT_EQ(due.kind, c.due ? BannerKind::Support : BannerKind::None) << c.name;
    if (c.due) {
      // The check sets the flag itself when it returns the banner, without waiting for a click.
      EXPECT_EQ(s["donate_said"], true) << c.name;
    }
  }
}

TEST(BannerRules, SupportBannerAfterSwitchingAwayFromTheRelay) {
  Settings s = base_settings();
  s["n_tr"] = 120;
  // The active relay holds the banner back without marking it as said, so it is still due after
  // the switch.
  EXPECT_EQ(check_banners(s, {.relay_active = true}).kind, BannerKind::None);
  EXPECT_EQ(check_banners(s, {.relay_active = false}).kind, BannerKind::Support);
  EXPECT_EQ(check_banners(s, {}).kind, BannerKind::None);  // never twice for one settings file
}

TEST(BannerRules, RelayStatusShapesThatCarryNoNotice) {
  for (const Json& status : {Json(), Json("notice"), Json::array(), Json{{"quota", 5}}, Json{{"notice", "hi"}},
                             Json{{"notice", Json{{"en", "no id"}}}}}) {
    Settings s = base_settings();
    EXPECT_EQ(check_banners(s, {.relay_status = &status}).kind, BannerKind::None) << status.dump();
    // Reading an absent key here would give null, which differs from an empty array, so this also
    // proves that the check wrote the list.
    EXPECT_EQ(s["seen_notices"], Json::array());  // added empty by the first check
  }
}

TEST(BannerRules, HandEditedSeenListIsReplaced) {
  Settings s = base_settings();
  // A bare text equal to the id does not count as seen: the value is not a list, so the check
  // starts a new one.
  s["seen_notices"] = "n-4";
  const Json status = notice("n-4");
  EXPECT_EQ(check_banners(s, {.relay_status = &status}).kind, BannerKind::Notice);
  EXPECT_EQ(s["seen_notices"], Json::array({"n-4"}));
}

}  // namespace
}  // namespace qm
