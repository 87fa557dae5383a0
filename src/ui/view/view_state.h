// What the chat view and the tab bar show now, kept between redraws so that a redraw only edits
// what changed and a tab bar that would look the same is left standing.
#pragma once
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui/view/layout.h"
#include "ui/view/tab_model.h"

namespace qm {

struct ViewState {
  // The text widget drawn into (a rebuilt window brings a fresh, empty one) and its layout.
  std::string text_widget;
  ViewLayout drawn;
  bool drawn_any = false;  // false: nothing written into text_widget yet
  // Message ids whose "m"/"p" tags carry their bindings in text_widget.
  std::set<long long> bound_m, bound_p;
  // Index positions Tk counts for a character outside the BMP (0: not asked yet).
  int wide_chars = 0;

  // The tab bar drawn into tab_bar.
  std::string tab_bar;
  std::optional<TabBarModel> tabs;
  std::vector<std::string> tab_canvases;  // one per tab, in order
  // The last press on a tab: a rebuild replaces the tab's canvas, so Tk cannot see the second
  // press of a double click on the new one as such; these tell it instead.
  long long last_press_index = -1;
  long long last_press_time = 0;  // the event's %t, in milliseconds
};

// The double-click window of the tab bar, in milliseconds.
inline constexpr long long kTabDoubleClickMs = 500;

}  // namespace qm
