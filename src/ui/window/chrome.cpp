// The window's icon and, where the system has one, its dark title bar. Both are best-effort: a
// failure leaves the window with the look it had.
#include "app/app.h"

namespace qm {

void App::set_window_icon(const std::string& window) {
  Tk& tk = *root;
  const std::string dir = options.paths.icons_dir.string();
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

void App::dark_title_bar(const std::string& window) {
  try {
    root->call({"update", "idletasks"});
    const std::string id = root->call({"winfo", "id", window});
    platform->dark_title_bar(std::stoul(id, nullptr, 0));
  } catch (...) {
    // Not supported here: the window keeps the system's frame.
  }
}

}  // namespace qm
