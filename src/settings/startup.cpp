#include "settings/startup.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/clock.h"
#include "platform/platform.h"
#include "settings/error_log.h"
#include "settings/i18n.h"
#include "settings/settings_file.h"
#include "tk/tk.h"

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

void show_error_box(const std::string& title, const std::string& message) {
  Tk tk;
  tk.call({"wm", "withdraw", "."});
  tk.call({"tk_messageBox", "-icon", "error", "-type", "ok", "-title", title, "-message", message});
}

int run_guarded(const std::function<void()>& body, const ProgramPaths& paths, Platform& platform,
                const ErrorBox& box, Clock* clock) {
  std::exception_ptr error;
  try {
    body();
    return 0;
  } catch (...) {
    error = std::current_exception();
  }

  std::string trace;
  try {
    trace = exception_trace("main", error);
  } catch (...) {
    trace = "Caught in main:\nunknown exception\n";
  }
  std::fputs(trace.c_str(), stderr);
  if (!append_error_log(paths.err_path, trace, clock)) {
    std::fprintf(stderr, "The error log %s could not be written.\n", paths.err_path.c_str());
    return 2;
  }

  try {
    const Settings s = load_settings(paths.settings_path, platform);
    const std::string ui_lang = setting_str(s, "ui_lang", "en");
    const Tr tr(ui_lang);
    if (box) box(APP_TITLE, tr("err_title") + paths.err_path.string());
  } catch (...) {
    // Without a display the log entry is the whole report.
  }
  return 1;
}

int program_main(int argc, char** argv, const AppStart& start, std::shared_ptr<Platform> platform,
                 const ErrorBox& box) {
  StartOptions options;
  for (int i = 1; i < argc; ++i) options.args.emplace_back(argv[i]);
  try {
    if (!platform) platform = make_x11_platform();
    options.paths = resolve_paths(*platform);
    import_old_settings(options.paths);
  } catch (const std::exception& e) {
    // Before the guard: there is no error log yet to write to.
    std::fprintf(stderr, "Quillmot could not start: %s\n", e.what());
    return 1;
  }
  // Per-monitor DPI awareness is a Windows call (WIN is false here); X11 has nothing to set.
  options.platform = platform;
  options.demo = has_flag(options.args, "--demo");
  options.ollama = has_flag(options.args, "--ollama");
  return run_guarded([&] { start(options); }, options.paths, *platform, box);
}

}  // namespace qm
