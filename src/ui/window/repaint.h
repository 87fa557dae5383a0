// A look change repaints widgets by the colour they have, not by name: each part can repaint its
// own subtree without a list of its widgets, and a swatch or an accent keeps its colour.
#pragma once
#include <set>
#include <string>
#include <string_view>

#include "tk/tk.h"

namespace qm {

// The program's own backgrounds and every colour a region has been given in this run, so that a
// later look change still finds the widgets an earlier one painted. Case is ignored because Tk
// gives a colour back as it was written.
class BackgroundFamily {
 public:
  BackgroundFamily();
  void add(std::string_view color);
  bool contains(std::string_view color) const;

 private:
  std::set<std::string, std::less<>> colors_;
};

// A region's new background and the backgrounds it replaces.
struct RegionPaint {
  std::string bg;
  BackgroundFamily family;
};

// The widget alone; one without a background, or one already gone, keeps what it has.
void repaint_widget(Tk& tk, const std::string& widget, const RegionPaint& paint);
// The widget and everything below it, when it exists.
void repaint_tree(Tk& tk, const std::string& widget, const RegionPaint& paint);

}  // namespace qm
