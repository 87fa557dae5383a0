// A capture context for tests: serves a scripted in-memory screen and records every grab.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "base/clock.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "support/strip_encoder.h"

namespace qm::test {

struct GrabRecord {
  ScreenRect region;
  double time = 0;  // the clock's monotonic time when the grab was asked for
};

class FakeCapture : public std::enable_shared_from_this<FakeCapture> {
 public:
  explicit FakeCapture(std::shared_ptr<Clock> clock, int width = 1920, int height = 1080);

  // What monitors() answers, entry 0 first. Default: the whole screen as entry 0 and as monitor 1.
  std::vector<ScreenRect> monitor_list;
  bool fail_open = false;
  bool fail_monitors = false;
  Screen screen;
  // Runs on the capture thread before each grab, with the grab's number from 0 and its region.
  // It may repaint `screen`, throw to make the grab fail, or stop the thread.
  std::function<void(int n, const ScreenRect& region)> before_grab;

  // Lets the platform's open_capture hand out contexts of this fake.
  void install(FakePlatform& platform);

  std::vector<GrabRecord> grabs() const;
  int opened() const;
  int closed() const;

 private:
  friend class FakeCaptureContext;
  std::shared_ptr<Clock> clock_;
  mutable std::mutex mutex_;
  std::vector<GrabRecord> grabs_;
  int opened_ = 0, closed_ = 0;
};

}  // namespace qm::test
