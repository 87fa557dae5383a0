// Repainting a band of widgets in a new background. Only widgets whose background is one of the
// backgrounds in use change; a button or a swatch with a colour of its own keeps it. Each part
// repaints the widgets it made, with what the appearance works out for it.
#pragma once
#include <set>
#include <string>
#include <string_view>

#include "tk/tk.h"

namespace qm {

// The colours that count as a background when a region is repainted: the panel and chat
// backgrounds, the colour key and its stand-in, and every look colour used in this run, compared
// in lower case.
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
