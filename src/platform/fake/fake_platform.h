// A platform for tests: scripted answers, recorded calls, no system state touched.
#pragma once
#include <functional>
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

  // What was asked, in order ("beep", "open_link https://...", "set_app_id X",
  // "take_input_focus 4194336").
  std::vector<std::string> calls() const;

 private:
  void record(std::string call);
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace qm
