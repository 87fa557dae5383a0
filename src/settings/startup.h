// What is settled before any window exists: where the program's files live, the settings carried
// over from the product's former name, and the command line. The crash guard and main's entry are
// the shell's (shell/entry.h).
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qm {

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

// Users of the product under its former name keep their settings: while ours has none, the old
// file is copied and left where it was. True when a copy was made; a failure only means a start
// with the defaults.
bool import_old_settings(const ProgramPaths& paths);

// What the application needs from the start.
struct StartOptions {
  ProgramPaths paths;
  std::shared_ptr<Platform> platform;
  bool demo = false;    // "--demo": scripted chat, no screen capture
  bool ollama = false;  // "--ollama": the settings window offers the local model server
  std::vector<std::string> args;
};

// True when one argument is exactly flag ("--demo2" is not "--demo").
bool has_flag(const std::vector<std::string>& args, const std::string& flag);

// Taskbar identity of the program's windows; failures are ignored.
void set_app_id(Platform& platform);

}  // namespace qm
