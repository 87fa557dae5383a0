#include "platform/x11/x11_capture.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace qm {
namespace {

constexpr std::size_t kMaxPixels = std::size_t(1) << 28;  // far beyond any screen; bounds the buffer

std::string error_text(const char* what, const xcb_generic_error_t* e) {
  return std::string(what) + " failed (X error " + std::to_string(e ? e->error_code : 0) + ")";
}

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbPtr = std::unique_ptr<T, FreeDeleter>;

int mask_shift(std::uint32_t mask) {
  if (mask == 0) return -1;
  int s = 0;
  while (!(mask & 1u)) {
    mask >>= 1;
    ++s;
  }
  return mask == 0xffu ? s : -1;  // only 8-bit channels are read
}

class X11Capture : public CaptureContext {
 public:
  X11Capture(const char* display, bool allow_shm) {
    int screen_num = 0;
    conn_ = xcb_connect(display, &screen_num);
    if (!conn_ || xcb_connection_has_error(conn_)) {
      if (conn_) xcb_disconnect(conn_);
      conn_ = nullptr;
      throw PlatformError("cannot connect to the X server");
    }
    const xcb_setup_t* setup = xcb_get_setup(conn_);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screen_num && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) fail("no such X screen");
    const xcb_screen_t* scr = it.data;
    root_ = scr->root;
    root_w_ = scr->width_in_pixels;
    root_h_ = scr->height_in_pixels;
    depth_ = scr->root_depth;
    find_format(setup, scr);
    if (allow_shm) init_shm();
  }

  ~X11Capture() override {
    release_segment();
    if (conn_) xcb_disconnect(conn_);
  }
  X11Capture(const X11Capture&) = delete;
  X11Capture& operator=(const X11Capture&) = delete;

  std::vector<ScreenRect> monitors() override {
    check_connection();
    std::vector<ScreenRect> mons = randr_monitors();
    if (mons.empty()) {
      refresh_root_size();
      mons.push_back({0, 0, root_w_, root_h_});
    }
    int l = mons[0].left, t = mons[0].top, r = l + mons[0].width, b = t + mons[0].height;
    for (const ScreenRect& m : mons) {
      l = std::min(l, m.left);
      t = std::min(t, m.top);
      r = std::max(r, m.left + m.width);
      b = std::max(b, m.top + m.height);
    }
    mons.insert(mons.begin(), ScreenRect{l, t, r - l, b - t});
    return mons;
  }

  void grab_in_place(const ScreenRect& r, const std::function<void(const std::uint8_t* bgra)>& use) override {
    // The common case, a rectangle inside the screen, is read where the server put it.
    const bool inside = r.left >= 0 && r.top >= 0 && r.width > 0 && r.height > 0 &&
                        static_cast<long long>(r.left) + r.width <= root_w_ &&
                        static_cast<long long>(r.top) + r.height <= root_h_;
    if (inside && native_bgra_ && shm_ok_) {
      check_connection();
      const std::size_t bytes = static_cast<std::size_t>(r.width) * r.height * 4;
      if (bytes <= kMaxPixels * 4 && ensure_segment(bytes) && shm_fetch(r)) {
        use(shm_addr_);
        return;
      }
    }
    CaptureContext::grab_in_place(r, use);
  }

  PixelImage grab(const ScreenRect& r) override {
    if (r.width < 0 || r.height < 0) throw PlatformError("negative grab size");
    const std::size_t w = static_cast<std::size_t>(r.width), h = static_cast<std::size_t>(r.height);
    if (w * h > kMaxPixels) throw PlatformError("grab rectangle too large");
    check_connection();
    PixelImage out;
    out.width = r.width;
    out.height = r.height;
    for (int attempt = 0; attempt < 2; ++attempt) {
      // Pixels outside the root window read as black.
      const long long x0 = std::max<long long>(r.left, 0), y0 = std::max<long long>(r.top, 0);
      const long long x1 = std::min<long long>(static_cast<long long>(r.left) + r.width, root_w_);
      const long long y1 = std::min<long long>(static_cast<long long>(r.top) + r.height, root_h_);
      if (x0 >= x1 || y0 >= y1) {
        out.bgra.assign(w * h * 4, 0);
        return out;
      }
      const ScreenRect part{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                            static_cast<int>(y1 - y0)};
      bool bad_match = false;
      if (fetch(part, r, out, bad_match)) return out;
      if (!bad_match) break;
      refresh_root_size();  // the screen changed size since we last looked
    }
    throw PlatformError(last_error_.empty() ? "screen grab failed" : last_error_);
  }

 private:
  [[noreturn]] void fail(const std::string& text) {
    xcb_disconnect(conn_);
    conn_ = nullptr;
    throw PlatformError(text);
  }

  void check_connection() {
    if (xcb_connection_has_error(conn_)) throw PlatformError("the connection to the X server is broken");
  }

  void find_format(const xcb_setup_t* setup, const xcb_screen_t* scr) {
    int bpp = 0;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
      if (f.data->depth == depth_) bpp = f.data->bits_per_pixel;
    lsb_first_ = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    for (auto d = xcb_screen_allowed_depths_iterator(scr); d.rem; xcb_depth_next(&d)) {
      if (d.data->depth != depth_) continue;
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
        if (v.data->visual_id != scr->root_visual) continue;
        rshift_ = mask_shift(v.data->red_mask);
        gshift_ = mask_shift(v.data->green_mask);
        bshift_ = mask_shift(v.data->blue_mask);
      }
    }
    if (bpp != 32 || rshift_ < 0 || gshift_ < 0 || bshift_ < 0) fail("unsupported screen pixel format");
    native_bgra_ = lsb_first_ && rshift_ == 16 && gshift_ == 8 && bshift_ == 0;
  }

  void init_shm() {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn_, &xcb_shm_id);
    if (!ext || !ext->present) return;
    xcb_generic_error_t* err = nullptr;
    XcbPtr<xcb_shm_query_version_reply_t> ver(xcb_shm_query_version_reply(conn_, xcb_shm_query_version(conn_), &err));
    std::free(err);
    shm_ok_ = static_cast<bool>(ver);
  }

  // A segment of at least `bytes`, attached on both sides; false when MIT-SHM cannot be used.
  bool ensure_segment(std::size_t bytes) {
    if (seg_ && shm_size_ >= bytes) return true;
    release_segment();
    const std::size_t size = std::max<std::size_t>(bytes, std::size_t(1) << 20);
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* addr = shmat(id, nullptr, 0);
    if (addr == reinterpret_cast<void*>(-1)) {
      shmctl(id, IPC_RMID, nullptr);
      return false;
    }
    const xcb_shm_seg_t seg = xcb_generate_id(conn_);
    xcb_generic_error_t* err = xcb_request_check(conn_, xcb_shm_attach_checked(conn_, seg, id, 0));
    // Marked for removal at once: the segment goes away with the last detach, even after a crash.
    shmctl(id, IPC_RMID, nullptr);
    if (err) {
      std::free(err);
      shmdt(addr);
      return false;
    }
    seg_ = seg;
    shm_addr_ = static_cast<std::uint8_t*>(addr);
    shm_size_ = size;
    return true;
  }

  void release_segment() {
    if (seg_ && conn_) xcb_shm_detach(conn_, seg_);
    if (shm_addr_) shmdt(shm_addr_);
    seg_ = 0;
    shm_addr_ = nullptr;
    shm_size_ = 0;
  }

  // Asks the server to write `part` into the segment at offset 0.
  bool shm_fetch(const ScreenRect& part, bool* bad_match = nullptr) {
    xcb_generic_error_t* err = nullptr;
    XcbPtr<xcb_shm_get_image_reply_t> rep(xcb_shm_get_image_reply(
        conn_,
        xcb_shm_get_image(conn_, root_, static_cast<std::int16_t>(part.left), static_cast<std::int16_t>(part.top),
                          static_cast<std::uint16_t>(part.width), static_cast<std::uint16_t>(part.height), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, seg_, 0),
        &err));
    if (rep && !err) return true;
    if (bad_match) *bad_match = err && err->error_code == XCB_MATCH;
    last_error_ = error_text("shared-memory image request", err);
    std::free(err);
    return false;
  }

  // Reads `part` (inside the root) into its place in `out`, which covers `whole`.
  bool fetch(const ScreenRect& part, const ScreenRect& whole, PixelImage& out, bool& bad_match) {
    const std::size_t bytes = static_cast<std::size_t>(part.width) * part.height * 4;
    if (shm_ok_) {
      if (ensure_segment(bytes)) {
        if (shm_fetch(part, &bad_match)) {
          place(shm_addr_, part, whole, out);
          return true;
        }
        if (bad_match) return false;
      }
      // The server cannot share memory with us (another host, another IPC namespace).
      release_segment();
      shm_ok_ = false;
    }
    xcb_generic_error_t* err = nullptr;
    XcbPtr<xcb_get_image_reply_t> rep(xcb_get_image_reply(
        conn_,
        xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(part.left),
                      static_cast<std::int16_t>(part.top), static_cast<std::uint16_t>(part.width),
                      static_cast<std::uint16_t>(part.height), ~0u),
        &err));
    if (!rep || err) {
      bad_match = err && err->error_code == XCB_MATCH;
      last_error_ = error_text("image request", err);
      std::free(err);
      return false;
    }
    if (static_cast<std::size_t>(xcb_get_image_data_length(rep.get())) < bytes) {
      last_error_ = "image reply too short";
      return false;
    }
    place(xcb_get_image_data(rep.get()), part, whole, out);
    return true;
  }

  void place(const std::uint8_t* src, const ScreenRect& part, const ScreenRect& whole, PixelImage& out) {
    const std::size_t pw = static_cast<std::size_t>(part.width), ph = static_cast<std::size_t>(part.height);
    const std::size_t ww = static_cast<std::size_t>(whole.width), wh = static_cast<std::size_t>(whole.height);
    const bool covers = part.left == whole.left && part.top == whole.top && pw == ww && ph == wh;
    if (covers && native_bgra_) {
      out.bgra.assign(src, src + pw * ph * 4);
      return;
    }
    out.bgra.assign(ww * wh * 4, 0);
    const std::size_t dx = static_cast<std::size_t>(part.left - whole.left);
    const std::size_t dy = static_cast<std::size_t>(part.top - whole.top);
    for (std::size_t y = 0; y < ph; ++y) {
      const std::uint8_t* s = src + y * pw * 4;
      std::uint8_t* d = out.bgra.data() + ((dy + y) * ww + dx) * 4;
      if (native_bgra_) {
        std::memcpy(d, s, pw * 4);
        continue;
      }
      for (std::size_t x = 0; x < pw; ++x, s += 4, d += 4) {
        const std::uint32_t v = lsb_first_ ? (s[0] | s[1] << 8 | s[2] << 16 | std::uint32_t(s[3]) << 24)
                                           : (std::uint32_t(s[0]) << 24 | s[1] << 16 | s[2] << 8 | s[3]);
        d[0] = static_cast<std::uint8_t>(v >> bshift_);
        d[1] = static_cast<std::uint8_t>(v >> gshift_);
        d[2] = static_cast<std::uint8_t>(v >> rshift_);
        d[3] = 255;
      }
    }
  }

  std::vector<ScreenRect> randr_monitors() {
    std::vector<ScreenRect> mons;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn_, &xcb_randr_id);
    if (!ext || !ext->present) return mons;
    xcb_generic_error_t* err = nullptr;
    XcbPtr<xcb_randr_query_version_reply_t> ver(
        xcb_randr_query_version_reply(conn_, xcb_randr_query_version(conn_, 1, 5), &err));
    std::free(err);
    err = nullptr;
    if (!ver || (ver->major_version == 1 && ver->minor_version < 5)) return mons;
    XcbPtr<xcb_randr_get_monitors_reply_t> rep(
        xcb_randr_get_monitors_reply(conn_, xcb_randr_get_monitors(conn_, root_, 1), &err));
    std::free(err);
    if (!rep) return mons;
    for (auto m = xcb_randr_get_monitors_monitors_iterator(rep.get()); m.rem; xcb_randr_monitor_info_next(&m))
      if (m.data->width > 0 && m.data->height > 0) mons.push_back({m.data->x, m.data->y, m.data->width, m.data->height});
    return mons;
  }

  void refresh_root_size() {
    xcb_generic_error_t* err = nullptr;
    XcbPtr<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, root_), &err));
    std::free(err);
    if (!g) return;
    root_w_ = g->width;
    root_h_ = g->height;
  }

  xcb_connection_t* conn_ = nullptr;
  xcb_window_t root_ = 0;
  int root_w_ = 0, root_h_ = 0;
  std::uint8_t depth_ = 0;
  bool lsb_first_ = true, native_bgra_ = true;
  int rshift_ = -1, gshift_ = -1, bshift_ = -1;
  bool shm_ok_ = false;
  xcb_shm_seg_t seg_ = 0;
  std::uint8_t* shm_addr_ = nullptr;
  std::size_t shm_size_ = 0;
  std::string last_error_;
};

}  // namespace

std::unique_ptr<CaptureContext> open_x11_capture(const char* display, bool allow_shm) {
  return std::make_unique<X11Capture>(display, allow_shm);
}

}  // namespace qm
