// The window's icon and, where the system has one, its dark title bar. Both are best-effort: a
// failure leaves the window with the look it had.
#include <charconv>
#include <string_view>

#include "ui/window/main_window.h"

namespace qm {

void MainWindow::set_window_icon(const std::string& window) {
  Tk& tk = tk_;
  const std::string dir = pipeline_.options().paths.icons_dir.string();
  std::vector<std::string> made;
  try {
    Words words{"wm", "iconphoto", window, "-default"};
    for (int size : {256, 64, 32}) {
      made.push_back(tk.call({"image", "create", "photo", "-file", dir + "/quillmot-" + std::to_string(size) + ".png"}));
      words.emplace_back(made.back());
    }
    tk.call(words);
  } catch (...) {
    // All three or none: a partial set is given up.
    for (const std::string& img : made) {
      try {
        tk.call({"image", "delete", img});
      } catch (...) {
      }
    }
  }
  try {
    tk.call({"wm", "iconbitmap", window, "-default", dir + "/quillmot.ico"});
  } catch (...) {
    // X11 window managers take no .ico file.
  }
}

unsigned long window_id(Tk& tk, const std::string& window) {
  const std::string id = tk.call({"winfo", "id", window});
  unsigned long handle = 0;
  const std::string_view hex = std::string_view(id).substr(id.rfind('x') + 1);  // Tk answers "0x..."
  if (std::from_chars(hex.data(), hex.data() + hex.size(), handle, 16).ec != std::errc()) return 0;
  return handle;
}

void MainWindow::dark_title_bar(const std::string& window) {
  try {
    tk_.call({"update", "idletasks"});
    const unsigned long handle = window_id(tk_, window);
    if (handle == 0) return;
    pipeline_.platform().dark_title_bar(handle);
  } catch (...) {
    // Not supported here: the window keeps the system's frame.
  }
}

}  // namespace qm
