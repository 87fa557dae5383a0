// Colour-key holes and back-window stacking on X11, through Tk's own display on the GUI thread.
//
// A hole is cut by shaping Tk's wrapper window. Drawing into a shaped window is clipped to its
// shape, so a window that was read from the screen would show, in its holes, what lies below
// rather than its own pixels, and the next cut would lose the holes. So the toplevel's own
// window is redirected once into a pixmap of its own (Composite), which always holds what Tk
// drew, and the wrapper alone is shaped: the server shows the client through the wrapper's shape.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace qm {
namespace x11 {

// One rectangle of a window shape, as XRectangle holds it.
struct ShapeRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ShapeRect&) const = default;
};

// The part of a w x h image whose pixels do not equal key (compared under mask), as rectangles
// in Xlib's YXBanded order: per row the runs of kept pixels from left to right, and consecutive
// rows with the same runs joined into one band. Row y starts at pixels + y * stride.
std::vector<ShapeRect> kept_rectangles(const std::uint32_t* pixels, int w, int h, std::size_t stride,
                                       std::uint32_t key, std::uint32_t mask);

// The pixel value of 8-bit channels under a TrueColor visual's masks.
std::uint32_t pixel_of(std::uint32_t rgb, unsigned long red_mask, unsigned long green_mask,
                       unsigned long blue_mask);

// Whether the server has what the holes need: the Shape extension and Composite 0.2 or later.
bool layers_supported(Tk& tk);

// The toplevel's wrapper: its id, whether it is mapped, its rectangle in root coordinates.
std::optional<WindowState> window_state(Tk& tk, const std::string& toplevel);

// Puts the toplevel window directly below sibling (another toplevel, framed or not). window must
// have no frame (override-redirect): a framed window is stacked by its window manager.
bool stack_below(Tk& tk, const std::string& window, const std::string& sibling);

// Cuts and resets the holes of toplevels; holds what it needs between cuts (the windows it
// redirected, the last shape it set per window, a shared memory segment for reading pixels).
class KeyHoles {
 public:
  KeyHoles();
  ~KeyHoles();
  KeyHoles(const KeyHoles&) = delete;
  KeyHoles& operator=(const KeyHoles&) = delete;

  // Shapes the toplevel's wrapper so that exactly its pixels of colour key (0xRRGGBB) are holes.
  // False when the toplevel is not on screen, has no wrapper yet, or the server failed.
  bool cut(Tk& tk, const std::string& toplevel, std::uint32_t key);
  // No holes: the whole window again.
  bool clear(Tk& tk, const std::string& toplevel);

 private:
  struct State;
  std::unique_ptr<State> st_;
};

}  // namespace x11
}  // namespace qm
