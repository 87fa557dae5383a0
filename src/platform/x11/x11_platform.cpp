/*
 * Answers the Platform interface on an X11 desktop, mostly by handing each call to the helper that
 * does the work: capture, key store, focus, window styles and layers. What is done here directly
 * is the reading of environment variables, the choice of directories, the bell, the link opener
 * and the font registration. State between calls sits in two members, one for the input focus and
 * one for the key-colour holes, so paired calls such as cutting and clearing belong on the same
 * object.
 */
#include "platform/x11/x11_platform.h"

#include <X11/Xlib.h>
#include <fontconfig/fontconfig.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/web_link.h"
#include "platform/x11/key_store.h"
#include "platform/x11/x11_capture.h"
#include "platform/x11/x11_focus.h"
#include "platform/x11/x11_layers.h"
#include "platform/x11/x11_window.h"
#include "tk/tk.h"

extern char** environ;

namespace qm {
namespace {

// Unset and set-but-empty both come back as "", so callers need one empty() test. The text is
// copied because a later change of the environment may invalidate getenv's pointer.
std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

class X11Platform : public Platform {
 public:
  std::optional<std::string> ui_locale() override {
    // LANGUAGE is a priority list ("uk:ru"); its first named entry counts.
    const std::string language = env_or_empty("LANGUAGE");
    // Empty entries are skipped: for ":uk:ru" the first pass finds end 0 and moves start to 1, the
    // second returns "uk". An empty LANGUAGE takes one pass and falls through to the variables
    // below.
    for (std::size_t start = 0; start <= language.size();) {
      std::size_t end = language.find(':', start);
      if (end == std::string::npos) end = language.size();
      if (end > start) return language.substr(start, end - start);
      start = end + 1;
    }
    // POSIX precedence: LC_ALL overrides LC_MESSAGES, which overrides LANG. The value is returned
    // raw, so an encoding suffix as in "uk_UA.UTF-8" is still there for the caller to handle.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      std::string v = env_or_empty(name);
      if (!v.empty()) return v;
    }
    return std::nullopt;
  }

  std::string data_base_dir() override {
    std::string v = env_or_empty("APPDATA");
    if (!v.empty()) return v;
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG base directory rules say.
    v = env_or_empty("XDG_CONFIG_HOME");
    if (!v.empty() && v[0] == '/') return v;
    std::string home = home_dir();
    if (home.empty()) return program_dir();
    return (std::filesystem::path(home) / ".config").string();
  }

  std::string program_dir() override {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Neither filesystem call throws, as both take ec. If the link can't be read the current
    // directory stands in, and if that fails too the result is an empty string.
    if (ec) return std::filesystem::current_path(ec).string();
    return exe.parent_path().string();
  }

  std::unique_ptr<CaptureContext> open_capture() override { return open_x11_capture(); }

  // Sealing and opening must keep naming the same key directory, or stored blobs could no longer
  // be opened.
  std::optional<std::string> protect_data(const std::string& plain) override {
    return protect_with_user_key(default_key_dir(), plain);
  }
  std::optional<std::string> unprotect_data(const std::string& blob) override {
    return unprotect_with_user_key(default_key_dir(), blob);
  }

  void beep() override {
    if (ring_bell()) return;
    // No Tk on this thread: ring through a connection of our own.
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    // Volume 0 is the keyboard's base volume, not silence. XCloseDisplay then sends what is still
    // buffered, so no flush is needed.
    XBell(d, 0);
    XCloseDisplay(d);
  }

  // True means that the opener was started, not that it showed the page.
  bool open_link(const std::string& url) override {
    if (!is_web_link(url)) return false;
    pid_t pid = 0;
    // No shell is involved, so characters such as & or ; in the link reach xdg-open unchanged,
    // within one argument.
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // Reap the opener without blocking the caller.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
  }

  bool set_app_id(const std::string& id) override {
    set_app_class(id);  // WM_CLASS of the Tk root windows
    return true;
  }

  // Tk draws through Xft, which asks fontconfig, so a file added to the current configuration
  // before Tk starts is a family like any installed one, for this process only.
  bool add_private_font(const std::string& path) override {
    if (!FcInit()) return false;
    return FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str())) == FcTrue;
  }

  bool take_input_focus(unsigned long window) override { return focus_.take(window); }
  bool return_input_focus(unsigned long window) override { return focus_.give_back(window); }
  std::optional<unsigned long> window_handle(Tk& tk, const std::string& toplevel) override {
    return x11::wrapper_window(tk, toplevel);
  }
  // The x11:: prefix matters in these forwarders: without it the name would find the member
  // itself, and a call with the same parameters would recurse.
  bool set_no_activate(Tk& tk, const std::string& toplevel, bool on) override {
    return x11::set_no_activate(tk, toplevel, on);
  }
  bool set_click_through(Tk& tk, const std::string& toplevel, bool on) override {
    return x11::set_click_through(tk, toplevel, on);
  }
  // Capture exclusion has no X11 counterpart: the default answers "not supported".
  bool keep_on_top(Tk& tk, const std::string& toplevel, const OwnWindows& own) override {
    return x11::keep_on_top(tk, toplevel, own);
  }
  std::optional<bool> compositor_present(Tk& tk) override { return x11::compositor_present(tk); }
  bool layers_supported(Tk& tk) override { return x11::layers_supported(tk); }
  bool cut_key_holes(Tk& tk, const std::string& toplevel, std::uint32_t key) override {
    return holes_.cut(tk, toplevel, key);
  }
  bool clear_key_holes(Tk& tk, const std::string& toplevel) override { return holes_.clear(tk, toplevel); }
  std::optional<WindowState> window_state(Tk& tk, const std::string& toplevel) override {
    return x11::window_state(tk, toplevel);
  }
  bool stack_below(Tk& tk, const std::string& window, const std::string& sibling) override {
    return x11::stack_below(tk, window, sibling);
  }

 private:
  X11Focus focus_;
  x11::KeyHoles holes_;

  static std::string home_dir() {
    std::string home = env_or_empty("HOME");
    if (!home.empty()) return home;
    struct passwd pw {};
    struct passwd* found = nullptr;
    // The strings that pw points to live in this buffer, so pw_dir has to be copied into the
    // result before it goes. A record too large for it makes the call fail, and home_dir returns
    // "".
    std::string buf(16384, '\0');
    // getpwuid_r also returns 0 when the user has no entry; only found tells the two apart.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
      return found->pw_dir;
    return {};
  }
};

}  // namespace

std::shared_ptr<Platform> make_x11_platform() { return std::make_shared<X11Platform>(); }

}  // namespace qm
