// A platform for tests: scripted answers, recorded calls, no system state touched.
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace qm {

class FakePlatform : public Platform {
 public:
  std::optional<std::string> locale;
  std::string base_dir = "/tmp";
  std::string prog_dir = "/tmp";
  // Makes the capture context; unset: open_capture throws PlatformError.
  std::function<std::unique_ptr<CaptureContext>()> capture_factory;
  bool protect_fails = false;
  // open_link of an acceptable link fails as when no browser can be started.
  bool open_link_fails = false;
  // take_input_focus and return_input_focus answer false.
  bool focus_fails = false;
  // Window styles: the handle window_handle reports, whether the style calls fail, whether capture
  // exclusion is offered (not on X11) and what compositor_present answers.
  unsigned long window_id = 0x1000;
  bool window_ops_fail = false;
  bool capture_exclusion = false;
  std::optional<bool> compositor = true;
  // Colour-key holes: what layers_supported answers, and whether cutting them fails.
  bool layers = false;
  bool holes_fail = false;
  // Handles of single toplevels, in place of window_id.
  std::map<std::string, unsigned long> window_ids;
  // What window_state answers for a toplevel; nullopt for one not listed.
  std::map<std::string, WindowState> window_states;
  // The own windows the last keep_on_top was given.
  OwnWindows kept_around;

  std::optional<std::string> ui_locale() override { return locale; }
  std::string data_base_dir() override { return base_dir; }
  std::string program_dir() override { return prog_dir; }
  std::unique_ptr<CaptureContext> open_capture() override;
  std::optional<std::string> protect_data(const std::string& plain) override;
  std::optional<std::string> unprotect_data(const std::string& blob) override;
  void beep() override;
  bool open_link(const std::string& url) override;
  bool set_app_id(const std::string& id) override;
  bool take_input_focus(unsigned long window) override;
  bool return_input_focus(unsigned long window) override;
  std::optional<unsigned long> window_handle(Tk& tk, const std::string& toplevel) override;
  bool set_no_activate(Tk& tk, const std::string& toplevel, bool on) override;
  bool set_click_through(Tk& tk, const std::string& toplevel, bool on) override;
  bool exclude_from_capture(Tk& tk, const std::string& toplevel) override;
  bool keep_on_top(Tk& tk, const std::string& toplevel, const OwnWindows& own = {}) override;
  std::optional<bool> compositor_present(Tk& tk) override;
  bool layers_supported(Tk& tk) override;
  bool cut_key_holes(Tk& tk, const std::string& toplevel, std::uint32_t key) override;
  bool clear_key_holes(Tk& tk, const std::string& toplevel) override;
  std::optional<WindowState> window_state(Tk& tk, const std::string& toplevel) override;
  bool stack_below(Tk& tk, const std::string& window, const std::string& sibling) override;

  // What was asked, in order ("beep", "open_link https://...", "set_app_id X",
  // "take_input_focus 4194336", "set_click_through . on", "compositor_present",
  // "cut_key_holes . 010203", "stack_below .back .").
  std::vector<std::string> calls() const;

 private:
  void record(std::string call);
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace qm
