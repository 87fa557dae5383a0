// Colour arithmetic shared by every window: "#rrggbb" texts in, "#rrggbb" texts out.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

struct Rgb {
  int r = 0, g = 0, b = 0;  // 0..255 each
  bool operator==(const Rgb&) const = default;
};

// "#" and six hex digits of either case; nullopt for anything else.
std::optional<Rgb> parse_color(std::string_view hex);
// "#rrggbb" in lower case; channels outside 0..255 are clamped.
std::string color_hex(Rgb c);

// Whether c is exactly the transparent colour key, which the window does not draw.
bool is_clear_key(Rgb c);
// The colour drawn where the colour key itself is asked for: its nearest colour that is not the
// key, "#010204".
inline constexpr char KEY_STAND_IN[] = "#010204";

// The colour between c2 (k = 0) and c1 (k = 1), each channel rounded half to even. Never returns
// the transparent colour key: "#010203" comes back as KEY_STAND_IN. A k outside 0..1 (a hand-edited
// opacity) clamps each channel to 0..255 instead of producing a colour Tk cannot read.
// Throws std::invalid_argument for a colour that is not "#rrggbb" or a k that is not finite.
std::string blend(std::string_view c1, std::string_view c2, double k);

// The Win32 COLORREF value of "#rrggbb": red in the lowest byte, then green, then blue.
// Throws std::invalid_argument for a malformed colour.
std::uint32_t colorref(std::string_view hex);

}  // namespace qm
