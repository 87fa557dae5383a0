#include "ui/view/tab_model.h"

#include <algorithm>

#include "settings/tables.h"

namespace qm {

std::vector<TabView> tab_views(std::span<const TabInput> tabs, long long active) {
  std::vector<TabView> views;
  views.reserve(tabs.size());
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    const TabInput& tab = tabs[i];
    TabView v;
    v.active = static_cast<long long>(i) == active;
    // The active tab shows no count and draws the same with or without one.
    v.unread = tab.unread > 0 && !v.active;
    v.color = tab.color;
    v.text = tab.title;
    if (v.unread) v.text += "  " + std::to_string(tab.unread);
    v.fill = v.active ? TAB_ACTIVE : TAB_BG;
    v.outline = v.active ? GOLD_EDGE : LINE;
    if (v.active) v.top_line = tab.color ? *tab.color : std::string(ACCENT);
    if (tab.color)
      v.title_color = *tab.color;
    else if (v.active)
      v.title_color = ACCENT;
    else if (v.unread)
      v.title_color = "#ffe566";
    else
      v.title_color = GOLD_DIM;
    v.bold = v.active;
    views.push_back(std::move(v));
  }
  return views;
}

std::optional<std::string> tab_color(const Json& tab) {
  if (!tab.is_object()) return std::nullopt;
  auto it = tab.find("color");
  if (it == tab.end() || !it->is_string()) return std::nullopt;
  std::string color = it->get<std::string>();
  if (color.empty()) return std::nullopt;
  return color;
}

TabShape tab_shape(int text_width) {
  TabShape s;
  const int w = text_width + 26, h = 24, r = 7;
  s.width = w;
  s.height = h;
  // The bottom edge lies one row below the canvas, so no line closes the tab at the bottom.
  s.polygon = {1, h, 1, r, r, 1, w - r, 1, w - 2, r, w - 2, h};
  s.top_line = {r, 2, w - r, 2};
  s.text_x = w / 2;
  s.text_y = h / 2 + 1;
  return s;
}

long long active_after_delete(long long active, std::size_t tabs_left) {
  return std::max(0LL, std::min(active, static_cast<long long>(tabs_left) - 1));
}

}  // namespace qm
