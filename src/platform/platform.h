// Everything the program asks of the operating system goes through Platform.
// x11/ holds the real implementation, fake/ the one tests use; each is a library of its own, and
// this interface needs neither (nor Tk, which it only names).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qm {

class Tk;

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
  // Throws PlatformError when the grab fails. Pixels outside the screen read as black.
  virtual PixelImage grab(const ScreenRect& r) = 0;
  // Grabs r as grab does and calls `use` with its BGRA pixels, rows of r.width * 4 bytes, top-down;
  // they are valid during the call only. A context that can lend the pixels where the system put
  // them does so (the capture thread converts a band straight from there); this one copies them
  // through grab. Throws PlatformError, also when grab answers with an image of another size.
  virtual void grab_in_place(const ScreenRect& r, const std::function<void(const std::uint8_t* bgra)>& use);
};

// What the window system shows of a toplevel: its native handle, whether it is mapped, and its
// rectangle on the screen.
struct WindowState {
  unsigned long handle = 0;
  bool mapped = false;
  ScreenRect rect;
  bool operator==(const WindowState&) const = default;
};

// The program's other toplevels around a window that is kept on top: those that stay above it
// (its dialogs, a posted menu) and those that stay directly below it (its back windows).
struct OwnWindows {
  std::vector<std::string> above, below;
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

  // Overlay window styles of a Tk toplevel, named by its Tk path ("." or a back window's). GUI
  // thread only, through that Tk object. False: not supported, or it failed.
  //
  // The native handle the window system manages the toplevel by (on X11 Tk's wrapper window, the
  // parent of `winfo id`); nullopt before Tk has made it (at the first idle round after the
  // toplevel was made) or when not supported.
  virtual std::optional<unsigned long> window_handle(Tk& /*tk*/, const std::string& /*toplevel*/) {
    return std::nullopt;
  }
  // Lets the user click the overlay without the game losing the keyboard. On X11 the window
  // manager never focuses a window without frame (override-redirect) anyway, so only a framed
  // window changes: its WM_HINTS input flag becomes false (on) or true (off).
  virtual bool set_no_activate(Tk& /*tk*/, const std::string& /*toplevel*/, bool /*on*/) { return false; }
  // Pointer input passes through the window to whatever lies below (X11: an empty input shape on
  // the wrapper); off gives the window its input back.
  virtual bool set_click_through(Tk& /*tk*/, const std::string& /*toplevel*/, bool /*on*/) { return false; }
  // Keeps the window out of screen captures.
  virtual bool exclude_from_capture(Tk& /*tk*/, const std::string& /*toplevel*/) { return false; }
  // One step of keeping the window above others, for a periodic tick while it is shown, and when
  // one of the program's own windows appears: a framed window is made "-topmost" (the window
  // manager keeps it up); one without frame, which no window manager stacks, is raised over the
  // windows of other programs but kept below those of own.above that overlap it, and own.below
  // follow directly beneath it.
  virtual bool keep_on_top(Tk& /*tk*/, const std::string& /*toplevel*/, const OwnWindows& /*own*/ = {}) {
    return false;
  }
  // Whether window opacity shows on the screen of Tk's root window (X11: a compositing manager
  // owns _NET_WM_CM_S<screen>; it may start or stop at any time, so ask again); nullopt when this
  // platform cannot tell.
  virtual std::optional<bool> compositor_present(Tk& /*tk*/) { return std::nullopt; }
  // Colour-key holes: a window's pixels of one colour show what lies below it, and pointer input
  // there goes below too. Whether this system can cut them (X11: the Shape and Composite
  // extensions); translucent back windows need compositor_present as well.
  virtual bool layers_supported(Tk& /*tk*/) { return false; }
  // Cuts the toplevel's holes where its pixels are exactly key (0xRRGGBB), and only there. The
  // cut follows what the window shows at that moment, so the caller runs it again at idle after
  // every change of the window's content or size, and on its periodic tick. False: not
  // supported, or it failed (the window is not on screen, for instance).
  virtual bool cut_key_holes(Tk& /*tk*/, const std::string& /*toplevel*/, std::uint32_t /*key*/) { return false; }
  // The whole window again, without holes.
  virtual bool clear_key_holes(Tk& /*tk*/, const std::string& /*toplevel*/) { return false; }
  // The toplevel as the window system has it now; nullopt when not supported or it has no native
  // window yet.
  virtual std::optional<WindowState> window_state(Tk& /*tk*/, const std::string& /*toplevel*/) {
    return std::nullopt;
  }
  // Puts toplevel window, one without frame, directly below toplevel sibling.
  virtual bool stack_below(Tk& /*tk*/, const std::string& /*window*/, const std::string& /*sibling*/) {
    return false;
  }
  // A dark title bar for a framed window (toolkit window id), so the frame matches the overlay.
  virtual bool dark_title_bar(unsigned long /*window*/) { return false; }
  // Keyboard focus for typing into a window that the window manager never focuses (window: the
  // toolkit's `winfo id` of its toplevel). take_input_focus keeps the window that holds the focus
  // now and moves the focus to the toplevel; return_input_focus gives it back to the kept window
  // when that still exists and the focus is still the toplevel's. False: not supported, failed,
  // or nothing to give back.
  virtual bool take_input_focus(unsigned long /*window*/) { return false; }
  virtual bool return_input_focus(unsigned long /*window*/) { return false; }
  // Whether the system scrolls the window under the mouse; nullopt when it cannot tell.
  virtual std::optional<bool> mouse_wheel_routing() { return std::nullopt; }
};

}  // namespace qm
