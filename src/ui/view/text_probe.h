// What the chat text shows at a point of the screen, for a click that reaches the window behind
// the chat area instead of the text itself.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tk/tk.h"

namespace qm {

// The chat text's view of one screen point, so that a click on the window behind can be treated
// as a click on the text.
struct BackClickProbe {
  int x = 0, y = 0;           // the point in the chat view's coordinates
  int width = 0, height = 0;  // the chat view's size
  int inset_x = 0, inset_y = 0;  // its border, highlight and padding on each side
  // The display line at "@x,y" (`dlineinfo`): its text's left edge, top, width and height;
  // nullopt when the view has none there.
  std::optional<ScreenRect> line;
  std::vector<std::string> tags;  // the tag names at "@x,y", in Tk's order
};

// The text widget's answer for a point (x_root, y_root) of the screen; nullopt outside it.
// Throws TclError when the widget does not exist.
std::optional<BackClickProbe> probe_back_click(Tk& tk, const std::string& text, int x_root, int y_root);

}  // namespace qm
