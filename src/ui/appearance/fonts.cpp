// Stand-ins until fonts are built: the program's own font files and the three named fonts of the
// window, in the family of the setting font_family.
#include <algorithm>
#include <filesystem>

#include "app/app.h"

namespace qm {

void App::load_bundled_fonts() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(options.paths.fonts_dir, ec)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".ttf" && ext != ".otf") continue;
    try {
      if (platform->add_private_font(entry.path().string())) ++FONTS_LOADED;
    } catch (...) {
      // A font that cannot be added leaves its family to the system's fonts.
    }
  }
}

void App::_resolve_font() {}

void App::_apply_fonts() {
  const std::string family = setting_str(s, "font_family");
  const long long size = setting_int(s, "font_size");
  const long long small = std::max<long long>(8, size - 2);
  const std::vector<std::string> existing = root->call_list({"font", "names"});
  auto make = [&](const std::string& name, long long points, const char* weight) {
    const bool known = std::find(existing.begin(), existing.end(), name) != existing.end();
    root->call({"font", known ? "configure" : "create", name, "-family", family, "-size", points, "-weight", weight});
  };
  make("f_main", size, "normal");
  make("f_small", small, "normal");
  make("f_meta", small, "bold");
}

}  // namespace qm
