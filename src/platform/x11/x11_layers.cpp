#include "platform/x11/x11_layers.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "platform/x11/x11_window.h"
#include "tk/tk.h"

// Last: Xlib's macros (None, True, Status) would break the headers above.
#include "platform/x11/x11_xlib.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/shape.h>

namespace qm::x11 {
namespace {

// Scales an 8-bit channel into the bits of a visual's mask.
std::uint32_t channel_bits(std::uint32_t value8, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const std::uint32_t top = (bits >= 32) ? 0xffffffffu : ((1u << bits) - 1);
  const std::uint32_t scaled = static_cast<std::uint32_t>((value8 * static_cast<std::uint64_t>(top) + 127) / 255);
  return (scaled << shift) & static_cast<std::uint32_t>(mask);
}

// Makes a compositing manager paint the whole window again. xcompmgr does not show the first
// holes of a window that had none (what lies below them stays unpainted until something there
// changes), but it repaints a window whose opacity property changes: so the property is written
// again with the value it has (fully opaque when it has none).
void repaint_below(Display* d, Window wrapper) {
  const Atom opacity = XInternAtom(d, "_NET_WM_WINDOW_OPACITY", False);
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  unsigned long value = 0xffffffffUL;
  if (XGetWindowProperty(d, wrapper, opacity, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) ==
          Success &&
      data && format == 32 && n == 1)
    value = *reinterpret_cast<unsigned long*>(data);
  if (data) XFree(data);
  XChangeProperty(d, wrapper, opacity, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
}

}  // namespace

std::vector<ShapeRect> kept_rectangles(const std::uint32_t* pixels, int w, int h, std::size_t stride,
                                       std::uint32_t key, std::uint32_t mask) {
  std::vector<ShapeRect> out;
  std::vector<std::pair<int, int>> prev, cur;  // runs of kept pixels: start, length
  std::size_t band = 0;                        // where the rectangles of the last band start
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * stride;
    cur.clear();
    for (int x = 0; x < w;) {
      while (x < w && (row[x] & mask) == key) ++x;
      const int start = x;
      while (x < w && (row[x] & mask) != key) ++x;
      if (x > start) cur.emplace_back(start, x - start);
    }
    if (y > 0 && cur == prev) {
      for (std::size_t i = band; i < out.size(); ++i) ++out[i].height;
      continue;
    }
    band = out.size();
    for (const auto& [x, len] : cur) out.push_back({x, y, len, 1});
    prev.swap(cur);
  }
  return out;
}

std::uint32_t pixel_of(std::uint32_t rgb, unsigned long red_mask, unsigned long green_mask,
                       unsigned long blue_mask) {
  return channel_bits((rgb >> 16) & 0xff, red_mask) | channel_bits((rgb >> 8) & 0xff, green_mask) |
         channel_bits(rgb & 0xff, blue_mask);
}

bool layers_supported(Tk& tk) {
  Display* d = display_of(tk);
  if (!d) return false;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XShapeQueryExtension(d, &event_base, &error_base)) return false;
  if (!XCompositeQueryExtension(d, &event_base, &error_base)) return false;
  if (!XCompositeQueryVersion(d, &major, &minor)) return false;
  return major > 0 || minor >= 2;  // naming a window's pixmap came with 0.2
}

std::optional<WindowState> window_state(Tk& tk, const std::string& toplevel) {
  Display* d = display_of(tk);
  const auto wrapper = wrapper_window(tk, toplevel);
  if (!d || !wrapper) return std::nullopt;
  ErrorTrap trap(d);
  XWindowAttributes a{};
  int x = 0, y = 0;
  Window child = 0;
  if (!XGetWindowAttributes(d, *wrapper, &a) ||
      !XTranslateCoordinates(d, *wrapper, DefaultRootWindow(d), 0, 0, &x, &y, &child) || !trap.ok())
    return std::nullopt;
  return WindowState{*wrapper, a.map_state != IsUnmapped, {x, y, a.width, a.height}};
}

bool stack_below(Tk& tk, const std::string& window, const std::string& sibling) {
  Display* d = display_of(tk);
  const auto w = wrapper_window(tk, window);
  const auto s = wrapper_window(tk, sibling);
  if (!d || !w || !s) return false;
  ErrorTrap trap(d);
  const Window top = top_of(d, *w);
  const Window below = top_of(d, *s);
  if (!trap.ok() || top != *w || below == 0 || below == top) return false;
  XWindowChanges changes{};
  changes.sibling = below;
  changes.stack_mode = Below;
  XConfigureWindow(d, top, CWSibling | CWStackMode, &changes);
  return trap.ok();
}

struct KeyHoles::State {
  struct Shape {
    int x = 0, y = 0;
    std::vector<ShapeRect> rects;
    bool holes = false;
  };
  std::set<Window> redirected;    // client windows
  std::map<Window, Shape> shapes;  // wrapper -> the shape last set on it

  // Shared memory for reading pixels, attached to one display; broken: the server cannot use it
  // (a remote display), so every read goes through XGetImage.
  Display* shm_display = nullptr;
  bool shm_broken = false;
  XShmSegmentInfo shm{};
  std::size_t shm_size = 0;
  XImage* image = nullptr;  // header over the segment, for the last size read
  std::vector<std::uint32_t> converted;

  ~State() { drop_segment(false); }

  void drop_image() {
    if (image) {
      image->data = nullptr;  // the segment is not the image's to free
      XDestroyImage(image);
      image = nullptr;
    }
  }
  // detach: the display is still open, so the server lets go of the segment now.
  void drop_segment(bool detach) {
    drop_image();
    if (shm_size) {
      if (detach && shm_display) {
        XShmDetach(shm_display, &shm);
        XSync(shm_display, False);
      }
      shmdt(shm.shmaddr);
    }
    shm = {};
    shm_size = 0;
  }

  bool attach(Display* d, std::size_t bytes) {
    drop_segment(true);
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* addr = shmat(id, nullptr, 0);
    if (addr == reinterpret_cast<void*>(-1)) {
      shmctl(id, IPC_RMID, nullptr);
      return false;
    }
    shm.shmid = id;
    shm.shmaddr = static_cast<char*>(addr);
    shm.readOnly = False;
    ErrorTrap trap(d);
    const bool attached = XShmAttach(d, &shm) && trap.ok();
    // Gone from the system once both sides have let go.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
      shmdt(addr);
      shm = {};
      return false;
    }
    shm_size = bytes;
    return true;
  }

  // The rectangles of kept pixels of drawable's w x h area at (x, y); nullopt when it cannot be
  // read.
  std::optional<std::vector<ShapeRect>> read(Display* d, Drawable drawable, Visual* visual, int depth, int x, int y,
                                             int w, int h, std::uint32_t key, std::uint32_t mask) {
    if (d != shm_display) {
      // Another connection: the old one's segment stays with it until that connection ends.
      drop_image();
      if (shm_size) shmdt(shm.shmaddr);
      shm = {};
      shm_size = 0;
      shm_display = d;
      shm_broken = !XShmQueryExtension(d);
    }
    if (!shm_broken) {
      if (auto rects = read_shared(d, drawable, visual, depth, x, y, w, h, key, mask)) return rects;
    }
    XImage* img = XGetImage(d, drawable, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!img) return std::nullopt;
    auto rects = rects_of(img, key, mask);
    XDestroyImage(img);
    return rects;
  }

  std::optional<std::vector<ShapeRect>> read_shared(Display* d, Drawable drawable, Visual* visual, int depth, int x,
                                                    int y, int w, int h, std::uint32_t key, std::uint32_t mask) {
    if (!image || image->width != w || image->height != h || image->depth != depth) {
      drop_image();
      image = XShmCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &shm,
                              static_cast<unsigned>(w), static_cast<unsigned>(h));
      if (!image) return std::nullopt;
      const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(h);
      if (bytes > shm_size) {
        XImage* keep = image;
        image = nullptr;
        // Some room to grow, so that a window made a little larger does not need a new one.
        if (!attach(d, bytes + bytes / 4)) {
          keep->data = nullptr;
          XDestroyImage(keep);
          shm_broken = true;
          return std::nullopt;
        }
        image = keep;
      }
      image->data = shm.shmaddr;
    }
    ErrorTrap trap(d);
    if (!XShmGetImage(d, drawable, image, x, y, AllPlanes) || !trap.ok()) return std::nullopt;
    return rects_of(image, key, mask);
  }

  std::vector<ShapeRect> rects_of(XImage* img, std::uint32_t key, std::uint32_t mask) {
    const bool native = img->bits_per_pixel == 32 &&
                        img->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst) &&
                        img->bytes_per_line % 4 == 0;
    if (native)
      return kept_rectangles(reinterpret_cast<const std::uint32_t*>(img->data), img->width, img->height,
                             static_cast<std::size_t>(img->bytes_per_line) / 4, key, mask);
    converted.resize(static_cast<std::size_t>(img->width) * static_cast<std::size_t>(img->height));
    for (int yy = 0; yy < img->height; ++yy)
      for (int xx = 0; xx < img->width; ++xx)
        converted[static_cast<std::size_t>(yy) * img->width + xx] = static_cast<std::uint32_t>(XGetPixel(img, xx, yy));
    return kept_rectangles(converted.data(), img->width, img->height, static_cast<std::size_t>(img->width), key,
                           mask);
  }
};

KeyHoles::KeyHoles() : st_(std::make_unique<State>()) {}

KeyHoles::~KeyHoles() {
  // Detach only from a display that is surely still open: Tk's live one.
  if (st_->shm_display && st_->shm_display == static_cast<Display*>(live_x_display())) st_->drop_segment(true);
}

bool KeyHoles::cut(Tk& tk, const std::string& toplevel, std::uint32_t key) {
  Display* d = display_of(tk);
  const auto client = client_window(tk, toplevel);
  const auto wrapper = wrapper_window(tk, toplevel);
  if (!d || !client || !wrapper) return false;

  XWindowAttributes a{};
  {
    ErrorTrap trap(d);
    if (!XGetWindowAttributes(d, *client, &a) || !trap.ok()) return false;
  }
  // Composite names the pixmap of a viewable window only.
  if (a.map_state != IsViewable || a.width <= 0 || a.height <= 0 || !a.visual || a.visual->c_class != TrueColor)
    return false;
  const std::uint32_t mask = static_cast<std::uint32_t>(a.visual->red_mask | a.visual->green_mask | a.visual->blue_mask);
  const std::uint32_t key_pixel = pixel_of(key, a.visual->red_mask, a.visual->green_mask, a.visual->blue_mask);
  const int bw = a.border_width;

  std::optional<std::vector<ShapeRect>> rects;
  for (int attempt = 0; attempt < 2 && !rects; ++attempt) {
    const bool fresh = st_->redirected.insert(*client).second;
    ErrorTrap trap(d);
    if (fresh) {
      XCompositeRedirectWindow(d, *client, CompositeRedirectAutomatic);
      st_->shapes.erase(*wrapper);
    }
    const Pixmap pixmap = XCompositeNameWindowPixmap(d, *client);
    if (trap.ok()) rects = st_->read(d, pixmap, a.visual, a.depth, bw, bw, a.width, a.height, key_pixel, mask);
    XFreePixmap(d, pixmap);
    const bool ok = trap.ok();
    if (!ok) rects.reset();
    if (rects || fresh) break;
    // A window of this id that was never redirected (ids of destroyed windows come back).
    st_->redirected.erase(*client);
  }
  if (!rects) return false;

  State::Shape& last = st_->shapes[*wrapper];
  const int x = a.x + bw, y = a.y + bw;
  if (last.x == x && last.y == y && last.rects == *rects && !last.rects.empty()) return true;

  const bool holes = *rects != std::vector<ShapeRect>{{0, 0, a.width, a.height}};
  ErrorTrap trap(d);
  if (!holes) {
    XShapeCombineMask(d, *wrapper, ShapeBounding, 0, 0, None, ShapeSet);
  } else {
    std::vector<XRectangle> xr;
    xr.reserve(rects->size());
    for (const ShapeRect& r : *rects)
      xr.push_back({static_cast<short>(r.x), static_cast<short>(r.y), static_cast<unsigned short>(r.width),
                    static_cast<unsigned short>(r.height)});
    XShapeCombineRectangles(d, *wrapper, ShapeBounding, x, y, xr.data(), static_cast<int>(xr.size()), ShapeSet,
                            YXBanded);
    if (!last.holes) repaint_below(d, *wrapper);
  }
  if (!trap.ok()) {
    st_->shapes.erase(*wrapper);
    return false;
  }
  last.x = x;
  last.y = y;
  last.holes = holes;
  last.rects = std::move(*rects);
  return true;
}

bool KeyHoles::clear(Tk& tk, const std::string& toplevel) {
  Display* d = display_of(tk);
  const auto wrapper = wrapper_window(tk, toplevel);
  if (!d || !wrapper) return false;
  st_->shapes.erase(*wrapper);
  ErrorTrap trap(d);
  XShapeCombineMask(d, *wrapper, ShapeBounding, 0, 0, None, ShapeSet);
  return trap.ok();
}

}  // namespace qm::x11
