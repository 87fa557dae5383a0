#include "settings/settings_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "base/pytext.h"
#include "base/utf8.h"
#include "settings/i18n.h"
#include "settings/languages.h"
#include "settings/tables.h"

namespace qm {
namespace fs = std::filesystem;

namespace {

Json look_record(std::string_view color, int op) {
  Json r = Json::object();
  r["color"] = std::string(color);
  r["op"] = op;
  return r;
}

Json tab_record(std::string_view preset, const std::vector<int>& types) {
  Json t = Json::object();
  t["name"] = "";
  t["preset"] = std::string(preset);
  t["color"] = nullptr;
  t["types"] = types;
  t["hidden_channels"] = Json::array();
  return t;
}

Settings build_defaults() {
  Settings d = Json::object();
  d["ui_lang"] = "en";
  d["my_lang"] = nullptr;
  d["mode"] = "full";
  d["alpha"] = 0.93;
  d["font_size"] = 11;
  d["tabs"] = DEFAULT_TABS();
  d["active_tab"] = 0;
  d["locked"] = false;
  d["translator"] = "none";
  d["ollama_model"] = "gemma4:31b-cloud";
  d["ollama_url"] = "http://localhost:11434";
  d["claude_key_enc"] = "";
  d["claude_model"] = "claude-haiku-5-5";
  d["cloud_code_enc"] = "";
  d["cloud_url"] = CLOUD_URL;
  d["openai_key_enc"] = "";
  d["openai_model"] = "gpt-6-luna";
  d["openai_url"] = "https://api.openai.com/v1";
  d["monitor"] = 1;
  d["skip_mine"] = true;
  d["reply_prefix"] = true;
  d["suggest"] = false;
  d["onboarded"] = false;
  d["show_entry"] = false;
  d["frame"] = false;
  d["exclude_capture"] = false;
  d["geometry"] = nullptr;
  d["clear_bg"] = false;
  d["no_focus"] = true;
  d["beep"] = true;
  d["game_colors"] = Json::object();
  d["known_channels"] = Json::object();
  d["font_family"] = "Roboto Condensed";
  Json look = Json::object();
  look["panel"] = look_record(PANEL, 100);
  look["feed"] = look_record(BG, 60);
  d["look"] = look;
  d["sel"] = look_record(SEL, 100);
  d["tr_off"] = Json::array();
  d["ctx_chan"] = 5;
  d["ctx_dm"] = 15;
  d["afk_pause"] = true;
  d["pub_cap"] = 300;
  d["pub_click"] = false;
  d["always_whisper"] = true;
  d["always_group"] = true;
  d["always_guild"] = true;
  d["afk_guild"] = true;
  return d;
}

const Json* default_of(std::string_view key) { return json_member(DEFAULTS(), key); }

// The file's text, or nullopt when it cannot be read. *exists tells a missing file from a broken one.
std::optional<std::string> read_text(const fs::path& path, bool* exists) {
  std::error_code ec;
  *exists = fs::exists(path, ec);
  if (!*exists || !fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ss.str();
}

// The file that stands for path when it is written: path itself, or, when path is a symbolic link
// (a dotfile manager's, say), the end of its chain of links, each read relative to its own folder.
// Replacing that file keeps every link. A link that points nowhere gives the name it points to;
// its folder must exist for a write to succeed. nullopt for a chain that loops.
std::optional<fs::path> write_target(const fs::path& path) {
  constexpr int kMaxLinks = 40;  // as many as the kernel follows
  fs::path p = path;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec)) || ec) return p;
    const fs::path to = fs::read_symlink(p, ec);
    if (ec) return std::nullopt;
    // Not normalised: ".." in a link goes up from the folder the link really lies in, as the kernel
    // takes it.
    p = p.parent_path() / to;
  }
  return std::nullopt;
}

// Moves a settings file that cannot be used out of the way of the next save. Behind a link the file
// itself moves, in its own folder; the link stays and the next save writes a new file there.
void keep_aside(const fs::path& link) {
  const std::optional<fs::path> target = write_target(link);
  if (!target) return;
  const fs::path& path = *target;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return;
  for (int n = 0; n < 100; ++n) {
    fs::path target = path;
    target += n == 0 ? std::string(".bad") : ".bad." + std::to_string(n);
    if (fs::exists(target, ec) || ec) continue;
    // link + unlink instead of rename: never replaces a file that appeared in the meantime.
    if (::link(path.c_str(), target.c_str()) == 0) {
      ::unlink(path.c_str());
      return;
    }
    if (errno != EEXIST) {
      fs::rename(path, target, ec);  // file systems without hard links
      return;
    }
  }
}

// Writes all of data to fd; false on any failure.
bool write_all(int fd, std::string_view data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string temp_prefix(const fs::path& path) { return "." + path.filename().string() + ".tmp-"; }

// mkstemp fills its six X with ASCII letters and digits.
bool is_temp_name(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + 6 || !starts_with(name, prefix)) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// A save killed between writing its temporary file and the rename leaves that file behind. Only
// regular files of this user with our temporary name go; a young one may be another instance's
// save under way, which must still find its file for the rename.
void remove_stale_temp_files(const fs::path& link) noexcept {
  try {
    constexpr std::time_t kMinAge = 60;
    const std::optional<fs::path> target = write_target(link);
    if (!target) return;
    const fs::path& path = *target;
    fs::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    const std::string prefix = temp_prefix(path);
    const std::time_t now = std::time(nullptr);
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& p = it->path();
      if (!is_temp_name(p.filename().string(), prefix)) continue;
      struct stat st {};
      if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
      if (now - st.st_mtime < kMinAge) continue;
      ::unlink(p.c_str());
    }
  } catch (...) {
    // Leftovers only take room; loading and saving go on.
  }
}

std::optional<Json> parse_settings_file(const fs::path& path) {
  bool exists = false;
  std::optional<std::string> text = read_text(path, &exists);
  if (!exists) return std::nullopt;
  std::optional<Json> saved;
  if (text) {
    std::string_view body = *text;
    if (starts_with(body, "\xEF\xBB\xBF")) body.remove_prefix(3);  // editors on Windows add one
    if (utf8_valid(body)) {
      saved = json_load(body);
      if (saved && !saved->is_object()) saved.reset();
    }
  }
  if (!saved) keep_aside(path);
  return saved;
}

long long clamp_op(const Json* v, long long fallback) {
  std::optional<long long> n = v ? whole_number(*v) : std::nullopt;
  return std::clamp<long long>(n.value_or(fallback), 0, 100);
}

Json color_or(const Json* v, std::string_view fallback) {
  if (!v || !v->is_string()) return std::string(fallback);
  const std::string& c = v->get_ref<const std::string&>();
  if (auto repl = old_color_replacement(c)) return std::string(*repl);
  return c;
}

Json normalise_look(const Json* stored, const Json& dflt) {
  const Json* color = stored && stored->is_object() ? json_member(*stored, "color") : nullptr;
  const Json* op = stored && stored->is_object() ? json_member(*stored, "op") : nullptr;
  Json r = Json::object();
  r["color"] = color_or(color, dflt["color"].get_ref<const std::string&>());
  r["op"] = clamp_op(op, dflt["op"].get<long long>());
  return r;
}

void migrate(Settings& s, const Json& saved, Platform& platform) {
  // Files from before the looks existed: the "transparent feed" flag chose the feed opacity.
  if (!saved.empty() && !saved.contains("look")) {
    const Json* clear = json_member(saved, "clear_bg");
    s["look"]["feed"]["op"] = clear && py_truthy(*clear) ? 55 : 100;
  }

  Json look = s["look"].is_object() ? s["look"] : Json::object();
  if (!look.contains("panel") && look.contains("head") && look["head"].is_object())
    look["panel"] = look["head"];
  Json new_look = Json::object();
  for (std::string_view key : LOOK_KEYS) {
    const std::string k(key);
    new_look[k] = normalise_look(json_member(look, k), DEFAULTS()["look"][k]);
  }
  s["look"] = new_look;

  s["sel"] = normalise_look(json_member(s, "sel"), DEFAULTS()["sel"]);

  std::string url;
  if (const Json* v = json_member(s, "cloud_url"); v && v->is_string()) url = v->get<std::string>();
  const bool was_empty = url.empty();
  while (!url.empty() && url.back() == '/') url.pop_back();
  if (was_empty || std::find(OLD_CLOUD_URLS.begin(), OLD_CLOUD_URLS.end(), url) != OLD_CLOUD_URLS.end())
    s["cloud_url"] = CLOUD_URL;

  const Json* stored_lang = json_member(saved, "ui_lang");
  if (!stored_lang || !stored_lang->is_string() || stored_lang->get_ref<const std::string&>().empty())
    s["ui_lang"] = system_ui_lang(platform);

  s.erase("channels");

  Json tabs = Json::array();
  if (const Json* src = json_member(s, "tabs"); src && src->is_array())
    for (const Json& t : *src)
      if (t.is_object()) tabs.push_back(migrate_tab(t));
  if (tabs.empty())
    for (const Json& t : DEFAULT_TABS()) tabs.push_back(migrate_tab(t));
  s["tabs"] = tabs;

  const Json* emotes = json_member(s, "emotes_v08");
  if (!emotes || !py_truthy(*emotes)) {
    for (Json& t : s["tabs"]) {
      std::vector<int> types = tab_types(t);
      const bool has11 = std::find(types.begin(), types.end(), 11) != types.end();
      const bool has27 = std::find(types.begin(), types.end(), 27) != types.end();
      if (has11 && !has27) {
        std::set<int> codes(types.begin(), types.end());
        codes.insert(27);
        t["types"] = std::vector<int>(codes.begin(), codes.end());
      }
    }
    s["emotes_v08"] = true;
  }

  const long long n_tabs = static_cast<long long>(s["tabs"].size());
  const Json* active = json_member(s, "active_tab");
  long long a = active ? whole_number(*active).value_or(0) : 0;
  s["active_tab"] = std::min(std::max(a, 0LL), n_tabs - 1);
}

}  // namespace

const Json& DEFAULT_TABS() {
  static const Json tabs = [] {
    Json t = Json::array();
    t.push_back(tab_record("tab_all", std::vector<int>(CHAT_CODES.begin(), CHAT_CODES.end())));
    t.push_back(tab_record("tab_whisper", {3, 4, 12, 13, 18, 19}));
    return t;
  }();
  return tabs;
}

const Settings& DEFAULTS() {
  static const Settings d = build_defaults();
  return d;
}

std::optional<long long> whole_number(const Json& v) {
  if (v.is_number_unsigned()) {
    auto u = v.get<unsigned long long>();
    return u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
               ? std::numeric_limits<long long>::max()
               : static_cast<long long>(u);
  }
  if (v.is_number_integer()) return v.get<long long>();
  if (v.is_number_float()) {
    double d = std::trunc(v.get<double>());
    if (!std::isfinite(d)) return std::nullopt;
    return static_cast<long long>(std::clamp(d, -9.0e18, 9.0e18));
  }
  if (v.is_string()) return py_int(v.get_ref<const std::string&>());
  return std::nullopt;
}

std::vector<int> tab_types(const Json& tab) {
  std::vector<int> out;
  const Json* types = json_member(tab, "types");
  if (!types || !types->is_array()) return out;
  for (const Json& c : *types)
    if (c.is_number_integer() && c.get<long long>() >= 0 && c.get<long long>() < 1000)
      out.push_back(c.get<int>());
  return out;
}

Json migrate_tab(const Json& tab) {
  if (tab.contains("types")) return tab;
  // Earlier files listed one code per chat; the split-off codes came along with it.
  struct Widen {
    int code;
    std::array<int, 3> added;
  };
  static constexpr Widen widen[] = {
      {3, {4, 18, 19}}, {12, {13, 0}}, {5, {14, 0}}, {6, {15, 16}}, {10, {17, 28, 29}},
  };
  std::set<int> old;
  if (const Json* ch = json_member(tab, "channels"); ch && ch->is_array())
    for (const Json& c : *ch)
      if (c.is_number_integer()) old.insert(c.get<int>());
  std::set<int> types = old;
  for (const Widen& w : widen)
    if (old.count(w.code))
      for (int c : w.added)
        if (c != 0) types.insert(c);
  Json t = Json::object();
  const Json* name = json_member(tab, "name");
  t["name"] = name && name->is_string() ? *name : Json("");
  t["color"] = nullptr;
  t["types"] = std::vector<int>(types.begin(), types.end());
  t["hidden_channels"] = Json::array();
  return t;
}

Settings load_settings(const fs::path& settings_path, Platform& platform) {
  remove_stale_temp_files(settings_path);
  Settings s = DEFAULTS();
  Json saved = Json::object();
  try {
    if (std::optional<Json> file = parse_settings_file(settings_path)) saved = std::move(*file);
  } catch (...) {
    saved = Json::object();  // a broken file means the defaults, never a failed start
  }
  for (auto it = saved.begin(); it != saved.end(); ++it) s[it.key()] = it.value();
  migrate(s, saved, platform);
  return s;
}

std::string settings_text(const Settings& s, SaveOptions options) {
  Json out = s;
  if (out.is_object()) {
    // Keys in clear text belong to the back-end's own copy; they never reach the disk.
    for (const char* clear : {"claude_key", "openai_key", "cloud_code"}) out.erase(clear);
    if (options.demo_translator) {
      auto it = out.find("translator");
      if (it != out.end() && *it == "demo") *it = "none";
    }
  }
  return json_dump(out, DumpStyle{2, false});
}

bool save_settings(const Settings& s, const fs::path& settings_path, SaveOptions options) {
  try {
    remove_stale_temp_files(settings_path);
    return write_file_atomic(settings_path, settings_text(s, options));
  } catch (...) {
    return false;
  }
}

bool use_demo_translator(Settings& s) {
  if (!s.is_object()) return false;
  auto it = s.find("translator");
  if (it == s.end() || *it != "none") return false;
  *it = "demo";
  return true;
}

bool write_file_atomic(const fs::path& link, std::string_view content) {
  try {
    const std::optional<fs::path> target = write_target(link);
    if (!target) return false;
    const fs::path& path = *target;
    fs::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    std::string tmp = (dir / (temp_prefix(path) + "XXXXXX")).string();
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    bool ok = write_all(fd, content);
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
      ::unlink(tmp.c_str());
      return false;
    }
    // Make the rename itself durable; a failure here changes nothing already written.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool append_private_file(const fs::path& path, std::string_view text) noexcept {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = write_all(fd, text);
  return ::close(fd) == 0 && ok;
}

// ---- typed reads ----

std::string setting_str(const Settings& s, std::string_view key, std::string_view fallback) {
  if (const Json* v = json_member(s, key); v && v->is_string()) return v->get<std::string>();
  if (const Json* d = default_of(key); d && d->is_string()) return d->get<std::string>();
  return std::string(fallback);
}

std::string setting_str(const Settings& s, std::string_view key) { return setting_str(s, key, ""); }

std::optional<std::string> setting_opt_str(const Settings& s, std::string_view key) {
  if (std::optional<std::string> v = json_text_member(s, key)) return v;
  return json_text_member(DEFAULTS(), key);
}

long long setting_int(const Settings& s, std::string_view key, long long fallback) {
  if (const Json* v = json_member(s, key); v && v->is_number())
    if (std::optional<long long> n = whole_number(*v)) return *n;
  if (const Json* d = default_of(key); d && d->is_number())
    if (std::optional<long long> n = whole_number(*d)) return *n;
  return fallback;
}

long long setting_int(const Settings& s, std::string_view key) { return setting_int(s, key, 0); }

long long setting_font_size(const Settings& s, std::string_view key) {
  // A number is cut to a whole one and a text holding a whole number counts, as the start-up
  // reading always took them; anything else, or a size Tk cannot draw, reads as the default.
  const Json* v = json_member(s, key);
  const std::optional<long long> size = v && !v->is_boolean() ? whole_number(*v) : std::nullopt;
  if (size && *size >= FONT_SIZE_MIN && *size <= FONT_SIZE_MAX) return *size;
  return setting_int(DEFAULTS(), key);
}

double setting_num(const Settings& s, std::string_view key) {
  const Json* v = json_member(s, key);
  if (v && v->is_number()) return v->get<double>();
  const Json* d = default_of(key);
  return d && d->is_number() ? d->get<double>() : 0.0;
}

bool setting_bool(const Settings& s, std::string_view key, bool fallback) {
  if (const Json* v = json_member(s, key); v && v->is_boolean()) return v->get<bool>();
  if (const Json* d = default_of(key); d && d->is_boolean()) return d->get<bool>();
  return fallback;
}

bool setting_bool(const Settings& s, std::string_view key) { return setting_bool(s, key, false); }

const Json& setting_list(const Settings& s, std::string_view key) {
  static const Json empty = Json::array();
  if (const Json* v = json_member(s, key); v && v->is_array()) return *v;
  if (const Json* d = default_of(key); d && d->is_array()) return *d;
  return empty;
}

const Json& setting_map(const Settings& s, std::string_view key) {
  static const Json empty = Json::object();
  if (const Json* v = json_member(s, key); v && v->is_object()) return *v;
  if (const Json* d = default_of(key); d && d->is_object()) return *d;
  return empty;
}

bool is_hex_color(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return false;
  for (char c : text.substr(1))
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace qm
