#include "app/timers.h"

namespace qm {

std::uint64_t ManualTimers::add(double due, std::function<void()> fn) {
  const std::uint64_t id = next_id_++;
  timers_.emplace(std::make_pair(due, id), std::move(fn));
  return id;
}

void ManualTimers::cancel(std::uint64_t id) {
  for (auto it = timers_.begin(); it != timers_.end(); ++it)
    if (it->first.second == id) {
      timers_.erase(it);
      return;
    }
}

bool ManualTimers::pending(std::uint64_t id) const {
  for (const auto& entry : timers_)
    if (entry.first.second == id) return true;
  return false;
}

int ManualTimers::run_due(double now) {
  int ran = 0;
  while (run_next(now)) ++ran;
  return ran;
}

bool ManualTimers::run_next(double now) {
  if (timers_.empty() || timers_.begin()->first.first > now) return false;
  auto fn = std::move(timers_.begin()->second);
  timers_.erase(timers_.begin());
  fn();
  return true;
}

std::optional<double> ManualTimers::next_due() const {
  if (timers_.empty()) return std::nullopt;
  return timers_.begin()->first.first;
}

void AppTimer::cancel() {
  if (cancel_) cancel_();
  if (auto m = manual_.lock()) m->cancel(id_);
}

bool AppTimer::pending() const {
  if (pending_ && pending_()) return true;
  const auto m = manual_.lock();
  return m && m->pending(id_);
}

}  // namespace qm
