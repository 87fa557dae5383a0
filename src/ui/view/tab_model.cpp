#include "ui/view/tab_model.h"

#include "app/labels.h"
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

TabBarModel tab_bar_model(const Tr& tr, const Settings& s,
                          const std::map<long long, long long>& unread, std::string background,
                          std::string font_family) {
  std::vector<TabInput> inputs;
  const Json& tabs = setting_list(s, "tabs");
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    auto n = unread.find(static_cast<long long>(i));
    inputs.push_back({tab_title(tr, tabs[i]), tab_color(tabs[i]), n == unread.end() ? 0 : n->second});
  }
  return {tab_views(inputs, setting_int(s, "active_tab")), std::move(background),
          std::move(font_family)};
}

std::optional<std::string> tab_color(const Json& tab) {
  if (!tab.is_object()) return std::nullopt;
  auto it = tab.find("color");
  if (it == tab.end() || !it->is_string()) return std::nullopt;
  std::string color = it->get<std::string>();
  if (!is_hex_color(color)) return std::nullopt;  // empty: no colour; anything else: hand-edited
  return color;
}

TabShape tab_shape(int text_width) {
  TabShape s;
  const int w = text_width + 26, h = 24, r = 7;
  s.width = w;
  s.height = h;
  // The outline's bottom runs at y = h, just outside the canvas, so the tab stays open towards
  // the feed below it.
  s.polygon = {1, h, 1, r, r, 1, w - r, 1, w - 2, r, w - 2, h};
  s.top_line = {r, 2, w - r, 2};
  s.text_x = w / 2;
  s.text_y = h / 2 + 1;
  return s;
}

}  // namespace qm
