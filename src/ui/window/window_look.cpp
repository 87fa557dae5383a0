// What the appearance works out, applied to the window's own widgets: the frames' backgrounds,
// the title's font, the layout mode and collapse buttons, and where the regions are.
#include "settings/tables.h"
#include "ui/window/colors.h"
#include "ui/window/main_window.h"
#include "ui/window/widgets.h"

namespace qm {

bool MainWindow::exists(const std::string& widget) { return widget_exists(tk_, widget); }

void MainWindow::restyle(const WindowLook& look) {
  Tk& tk = tk_;
  if (exists(w_.border)) tk.call({w_.border, "configure", "-bg", FRAME_OUT});
  if (exists(w_.inner)) tk.call({w_.inner, "configure", "-bg", FRAME_IN});
  if (exists(w_.wrap)) tk.call({w_.wrap, "configure", "-bg", look.layered ? CLEAR_KEY : BG});
  repaint_tree(tk, w_.head, look.head);
  // The region frames alone: what the other parts built inside them is theirs to repaint.
  repaint_widget(tk, w_.tabbar, look.feed);
  repaint_widget(tk, w_.body, look.feed);
  repaint_tree(tk, w_.onboard, look.feed);
  repaint_widget(tk, w_.rep, look.foot);
  repaint_tree(tk, w_.pause_row, look.foot);
  for (const std::string& w : {w_.status_bar, w_.grip, w_.upd}) repaint_widget(tk, w, look.foot);
}

void MainWindow::set_title_font(const std::string& font) {
  if (exists(w_.title)) tk_.call({w_.title, "configure", "-font", font});
}

void MainWindow::show_mode(const std::string& text, const std::string& font) {
  tk_.call({w_.btn_mode, "configure", "-text", text, "-font", font});
}

void MainWindow::show_collapse_glyph(std::string_view glyph) {
  tk_.call({w_.btn_collapse, "configure", "-text", glyph});
}

int MainWindow::header_height() { return static_cast<int>(tk_.call_int({"winfo", "reqheight", w_.head})); }

void MainWindow::show_link_color(const std::string& color) {
  if (exists(w_.dot)) tk_.call({w_.dot, "configure", "-fg", color});
}

std::vector<ScreenRect> MainWindow::region_areas(Region r) {
  switch (r) {
    case Region::head: return mapped_areas(tk_, {w_.head});
    case Region::feed: return mapped_areas(tk_, {w_.tabbar, w_.body});
    case Region::foot: break;
  }
  return mapped_areas(tk_, {w_.rep, w_.status_bar});
}

std::vector<ScreenRect> mapped_areas(Tk& tk, const std::vector<std::string>& widgets) {
  std::vector<ScreenRect> mapped;
  for (const std::string& w : widgets) {
    try {
      if (tk.call({"winfo", "ismapped", w}) != "1") continue;
      mapped.push_back({static_cast<int>(tk.call_int({"winfo", "rootx", w})),
                        static_cast<int>(tk.call_int({"winfo", "rooty", w})),
                        static_cast<int>(tk.call_int({"winfo", "width", w})),
                        static_cast<int>(tk.call_int({"winfo", "height", w}))});
    } catch (const TclError&) {
      // A widget that does not exist is not on the screen.
    }
  }
  return mapped;
}

}  // namespace qm
