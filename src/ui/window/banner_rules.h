// Which banner notice falls due, as a decision on the settings record and the window's state, so
// that the once-a-second check is testable without a window.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "base/json.h"
#include "settings/settings_file.h"

namespace qm {

inline constexpr std::size_t kSeenNoticesKept = 20;
inline constexpr char kNoticeMark[] = "🎁 ";

// Interface languages that read the Russian text of a notice and pay in roubles.
bool russian_text_lang(std::string_view ui);
// DONATE_URL + "RUB" or + "USD" by the interface language.
std::string donate_url(std::string_view ui_lang);
// The notice's text for the interface language: its "ru" text for a Russian-text language, else
// its "en" text; the "en" text when the chosen one is missing or empty; a value that is not text in
// its text form. notice must be an object.
std::string notice_text(const Json& notice, std::string_view ui);
// Appends id to the setting seen_notices (made a list when it is missing or not one) and keeps the
// newest kSeenNoticesKept.
void remember_notice(Settings& s, const Json& id);

struct BannerContext {
  bool bar_shown = false;              // a banner is showing: it stays until the user closes it
  bool collapsed = false;              // the window shows its header only: the bar has no place
  const Json* relay_status = nullptr;  // the relay back-end's latest status record, if any
  bool relay_active = false;           // the active back-end is the relay
  bool demo = false;
};

enum class BannerKind { None, Notice, Support };

struct BannerDue {
  BannerKind kind = BannerKind::None;
  std::string text;  // Notice: kNoticeMark + the notice's text. Support: empty (the caller words it)
};

// The banner check. A due banner is recorded in s at once (its id in seen_notices, or donate_said),
// so the caller saves the settings and then shows it; once shown it never comes back. While the
// window is collapsed nothing falls due and nothing is recorded: the banner is shown, and only then
// marked seen, at the first check after the window is expanded.
BannerDue check_banners(Settings& s, const BannerContext& ctx);

}  // namespace qm
