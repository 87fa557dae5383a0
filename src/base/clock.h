// Time as the program reads it; tests replace it with a FakeClock.
#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace qm {

struct LocalTime {
  int year, month, day, hour, minute, second, microsecond;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() = 0;        // wall clock, seconds since the epoch
  virtual double monotonic() = 0;  // seconds, never goes back
  virtual void sleep(double seconds) = 0;
  virtual LocalTime local(double epoch_seconds);  // local date and time of an epoch time
};

class SystemClock : public Clock {
 public:
  double now() override;
  double monotonic() override;
  void sleep(double seconds) override;
};
std::shared_ptr<Clock> system_clock();

// Starts at a given time; sleep advances it at once. Thread-safe.
class FakeClock : public Clock {
 public:
  explicit FakeClock(double start = 1'700'000'000.0) : t_(start) {}
  double now() override { return t_.load(); }
  double monotonic() override { return t_.load(); }
  void sleep(double seconds) override;
  void advance(double seconds);
  void set(double t) { t_.store(t); }
  LocalTime local(double epoch_seconds) override;  // UTC, so tests do not depend on the zone

 private:
  std::atomic<double> t_;
};

// A wait in seconds as the standard library can take it: 0 for none, negative or NaN, at most about
// three years; a caller that needs longer waits again.
double clamp_wait(double seconds);

// "%Y-%m-%d %H:%M:%S" of a local time.
std::string format_datetime(const LocalTime& t);

// A one-way flag that threads can wait on (Python's threading.Event).
class Event {
 public:
  void set();
  bool is_set() const;
  bool wait_for(double seconds);  // true when set before the time ran out

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool set_ = false;
};

}  // namespace qm
