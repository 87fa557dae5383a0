// The three bands of the main window that each take a look of their own: the header, the chat
// area with its tab bar, and the foot with the reply area and the status bar.
#pragma once
#include <array>
#include <string_view>

namespace qm {

enum class Region { head, feed, foot };
inline constexpr std::array<Region, 3> kRegions{Region::head, Region::feed, Region::foot};

inline std::string_view region_name(Region r) {
  switch (r) {
    case Region::head: return "head";
    case Region::feed: return "feed";
    case Region::foot: break;
  }
  return "foot";
}

}  // namespace qm
