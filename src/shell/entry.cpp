#include "shell/entry.h"

#include <cstdio>

#include "base/clock.h"
#include "platform/platform.h"
#include "settings/error_log.h"
#include "settings/i18n.h"
#include "settings/settings_file.h"
#include "tk/tk.h"

namespace qm {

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
    // No display or unreadable settings: the log entry and stderr are the whole report.
  }
  return 1;
}

int program_main(int argc, char** argv, const AppStart& start, std::shared_ptr<Platform> platform,
                 const ErrorBox& box) {
  StartOptions options;
  for (int i = 1; i < argc; ++i) options.args.emplace_back(argv[i]);
  try {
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
