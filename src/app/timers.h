// The application's one-shot timers: Tk's `after` in the program; in tests a queue that the test
// runs by hand against a fake clock, so that seconds of timers take no time.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace qm {

// GUI thread only.
class ManualTimers {
 public:
  // Arms fn to run once when the clock reaches due; returns its id.
  std::uint64_t add(double due, std::function<void()> fn);
  void cancel(std::uint64_t id);
  bool pending(std::uint64_t id) const;
  // Runs every timer due at now, earliest first (ties in arming order), including timers the
  // callbacks arm that are due by now. Returns how many ran.
  int run_due(double now);
  // Runs the earliest timer due at now, if any; whether one ran. A caller that lets time pass
  // one timer at a time can stop when timers keep coming due.
  bool run_next(double now);
  std::optional<double> next_due() const;
  std::size_t size() const { return timers_.size(); }
  void clear() { timers_.clear(); }

 private:
  // (due, id) -> callback; ids grow, so equal due times keep their arming order.
  std::map<std::pair<double, std::uint64_t>, std::function<void()>> timers_;
  std::uint64_t next_id_ = 1;
};

// A pending timer of either kind. cancel() is safe after it fired and after its owner is gone.
class AppTimer {
 public:
  AppTimer() = default;
  AppTimer(std::weak_ptr<ManualTimers> manual, std::uint64_t id) : manual_(std::move(manual)), id_(id) {}
  // A timer of another event loop (the toolkit's), known by how to cancel it and ask after it.
  AppTimer(std::function<void()> cancel, std::function<bool()> pending)
      : cancel_(std::move(cancel)), pending_(std::move(pending)) {}
  void cancel();
  bool pending() const;

 private:
  std::weak_ptr<ManualTimers> manual_;
  std::uint64_t id_ = 0;
  std::function<void()> cancel_;
  std::function<bool()> pending_;
};

// Arms fn to run once after ms milliseconds on the GUI thread; a failure inside is logged with
// `where` and the loop goes on.
using Scheduler = std::function<AppTimer(int ms, std::function<void()> fn, const std::string& where)>;

}  // namespace qm
