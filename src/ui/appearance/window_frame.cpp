// The frame's controls applied to the real window; the arithmetic is in frame_math.
#include "settings/tables.h"
#include "ui/appearance/appearance.h"

namespace qm {
namespace {

int int_of(Tk& tk, std::initializer_list<Arg> words) { return static_cast<int>(tk.call_int(words)); }

// The minimum size first: Tk raises a geometry below it to it.
void apply_sizing(Tk& tk, const WindowSizing& sizing) {
  tk.call({"wm", "minsize", ".", sizing.min_width, sizing.min_height});
  if (!sizing.geometry.empty()) tk.call({"wm", "geometry", ".", sizing.geometry});
}

}  // namespace

void Appearance::_update_mode_btn() {
  window_.show_mode(pipeline_.t(mode_button_key(pipeline_.settings())), tcl_list(font_words(fonts().mode)));
}

void Appearance::toggle_mode() {
  pipeline_.set_mode(next_mode(pipeline_.settings()));
  _update_mode_btn();
  renders_.request_render();
}

void Appearance::toggle_collapse() {
  Tk& tk = tk_;
  if (!collapse_.collapsed()) {
    _remember_geometry();
    const std::string full = tk.call({"wm", "geometry", "."});
    window_.set_collapsed(true);
    tk.call({"update", "idletasks"});
    apply_sizing(tk, collapse_.collapse(full, int_of(tk, {"winfo", "width", "."}), window_.header_height()));
  } else {
    window_.set_collapsed(false);
    apply_sizing(tk, collapse_.expand());
  }
  window_.show_collapse_glyph(collapse_.button_text());
}

void Appearance::_drag_start(int x_root, int y_root) {
  // The position `wm geometry` takes is that of the window manager's frame; on X11 `winfo x`
  // gives the inner window's, and a framed window would jump by the frame at the first motion.
  int x = int_of(tk_, {"winfo", "x", "."}), y = int_of(tk_, {"winfo", "y", "."});
  const auto g = parse_tk_geometry(tk_.call({"wm", "geometry", "."}));
  if (g && g->has_position && !g->x_from_right && !g->y_from_bottom) {
    x = g->x;
    y = g->y;
  }
  drag_ = drag_start(x_root, y_root, x, y);
}

void Appearance::_drag_move(int x_root, int y_root) {
  if (auto to = drag_move(drag_, x_root, y_root, setting_bool(pipeline_.settings(), "locked", false)))
    tk_.call({"wm", "geometry", ".", *to});
}

void Appearance::_resize_start(int x_root, int y_root) {
  resize_ = resize_start(x_root, y_root, int_of(tk_, {"winfo", "width", "."}), int_of(tk_, {"winfo", "height", "."}));
}

void Appearance::_resize_move(int x_root, int y_root) {
  if (auto to = resize_move(resize_, x_root, y_root, setting_bool(pipeline_.settings(), "locked", false)))
    tk_.call({"wm", "geometry", ".", *to});
}

void Appearance::_remember_geometry() {
  if (!collapse_.remembers_geometry()) return;
  // Tk reports a new size only once its idle round has applied it, and the release may come
  // before that round: the size of the last motion would be lost.
  tk_.call({"update", "idletasks"});
  pipeline_.store_geometry(tk_.call({"wm", "geometry", "."}));
}

void Appearance::quit() {
  _remember_geometry();
  destroy_backs();
  pipeline_.stop_capture();
  tk_.quit();
}

}  // namespace qm
