#include "ui/window/repaint.h"

#include "base/pytext.h"
#include "settings/tables.h"
#include "ui/window/colors.h"
#include "ui/window/widgets.h"

namespace qm {

BackgroundFamily::BackgroundFamily() {
  for (std::string_view c : {PANEL, BG, CLEAR_KEY, KEY_STAND_IN}) add(c);
}

void BackgroundFamily::add(std::string_view color) { colors_.insert(py_lower(color)); }

bool BackgroundFamily::contains(std::string_view color) const { return colors_.contains(py_lower(color)); }

void repaint_widget(Tk& tk, const std::string& widget, const RegionPaint& paint) {
  try {
    if (paint.family.contains(tk.call({widget, "cget", "-bg"}))) tk.call({widget, "configure", "-bg", paint.bg});
  } catch (const TclError&) {
    // No background option, or no widget: nothing to repaint.
  }
}

namespace {

void repaint_below(Tk& tk, const std::string& widget, const RegionPaint& paint) {
  repaint_widget(tk, widget, paint);
  for (const std::string& child : tk.call_list({"winfo", "children", widget})) repaint_below(tk, child, paint);
}

}  // namespace

void repaint_tree(Tk& tk, const std::string& widget, const RegionPaint& paint) {
  if (!widget_exists(tk, widget)) return;
  repaint_below(tk, widget, paint);
}

}  // namespace qm
