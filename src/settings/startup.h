// Program start: the program and data folders with the paths of the program's files, the one-time
// import of the former product's settings, and what the application is started with. The crash
// guard and the entry that main calls are the shell's (shell/entry.h).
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

// True when one argument is exactly flag ("--demo2" is not "--demo").
bool has_flag(const std::vector<std::string>& args, const std::string& flag);

// Taskbar identity of the program's windows; failures are ignored.
void set_app_id(Platform& platform);

}  // namespace qm
