// The main window is painted in three bands, each of which can take its own look (or be a hole
// in the window): the header, the chat area with its tab bar, and the foot below them.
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
