// What a test reads of another client's windows on the X server: a window's children, where a
// window lies on the screen, and the window a click at the pointer would reach. Include it after
// the standard and project headers: it brings Xlib's macros.
#pragma once
#include <algorithm>
#include <vector>

#include <X11/Xlib.h>

namespace qm::test {

// A window and its rectangle in root coordinates.
struct WindowBox {
  Window id = 0;
  int x = 0, y = 0, w = 0, h = 0;
  int centre_x() const { return x + w / 2; }
  int centre_y() const { return y + h / 2; }
};

inline WindowBox box_of(Display* d, Window w) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a)) return {w};
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return {w, x, y, a.width, a.height};
}

// w's mapped children in stacking order from the bottom; Tk makes a widget's window after those of
// the widgets made before it beside it, so for Tk this is the order the widgets were made in.
inline std::vector<WindowBox> children_of(Display* d, Window w) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  std::vector<WindowBox> out;
  if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return out;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable) out.push_back(box_of(d, kids[i]));
  }
  if (kids) XFree(kids);
  return out;
}

// The first window at or below w that has more than one mapped child (Tk's toplevel window, then
// the frames that only wrap the next one); w itself when none has.
inline Window first_fork(Display* d, Window w) {
  for (int depth = 0; depth < 32; ++depth) {
    const std::vector<WindowBox> kids = children_of(d, w);
    if (kids.size() != 1) return w;
    w = kids[0].id;
  }
  return w;
}

// The children sorted by their place: top to bottom, or right to left.
inline std::vector<WindowBox> top_to_bottom(std::vector<WindowBox> v) {
  std::stable_sort(v.begin(), v.end(), [](const WindowBox& a, const WindowBox& b) { return a.y < b.y; });
  return v;
}
inline std::vector<WindowBox> right_to_left(std::vector<WindowBox> v) {
  std::stable_sort(v.begin(), v.end(), [](const WindowBox& a, const WindowBox& b) { return a.x + a.w > b.x + b.w; });
  return v;
}

// The deepest window under the pointer, as the server finds it for a click (input shapes count).
inline Window window_under_pointer(Display* d) {
  Window w = DefaultRootWindow(d);
  for (int depth = 0; depth < 64; ++depth) {
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (!XQueryPointer(d, w, &root, &child, &rx, &ry, &wx, &wy, &mask) || child == 0) return w;
    w = child;
  }
  return w;
}

// Whether w is inside (or is) ancestor.
inline bool is_inside(Display* d, Window w, Window ancestor) {
  for (int depth = 0; depth < 64 && w != 0; ++depth) {
    if (w == ancestor) return true;
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return false;
    if (kids) XFree(kids);
    w = parent;
  }
  return false;
}

}  // namespace qm::test
