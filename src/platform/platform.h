// Everything the program asks of the operating system goes through Platform.
// x11/ holds the real implementation, fake/ the one tests use.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qm {

class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ScreenRect {
  int left = 0, top = 0, width = 0, height = 0;  // virtual-screen pixels
  bool operator==(const ScreenRect&) const = default;
};

// Pixels of one grabbed rectangle, top-down rows, 4 bytes a pixel: blue, green, red, alpha.
struct PixelImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bgra;
};

// Opened and used on one thread only (the capture thread).
class CaptureContext {
 public:
  virtual ~CaptureContext() = default;
  // Entry 0: bounding rectangle of all monitors; entries 1..n: the monitors. Throws PlatformError.
  virtual std::vector<ScreenRect> monitors() = 0;
  // Throws PlatformError when the grab fails. Parts outside the screen read as black.
  virtual PixelImage grab(const ScreenRect& r) = 0;
  // Grabs r as grab does and calls `use` with its BGRA pixels, rows of r.width * 4 bytes, top-down;
  // they are valid during the call only. A context that can lend the pixels where the system put
  // them does so (the capture thread converts a band straight from there); this one copies them
  // through grab. Throws PlatformError, also when grab answers with an image of another size.
  virtual void grab_in_place(const ScreenRect& r, const std::function<void(const std::uint8_t* bgra)>& use);
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The user's interface locale name as the system gives it ("de_DE.UTF-8"), nullopt when none.
  virtual std::optional<std::string> ui_locale() = 0;
  // Base folder of the per-user data folder (what %APPDATA% is on Windows).
  virtual std::string data_base_dir() = 0;
  // Folder of the running executable.
  virtual std::string program_dir() = 0;

  // Screen capture; throws PlatformError when no capture context can be opened.
  virtual std::unique_ptr<CaptureContext> open_capture() = 0;

  // Protects a secret for this user; nullopt when protection fails.
  virtual std::optional<std::string> protect_data(const std::string& plain) = 0;
  // nullopt when the blob cannot be read back (another user's key, damaged data).
  virtual std::optional<std::string> unprotect_data(const std::string& blob) = 0;

  virtual void beep() = 0;
  // Opens an http or https link in the default browser; false when refused or failed.
  virtual bool open_link(const std::string& url) = 0;
  // Taskbar identity (WM_CLASS on X11); false when not supported.
  virtual bool set_app_id(const std::string& id) = 0;
  virtual bool set_dpi_awareness() { return false; }
  // Adds a font file for this process only; false on failure.
  virtual bool add_private_font(const std::string& /*path*/) { return false; }

  // Window styles, given the toolkit's window id (an X window on X11). False: not supported or failed.
  virtual bool set_no_activate(unsigned long /*window*/, bool /*on*/) { return false; }
  virtual bool set_click_through(unsigned long /*window*/, bool /*on*/) { return false; }
  virtual bool exclude_from_capture(unsigned long /*window*/, bool /*on*/) { return false; }
  virtual bool dark_title_bar(unsigned long /*window*/) { return false; }
  // Whether the system scrolls the window under the mouse; nullopt when it cannot tell.
  virtual std::optional<bool> mouse_wheel_routing() { return std::nullopt; }
};

// The real platform of this system (X11 and Linux).
std::shared_ptr<Platform> make_x11_platform();

}  // namespace qm
