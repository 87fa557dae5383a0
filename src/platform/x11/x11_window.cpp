/*
 * Turns a Tk toplevel's path into X window ids and changes how the window manager and the server
 * treat that window: focus, click-through and stacking; it also tells whether a compositor runs.
 * The path leads to the client id and from there to its parent, the wrapper, which is what gets
 * shaped and restacked. Framed windows are left to Tk's wm commands, while keep_on_top moves
 * frameless ones itself, in the order on_top_restacks decides. Tcl errors and trapped X errors
 * come back as false or nullopt.
 */
#include "platform/x11/x11_window.h"

#include <charconv>
#include <set>
#include <vector>
#include <string_view>

#include "platform/x11/x11_stacking.h"
#include "tk/tk.h"

// Last: Xlib's macros (None, True, Status) would break the headers above.
#include "platform/x11/x11_xlib.h"

#include <X11/extensions/shape.h>

namespace qm::x11 {
namespace {

// Throws TclError when the toplevel is gone, so it has to be called inside the caller's try block.
bool is_override_redirect(Tk& tk, const std::string& toplevel) {
  return tk.call({"wm", "overrideredirect", toplevel}) == "1";
}

bool has_input_shape(Display* d) {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XShapeQueryExtension(d, &event_base, &error_base)) return false;
  if (!XShapeQueryVersion(d, &major, &minor)) return false;
  return major > 1 || (major == 1 && minor >= 1);  // input shapes came with 1.1
}

}  // namespace

std::optional<unsigned long> parse_window_id(const std::string& text) {
  std::string_view s = text;
  if (s.size() < 3 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return std::nullopt;
  // from_chars takes no "0x" prefix in base 16. "0x00200003" gives 2097155.
  s.remove_prefix(2);
  unsigned long id = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), id, 16);
  // The whole text must be used up: "0x12g" stops at the g and is refused, as is a number too
  // large for unsigned long.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return id;
}

std::optional<unsigned long> client_window(Tk& tk, const std::string& toplevel) {
  try {
    return parse_window_id(tk.call({"winfo", "id", toplevel}));
  } catch (const TclError&) {
    return std::nullopt;
  }
}

std::optional<unsigned long> wrapper_window(Tk& tk, const std::string& toplevel) {
  Display* d = display_of(tk);
  const auto client = client_window(tk, toplevel);
  if (!d || !client) return std::nullopt;
  // The client may be destroyed between Tk's answer and the query below; the trap turns that X
  // error into nullopt.
  ErrorTrap trap(d);
  const Window parent = parent_of(d, *client);
  if (!trap.ok() || parent == 0 || parent == DefaultRootWindow(d)) return std::nullopt;  // not wrapped yet
  return parent;
}

bool set_no_activate(Tk& tk, const std::string& toplevel, bool on) {
  try {
    // A window manager leaves override-redirect windows alone and hands them no focus, so there is
    // nothing to set.
    if (is_override_redirect(tk, toplevel)) return true;
    // "active" is Tk's name for WM_HINTS input false: the window manager never gives it the focus.
    tk.call({"wm", "focusmodel", toplevel, on ? "active" : "passive"});
    return true;
  } catch (const TclError&) {
    return false;
  }
}

bool set_click_through(Tk& tk, const std::string& toplevel, bool on) {
  Display* d = display_of(tk);
  const auto wrapper = wrapper_window(tk, toplevel);
  if (!d || !wrapper || !has_input_shape(d)) return false;
  ErrorTrap trap(d);
  // Zero rectangles make an empty input region, so the pointer reaches whatever lies below while
  // the drawn shape stays. A None mask removes the region, which restores the default input area.
  if (on)
    XShapeCombineRectangles(d, *wrapper, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  else
    XShapeCombineMask(d, *wrapper, ShapeInput, 0, 0, None, ShapeSet);
  return trap.ok();
}

bool keep_on_top(Tk& tk, const std::string& toplevel, const OwnWindows& own) {
  try {
    if (!is_override_redirect(tk, toplevel)) {
      // Asked first, so repeated calls don't set the attribute again.
      if (tk.call({"wm", "attributes", toplevel, "-topmost"}) != "1")
        tk.call({"wm", "attributes", toplevel, "-topmost", true});
      return true;
    }
  } catch (const TclError&) {
    return false;
  }
  Display* d = display_of(tk);
  const auto wrapper = wrapper_window(tk, toplevel);
  if (!d || !wrapper) return false;
  ErrorTrap trap(d);
  // The root's child that holds each own window: the window itself, or its window manager's frame.
  auto tops = [&](const std::vector<std::string>& paths) {
    // Paths without a wrapper are skipped, and the window itself is left out, since it can't be
    // its own sibling. The set also folds several paths under one top window into one entry.
    std::set<unsigned long> out;
    for (const std::string& p : paths)
      if (const auto w = wrapper_window(tk, p))
        if (const Window t = top_of(d, *w); t != 0 && t != *wrapper) out.insert(t);
    return out;
  };
  const std::set<unsigned long> above = tops(own.above), below = tops(own.below);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  // The server lists children from bottom to top, the order on_top_restacks expects.
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return false;
  const std::vector<unsigned long> order(children, children + n);
  if (children) XFree(children);
  auto describe = [d](unsigned long w) {
    XWindowAttributes a{};
    // An empty answer counts as not viewable, so the walk passes over it.
    if (!XGetWindowAttributes(d, w, &a)) return StackedWindow{};  // gone meanwhile
    // x and y give the border's outer corner but width and height leave the border out: width 200
    // with border 1 covers 202.
    return StackedWindow{a.map_state == IsViewable,
                         {a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width}};
  };
  // The requests form a chain and must go out in order: with D the lowest own window above and A,
  // B the followers, main goes below D, A below main, B below A.
  for (const Restack& r : on_top_restacks(order, *wrapper, above, below, describe)) {
    if (r.sibling == 0) {
      XRaiseWindow(d, r.window);
      continue;
    }
    // Both are children of the root and without frame, so the server stacks them as asked.
    XWindowChanges changes{};
    changes.sibling = r.sibling;
    changes.stack_mode = Below;
    XConfigureWindow(d, r.window, CWSibling | CWStackMode, &changes);
  }
  return trap.ok();
}

std::optional<bool> compositor_present(Tk& tk) {
  Display* d = display_of(tk);
  const auto client = client_window(tk, ".");
  if (!d || !client) return std::nullopt;
  ErrorTrap trap(d);
  XWindowAttributes attrs{};
  if (!XGetWindowAttributes(d, *client, &attrs) || !trap.ok()) return std::nullopt;
  // Each screen has its own selection, "_NET_WM_CM_S0" for screen 0, and a compositing manager
  // owns it while it runs. No owner gives false; nullopt means that the question could not be
  // answered.
  const std::string name = "_NET_WM_CM_S" + std::to_string(XScreenNumberOfScreen(attrs.screen));
  const Window owner = XGetSelectionOwner(d, XInternAtom(d, name.c_str(), False));
  if (!trap.ok()) return std::nullopt;
  return owner != 0;
}

}  // namespace qm::x11
