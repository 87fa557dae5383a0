#include <X11/Xlib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/x11/key_store.h"
#include "platform/x11/x11_capture.h"

extern char** environ;

namespace qm {
namespace {

std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

class X11Platform : public Platform {
 public:
  std::optional<std::string> ui_locale() override {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      std::string v = env_or_empty(name);
      if (name == std::string("LANGUAGE")) v = v.substr(0, v.find(':'));  // a priority list
      if (!v.empty()) return v;
    }
    return std::nullopt;
  }

  std::string data_base_dir() override {
    std::string v = env_or_empty("APPDATA");
    if (!v.empty()) return v;
    v = env_or_empty("XDG_CONFIG_HOME");
    if (!v.empty()) return v;
    return (std::filesystem::path(env_or_empty("HOME")) / ".config").string();
  }

  std::string program_dir() override {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec).string();
    return exe.parent_path().string();
  }

  std::unique_ptr<CaptureContext> open_capture() override { return open_x11_capture(); }

  std::optional<std::string> protect_data(const std::string& plain) override {
    return protect_with_user_key(default_key_dir(), plain);
  }
  std::optional<std::string> unprotect_data(const std::string& blob) override {
    return unprotect_with_user_key(default_key_dir(), blob);
  }

  void beep() override {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    XBell(d, 0);
    XCloseDisplay(d);
  }

  bool open_link(const std::string& url) override {
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
    if (url.find_first_of(std::string("\0\r\n", 3)) != std::string::npos) return false;
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // Reap the opener without blocking the caller.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
  }

  bool set_app_id(const std::string& id) override {
    app_id_ = id;
    return true;
  }

 private:
  std::string app_id_;
};

}  // namespace

std::shared_ptr<Platform> make_x11_platform() { return std::make_shared<X11Platform>(); }

}  // namespace qm
