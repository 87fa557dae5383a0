#include "settings/startup.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/platform.h"
#include "settings/settings_file.h"

namespace qm {
namespace fs = std::filesystem;

ProgramPaths resolve_paths(const fs::path& here, const fs::path& appdata) {
  std::error_code ec;
  ProgramPaths p;
  p.here = fs::absolute(here, ec);
  if (ec) p.here = here;
  fs::path base = appdata;
  if (base.empty()) {
    const char* home = std::getenv("HOME");
    base = home && *home ? fs::path(home) : p.here;
  }
  p.appdata = fs::absolute(base, ec);
  if (ec) p.appdata = base;
  p.fonts_dir = p.here / "fonts";
  p.icons_dir = p.here / "icons";
  p.old_data = p.appdata / "Brisklet";

  p.data_dir = p.appdata / "QuillmotChat";
  ec.clear();
  fs::create_directories(p.data_dir, ec);
  std::error_code dir_ec;
  if (ec || !fs::is_directory(p.data_dir, dir_ec)) p.data_dir = p.here;

  p.settings_path = p.data_dir / "settings.json";
  p.log_path = p.data_dir / "chat_log.txt";
  p.err_path = p.data_dir / "errors.log";
  const fs::path old_file = p.old_data / "settings.json";
  p.old_settings = fs::exists(old_file, ec) ? old_file : p.here / "settings.json";
  return p;
}

ProgramPaths resolve_paths(Platform& platform) {
  return resolve_paths(platform.program_dir(), platform.data_base_dir());
}

bool import_old_settings(const ProgramPaths& paths) {
  try {
    std::error_code ec;
    if (fs::exists(paths.settings_path, ec) || ec) return false;
    if (!fs::is_regular_file(paths.old_settings, ec) || ec) return false;
    std::ifstream in(paths.old_settings, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return false;
    return write_file_atomic(paths.settings_path, content.str());
  } catch (...) {
    return false;
  }
}

bool has_flag(const std::vector<std::string>& args, const std::string& flag) {
  for (const std::string& a : args)
    if (a == flag) return true;
  return false;
}

void set_app_id(Platform& platform) {
  try {
    platform.set_app_id(APP_ID);
  } catch (...) {
    // Only the taskbar grouping is lost.
  }
}

}  // namespace qm
