// The round buttons are drawn on canvases; their coordinates are worked out here so the geometry
// can be checked without one.
#pragma once
#include <array>
#include <string_view>
#include <vector>

namespace qm {

struct CloseButtonShape {
  std::array<double, 4> ring;     // oval box x1 y1 x2 y2
  std::array<double, 4> stroke1;  // "\" line
  std::array<double, 4> stroke2;  // "/" line
};
// For a canvas of d x d pixels (18 by default).
CloseButtonShape close_button_shape(int d = 18);

inline constexpr int kRoundArrowSize = 20;
inline constexpr std::array<double, 4> kRoundArrowCircle{1, 1, 18, 18};

struct RoundArrowShape {
  std::vector<double> triangle;  // x y x y x y
  bool has_bar = false;          // the "bottom" kind: a bar under the point
  std::array<double, 4> bar{};   // line x1 y1 x2 y2, width 2
};
// "up", "down", or any other kind ("bottom").
RoundArrowShape round_arrow_shape(std::string_view kind);

}  // namespace qm
