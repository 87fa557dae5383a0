// Program start: the program and data folders with the paths of the program's files, the one-time
// import of the former product's settings, the crash guard around the application, and the entry
// that main calls.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qm {

class Clock;
class Platform;

inline constexpr char APP_TITLE[] = "Quillmot Ruvi";
inline constexpr char APP_ID[] = "QuillmotChat.App";

// Every path is absolute and fixed once per start.
struct ProgramPaths {
  std::filesystem::path here;       // program folder (the executable's folder)
  std::filesystem::path fonts_dir;  // here/fonts
  std::filesystem::path icons_dir;  // here/icons
  std::filesystem::path appdata;    // base of the per-user data folder
  std::filesystem::path data_dir;   // appdata/QuillmotChat, or here when that cannot be created
  std::filesystem::path settings_path;
  std::filesystem::path log_path;  // chat_log.txt
  std::filesystem::path err_path;  // errors.log
  std::filesystem::path old_data;  // appdata/Brisklet, the folder of the product's former name
  // old_data/settings.json when it exists, else here/settings.json
  std::filesystem::path old_settings;
};

// Settles the folders and creates the data folder with its parents; the program folder takes its
// place when the system refuses. An empty appdata means the home folder.
ProgramPaths resolve_paths(const std::filesystem::path& here, const std::filesystem::path& appdata);
// The same from the platform's program folder and data folder base.
ProgramPaths resolve_paths(Platform& platform);

// Copies the former settings file into the data folder while that has none. The source stays. True
// when a copy was made; failures are ignored (the program then starts without a settings file).
bool import_old_settings(const ProgramPaths& paths);

// What the application needs from the start.
struct StartOptions {
  ProgramPaths paths;
  std::shared_ptr<Platform> platform;
  bool demo = false;    // "--demo": canned chat feed, demo back-end when none is chosen
  bool ollama = false;  // "--ollama": the settings window offers the local model server
  std::vector<std::string> args;
};

// Builds and runs the application until its main loop ends. An exception that leaves it is a crash.
using AppStart = std::function<void(const StartOptions&)>;

// True when one argument is exactly flag ("--demo2" is not "--demo").
bool has_flag(const std::vector<std::string>& args, const std::string& flag);

// Taskbar identity of the program's windows; failures are ignored.
void set_app_id(Platform& platform);

// Shows the toolkit's standard error box and waits until the user closes it. Throws when no box can
// be shown (no display, for instance).
using ErrorBox = std::function<void(const std::string& title, const std::string& message)>;
void show_error_box(const std::string& title, const std::string& message);

// The crash guard: runs body; an exception that leaves it is appended to paths.err_path, then shown
// in box with the interface language of the settings file. Returns 0 when body returned, 1 after a
// reported crash, 2 when not even the error log could be written (then no box is shown).
int run_guarded(const std::function<void()>& body, const ProgramPaths& paths, Platform& platform,
                const ErrorBox& box = show_error_box, Clock* clock = nullptr);

// Everything main does: settles the folders (from platform; the X11 one when null), imports the
// former settings, reads the switches and runs start inside the crash guard. The exit status.
int program_main(int argc, char** argv, const AppStart& start, std::shared_ptr<Platform> platform = nullptr,
                 const ErrorBox& box = show_error_box);

}  // namespace qm
