#include "base/clock.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>

namespace qm {

double clamp_wait(double seconds) {
  // Larger waits would overflow the standard library's time_point arithmetic.
  constexpr double kMaxWait = 1e8;  // about three years
  if (!(seconds > 0.0)) return 0.0;  // also NaN
  return seconds > kMaxWait ? kMaxWait : seconds;
}

namespace {

LocalTime split_time(double epoch_seconds, bool utc) {
  if (!std::isfinite(epoch_seconds)) epoch_seconds = 0.0;
  // Whole microseconds, ties to even, as Python's datetime.fromtimestamp rounds.
  const double us_total = std::nearbyint(epoch_seconds * 1e6);
  double secs = std::floor(us_total / 1e6);
  int us = static_cast<int>(us_total - secs * 1e6);
  if (us >= 1'000'000) {
    secs += 1;
    us -= 1'000'000;
  } else if (us < 0) {
    secs -= 1;
    us += 1'000'000;
  }
  const auto t = static_cast<std::time_t>(secs);
  std::tm tm{};
  if (!(utc ? gmtime_r(&t, &tm) : localtime_r(&t, &tm))) return LocalTime{1970, 1, 1, 0, 0, 0, 0};
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, us};
}

}  // namespace

LocalTime Clock::local(double epoch_seconds) { return split_time(epoch_seconds, false); }

double SystemClock::now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

double SystemClock::monotonic() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::sleep(double seconds) {
  const double s = clamp_wait(seconds);
  if (s > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

std::shared_ptr<Clock> system_clock() {
  static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
  return clock;
}

void FakeClock::sleep(double seconds) {
  if (seconds > 0.0) advance(seconds);
}

void FakeClock::advance(double seconds) {
  double cur = t_.load();
  while (!t_.compare_exchange_weak(cur, cur + seconds)) {
  }
}

LocalTime FakeClock::local(double epoch_seconds) { return split_time(epoch_seconds, true); }

std::string format_datetime(const LocalTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buf;
}

void Event::set() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
  }
  cv_.notify_all();
}

bool Event::is_set() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return set_;
}

bool Event::wait_for(double seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return cv_.wait_for(lock, std::chrono::duration<double>(clamp_wait(seconds)), [&] { return set_; });
}

}  // namespace qm
