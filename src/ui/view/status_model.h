// The status line's wording and the addon link state as plain functions, so they can be tested
// without a widget; the status tick and the hover hints only copy the results out.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "settings/i18n.h"
#include "translation/translator.h"

namespace qm {

// The addon link: a UI text key ("st_ok", "st_wait", "st_lost", "st_demo") and the dot's colour.
struct LinkState {
  std::string key;
  std::string color;
  // When the addon was last seen connected (0: never), so a short gap reads as waiting and only a
  // long one as lost; the caller passes it back on the next tick.
  double seen_addon = 0.0;
  bool operator==(const LinkState&) const = default;
};

// The link state at `now` (seconds since the epoch, the capture thread's clock). last_ok is the
// capture thread's time of its last decoded frame, nullopt when no capture thread exists.
LinkState addon_link_state(bool demo, std::optional<double> last_ok, double seen_addon, double now);

inline constexpr std::string_view STATUS_SEP = "   \u00B7   ";

struct StatusInput {
  std::string_view link_key = "st_wait";
  long long received = 0;
  TranslatorStatus translator{"tr_check", Json::object()};
  bool wheel_ok = true;
  std::string_view hover_hint;
};

struct StatusText {
  std::string text;
  std::string color;  // TEXT for a hover hint, else MUTED
  bool operator==(const StatusText&) const = default;
};

// The label's text: the hover hint while there is one, else the link text (with the frame count
// while connected), the translator's readiness and, when the wheel needs a Windows setting, the
// hint about it.
StatusText status_text(const Tr& tr, const StatusInput& in);

// The translator part of the line: the status key's text with its values, or the "raw" text of a
// status without key.
std::string translator_text(const Tr& tr, const TranslatorStatus& status);

}  // namespace qm
