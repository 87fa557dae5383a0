// A strip shown on a real X server, drawn by the test encoder. Apart from the encoder, so that the
// tests and the fuzzer that never meet an X server link no X library.
// Header-only: the benchmarks use it too and link no test library.
#pragma once
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "support/strip_encoder.h"

namespace qm::test {

// A window on a real X server that shows one strip at a screen edge. The whole window is painted
// by one image request, so a grab never sees half a frame.
class StripWindow {
 public:
  // nullptr when there is no X server to talk to.
  static std::unique_ptr<StripWindow> open(const char* display = nullptr) {
    int screen_num = 0;
    xcb_connection_t* c = xcb_connect(display, &screen_num);
    if (!c || xcb_connection_has_error(c)) {
      if (c) xcb_disconnect(c);
      return nullptr;
    }
    return std::unique_ptr<StripWindow>(new StripWindow(c, screen_num));
  }
  ~StripWindow() {
    if (win_) xcb_destroy_window(conn_, win_);
    if (gc_) xcb_free_gc(conn_, gc_);
    sync();
    xcb_disconnect(conn_);
  }
  StripWindow(const StripWindow&) = delete;
  StripWindow& operator=(const StripWindow&) = delete;

  int screen_width() const { return screen_->width_in_pixels; }
  int screen_height() const { return screen_->height_in_pixels; }

  // Shows the frame at the edge; the window is `span` pixels long along the edge (the strip's own
  // length when 0), so that frames of different lengths replace each other in one request.
  void show(const std::vector<std::uint8_t>& frame, const StripStyle& st, Edge edge, int along = 10, int inset = 10,
            int span = 0) {
    const BandImage strip = strip_image(frame, st, span);
    const Placement p = place_strip(strip, {0, 0, screen_width(), screen_height()}, edge, along, inset);
    if (!win_ || p.left != cur_.left || p.top != cur_.top || p.width != cur_.width || p.height != cur_.height) {
      hide();
      create(p);
    }
    put(p, screen_pixels(strip, p));
    sync();
  }

  void hide() {
    if (!win_) return;
    xcb_destroy_window(conn_, win_);
    win_ = 0;
    cur_ = {};
    sync();
  }

  // Returns once the server has handled every request sent so far.
  void sync() { std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

 private:
  StripWindow(xcb_connection_t* c, int screen_num) : conn_(c) {
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen_num && it.rem; ++i) xcb_screen_next(&it);
    screen_ = it.data;
    max_request_bytes_ = static_cast<std::size_t>(xcb_get_maximum_request_length(c)) * 4;
  }

  void create(const Placement& p) {
    win_ = xcb_generate_id(conn_);
    const std::uint32_t values[] = {screen_->black_pixel, 1};
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, win_, screen_->root, static_cast<std::int16_t>(p.left),
                      static_cast<std::int16_t>(p.top), static_cast<std::uint16_t>(p.width),
                      static_cast<std::uint16_t>(p.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    if (!gc_) {
      gc_ = xcb_generate_id(conn_);
      xcb_create_gc(conn_, gc_, win_, 0, nullptr);
    }
    xcb_map_window(conn_, win_);
    cur_ = p;
  }

  void put(const Placement& p, const std::vector<std::uint8_t>& px) {
    const std::size_t row = static_cast<std::size_t>(p.width) * 4;
    const std::size_t rows_per_request = std::max<std::size_t>(1, (max_request_bytes_ - 64) / row);
    if (rows_per_request < static_cast<std::size_t>(p.height))
      throw std::runtime_error("strip window too large for one image request");
    xcb_put_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, win_, gc_, static_cast<std::uint16_t>(p.width),
                  static_cast<std::uint16_t>(p.height), 0, 0, 0, screen_->root_depth,
                  static_cast<std::uint32_t>(px.size()), px.data());
  }

  xcb_connection_t* conn_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  xcb_window_t win_ = 0;
  xcb_gcontext_t gc_ = 0;
  Placement cur_{};
  std::size_t max_request_bytes_ = 0;
};

}  // namespace qm::test
