// The settings record and its file settings.json: defaults, loading with the migrations of earlier
// versions, typed reads that survive hand-edited values, and saving.
#pragma once
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace qm {

class Platform;

// One JSON object; its keys keep their order (defaults first, then the file's further keys, then keys
// added while the program runs).
using Settings = Json;

// The 45 default settings in file order. Functions rather than variables so that no static
// initialiser can see them half-built.
const Settings& DEFAULTS();
// The two tabs of a new record: everything, and whispers.
const Json& DEFAULT_TABS();
// Former relay addresses (one server over HTTP and HTTPS), without trailing "/".
inline constexpr std::array<std::string_view, 2> OLD_CLOUD_URLS{
    "http://relay.brisklet.app",
    "https://relay.brisklet.app",
};

// Reads settings_path over the defaults and brings files of earlier versions up to date. Never
// fails and never writes the file; a file that exists but cannot be read as a JSON object is first
// renamed to settings.json.bad (or .bad.1, .bad.2, ... when that name is taken) so that the next
// save cannot destroy it; behind a link, the linked file in its own folder, and the link stays.
// The system's interface language comes from platform. Temporary files that an interrupted save
// left beside settings_path are removed (see save_settings).
Settings load_settings(const std::filesystem::path& settings_path, Platform& platform);

// A tab record of an earlier file ("channels") in the current form; a record with "types" comes
// back unchanged.
Json migrate_tab(const Json& tab);

struct SaveOptions {
  // Demo mode put "demo" into "translator" in memory only; the file keeps "none".
  bool demo_translator = false;
};

// The exact text save_settings writes for s: two-blank indent, UTF-8 as it is, no final line end.
// Clear-text keys ("claude_key", "openai_key", "cloud_code") are never part of it.
std::string settings_text(const Settings& s, SaveOptions options = {});

// Replaces settings_path with s through a temporary file in the same folder, so that a failed or
// interrupted write leaves the old file whole; through a link as write_file_atomic writes. Never
// throws; false when nothing was written.
// Temporary files of settings_path that a killed save left behind (named as write_file_atomic
// names them, at least a minute old, so never one of a save under way elsewhere) are removed first.
bool save_settings(const Settings& s, const std::filesystem::path& settings_path,
                   SaveOptions options = {});

// Demo mode: an unset translator ("none") becomes "demo" in memory. True when it changed, which is
// what SaveOptions::demo_translator must then be.
bool use_demo_translator(Settings& s);

// Writes content to path through a temporary file in the same folder (flushed, then renamed over
// path). The temporary file is "." + the file name + ".tmp-" + six letters or digits. Never
// throws; false on any failure, and then path is as it was. When path is a symbolic link, or a
// chain of them, the file at its end is written so, in that file's folder, and the links stay; a
// link to a missing file creates it when its folder exists. A chain that loops writes nothing.
bool write_file_atomic(const std::filesystem::path& path, std::string_view content);

// Appends text to path, creating it readable and writable by the user alone (0600) when missing.
// For the logs the program keeps (errors.log, chat_log.txt). Never throws; false when not all of
// text was written.
bool append_private_file(const std::filesystem::path& path, std::string_view text) noexcept;

// ---- typed reads ----
// One rule for all of them: a value that is missing or of the wrong type (edited by hand) reads as
// the default of its key; fallback counts only for keys whose default is not of the type read (or
// that DEFAULTS lacks).

std::string setting_str(const Settings& s, std::string_view key);
std::string setting_str(const Settings& s, std::string_view key, std::string_view fallback);
// For the keys whose value may be null (my_lang, geometry): nullopt for null, a missing key and a
// value of the wrong type, unless the key's default is a text.
std::optional<std::string> setting_opt_str(const Settings& s, std::string_view key);
// Whole numbers: a fractional number is cut toward zero; a text is the wrong type.
long long setting_int(const Settings& s, std::string_view key);
long long setting_int(const Settings& s, std::string_view key, long long fallback);
double setting_num(const Settings& s, std::string_view key);
// A font size in points, as setting_int reads it; anything outside FONT_SIZE_MIN..FONT_SIZE_MAX
// (Tk fails on, or the X server refuses, sizes far outside) reads as the key's default.
inline constexpr long long FONT_SIZE_MIN = 6;
inline constexpr long long FONT_SIZE_MAX = 72;
long long setting_font_size(const Settings& s, std::string_view key);
bool setting_bool(const Settings& s, std::string_view key);
bool setting_bool(const Settings& s, std::string_view key, bool fallback);
// The value when it is a list (or map), else the default's list (or map), else an empty one.
const Json& setting_list(const Settings& s, std::string_view key);
const Json& setting_map(const Settings& s, std::string_view key);

// The chat type codes of a tab record's "types" (integers only; anything else is skipped).
std::vector<int> tab_types(const Json& tab);

// A colour as the settings hold it: "#" and six hex digits. Anything else was edited by hand and
// reads as its default wherever it is used, since Tk would refuse it on every redraw.
bool is_hex_color(std::string_view text);

// Whole numbers from a hand-edited file: a fraction is cut, "12" counts as 12; nullopt otherwise.
std::optional<long long> whole_number(const Json& v);

}  // namespace qm
