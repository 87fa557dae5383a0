#include "support/fake_capture.h"

namespace qm::test {

class FakeCaptureContext : public CaptureContext {
 public:
  explicit FakeCaptureContext(std::shared_ptr<FakeCapture> fake) : fake_(std::move(fake)) {}
  ~FakeCaptureContext() override {
    std::lock_guard<std::mutex> lock(fake_->mutex_);
    ++fake_->closed_;
  }

  std::vector<ScreenRect> monitors() override {
    if (fake_->fail_monitors) throw PlatformError("no monitors");
    return fake_->monitor_list;
  }

  PixelImage grab(const ScreenRect& r) override {
    int n = 0;
    {
      std::lock_guard<std::mutex> lock(fake_->mutex_);
      n = static_cast<int>(fake_->grabs_.size());
      fake_->grabs_.push_back({r, fake_->clock_->monotonic()});
    }
    if (fake_->before_grab) fake_->before_grab(n, r);
    return fake_->screen.grab(r);
  }

 private:
  std::shared_ptr<FakeCapture> fake_;
};

FakeCapture::FakeCapture(std::shared_ptr<Clock> clock, int width, int height)
    : monitor_list{{0, 0, width, height}, {0, 0, width, height}}, screen(width, height), clock_(std::move(clock)) {}

void FakeCapture::install(FakePlatform& platform) {
  std::weak_ptr<FakeCapture> weak = weak_from_this();
  platform.capture_factory = [weak]() -> std::unique_ptr<CaptureContext> {
    auto self = weak.lock();
    if (!self) throw PlatformError("the fake capture is gone");
    if (self->fail_open) throw PlatformError("cannot open the screen");
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      ++self->opened_;
    }
    return std::make_unique<FakeCaptureContext>(self);
  };
}

std::vector<GrabRecord> FakeCapture::grabs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return grabs_;
}
int FakeCapture::opened() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return opened_;
}
int FakeCapture::closed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

}  // namespace qm::test
