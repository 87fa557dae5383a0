// Where the main window opens. A saved geometry can be stale (a monitor gone, a hand edit), and a
// window opened off every screen could not be reached, so only a sound one is used; otherwise the
// window goes near the bottom-left corner of the screen.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "platform/platform.h"

namespace qm {

inline constexpr int kDefaultWidth = 480;
inline constexpr int kDefaultHeight = 400;
inline constexpr int kDefaultLeft = 40;
inline constexpr int kDefaultBottomGap = 110;  // the window's lower edge sits this far above the screen's
inline constexpr int kMinWidth = 300;
inline constexpr int kMinHeight = 180;

// A Tk geometry text: "=WxH", "WxH±X±Y" or "±X±Y", as Tk's `wm geometry` reads it.
struct TkGeometry {
  std::optional<int> width, height;  // both or neither
  bool has_position = false;
  bool x_from_right = false;   // "-X": the window's right edge X pixels left of the screen's right edge
  bool y_from_bottom = false;  // "-Y": likewise from the bottom
  int x = 0, y = 0;            // may be negative ("+-20")
};

// nullopt for text Tk would refuse, and for sizes or offsets an X window cannot have (beyond 32767).
std::optional<TkGeometry> parse_tk_geometry(std::string_view text);

// The default place on a screen of that height: 480x400 at x 40, lower edge 110 pixels above the
// bottom, top edge 0 on a screen under 510 pixels.
std::string default_placement(int screen_height);

// The geometry text the main window starts with. saved is the `geometry` setting: it is used
// unchanged when it is a non-empty text that Tk can read and that leaves some part of the window on
// one of the monitors. A malformed text, a value of another type, or a window wholly off every
// monitor gives the default place. monitors: the monitor rectangles (without the bounding entry);
// when empty, the screen 0,0 to screen_width x screen_height stands in.
std::string place_window_geometry(const Json& saved, int screen_width, int screen_height,
                                  const std::vector<ScreenRect>& monitors);

}  // namespace qm
