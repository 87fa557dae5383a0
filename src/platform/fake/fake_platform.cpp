#include "platform/fake/fake_platform.h"

#include <cstdio>

#include "platform/web_link.h"

namespace qm {

std::unique_ptr<CaptureContext> FakePlatform::open_capture() {
  if (!capture_factory) throw PlatformError("no capture in this test");
  return capture_factory();
}

// A reversible stand-in that is visibly not the clear text.
std::optional<std::string> FakePlatform::protect_data(const std::string& plain) {
  if (protect_fails) return std::nullopt;
  std::string out = "FAKE";
  for (char c : plain) out.push_back(static_cast<char>(c ^ 0x5a));
  return out;
}

std::optional<std::string> FakePlatform::unprotect_data(const std::string& blob) {
  if (blob.rfind("FAKE", 0) != 0) return std::nullopt;
  std::string out;
  for (char c : blob.substr(4)) out.push_back(static_cast<char>(c ^ 0x5a));
  return out;
}

void FakePlatform::beep() { record("beep"); }
// Refuses what the real platform refuses, so callers see the same answers.
bool FakePlatform::open_link(const std::string& url) {
  record("open_link " + url);
  return is_web_link(url) && !open_link_fails;
}
bool FakePlatform::set_app_id(const std::string& id) {
  record("set_app_id " + id);
  return true;
}

bool FakePlatform::take_input_focus(unsigned long window) {
  record("take_input_focus " + std::to_string(window));
  return !focus_fails;
}
bool FakePlatform::return_input_focus(unsigned long window) {
  record("return_input_focus " + std::to_string(window));
  return !focus_fails;
}
std::optional<unsigned long> FakePlatform::window_handle(Tk&, const std::string& toplevel) {
  record("window_handle " + toplevel);
  if (window_ops_fail) return std::nullopt;
  if (const auto it = window_ids.find(toplevel); it != window_ids.end()) return it->second;
  return window_id;
}
bool FakePlatform::set_no_activate(Tk&, const std::string& toplevel, bool on) {
  record("set_no_activate " + toplevel + (on ? " on" : " off"));
  return !window_ops_fail;
}
bool FakePlatform::set_click_through(Tk&, const std::string& toplevel, bool on) {
  record("set_click_through " + toplevel + (on ? " on" : " off"));
  return !window_ops_fail;
}
bool FakePlatform::exclude_from_capture(Tk&, const std::string& toplevel) {
  record("exclude_from_capture " + toplevel);
  return capture_exclusion && !window_ops_fail;
}
bool FakePlatform::keep_on_top(Tk&, const std::string& toplevel, const OwnWindows& own) {
  record("keep_on_top " + toplevel);
  kept_around = own;
  return !window_ops_fail;
}
std::optional<bool> FakePlatform::compositor_present(Tk&) {
  record("compositor_present");
  return compositor;
}

bool FakePlatform::layers_supported(Tk&) {
  record("layers_supported");
  return layers;
}
bool FakePlatform::cut_key_holes(Tk&, const std::string& toplevel, std::uint32_t key) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%06x", static_cast<unsigned>(key & 0xffffff));
  record("cut_key_holes " + toplevel + " " + hex);
  return layers && !holes_fail;
}
bool FakePlatform::clear_key_holes(Tk&, const std::string& toplevel) {
  record("clear_key_holes " + toplevel);
  return layers && !holes_fail;
}
std::optional<WindowState> FakePlatform::window_state(Tk&, const std::string& toplevel) {
  record("window_state " + toplevel);
  const auto it = window_states.find(toplevel);
  if (window_ops_fail || it == window_states.end()) return std::nullopt;
  return it->second;
}
bool FakePlatform::stack_below(Tk&, const std::string& window, const std::string& sibling) {
  record("stack_below " + window + " " + sibling);
  return !window_ops_fail;
}

std::vector<std::string> FakePlatform::calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

void FakePlatform::record(std::string call) {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back(std::move(call));
}

}  // namespace qm
