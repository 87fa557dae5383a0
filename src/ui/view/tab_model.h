// The tab bar as data: what each tab shows and how it is drawn, so that the widgets are rebuilt
// only when this model changes, and the arithmetic of the tab shape.
#pragma once
#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/json.h"
#include "settings/i18n.h"
#include "settings/settings_file.h"

namespace qm {

// One tab as the bar needs it: its title, its own colour and its unread count.
struct TabInput {
  std::string title;
  std::optional<std::string> color;  // "#rrggbb"
  long long unread = 0;
};

struct TabView {
  std::string text;                  // the title, with "  n" on an inactive tab with unread lines
  bool active = false;
  bool unread = false;               // an inactive tab with unread lines
  std::optional<std::string> color;  // the tab's own colour
  std::string fill, outline;         // of the tab's outline polygon
  std::optional<std::string> top_line;  // the active tab's 1-pixel line under its top edge
  std::string title_color;
  bool bold = false;                 // the active tab's title
  bool operator==(const TabView&) const = default;
};

// Everything a rebuild of the bar depends on; equal models draw the same bar.
struct TabBarModel {
  std::vector<TabView> tabs;
  std::string background;  // the feed region's background
  std::string font_family;
  bool operator==(const TabBarModel&) const = default;
};

std::vector<TabView> tab_views(std::span<const TabInput> tabs, long long active);

// The bar for the settings' tabs and active index and the unread counts (tab index -> count).
TabBarModel tab_bar_model(const Tr& tr, const Settings& s,
                          const std::map<long long, long long>& unread, std::string background,
                          std::string font_family);

// A tab record's colour: a non-empty text, else none (null, absent, empty or not a text).
std::optional<std::string> tab_color(const Json& tab);

// The canvas of one tab for a title measured as text_width pixels.
struct TabShape {
  int width = 0, height = 24;
  std::array<int, 12> polygon{};  // x, y of six points
  std::array<int, 4> top_line{};  // x1, y1, x2, y2
  int text_x = 0, text_y = 0;     // the title's centre
  bool operator==(const TabShape&) const = default;
};
TabShape tab_shape(int text_width);

}  // namespace qm
