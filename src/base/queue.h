// The hand-off between threads, first in first out. Unbounded, so a producer (the capture thread,
// the worker) never waits for a busy GUI thread.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "base/clock.h"

namespace qm {

// Passes items from producer threads to consumers through one deque, with a single mutex held for
// every access. Adding an item signals a condition variable on which the blocking takes sleep; the
// other takes return at once with whatever is there.
template <typename T>
class Queue {
 public:
  void put(T item) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      items_.push_back(std::move(item));
    }
    ready_.notify_one();
  }
  std::optional<T> try_get() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (items_.empty()) return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    return item;
  }
  T get() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested again after each wake-up, so a spurious one, or an item another
    // consumer took first, never leads to front() on an empty deque.
    ready_.wait(lock, [&] { return !items_.empty(); });
    T item = std::move(items_.front());
    items_.pop_front();
    return item;
  }
  std::optional<T> get_for(double seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!ready_.wait_for(lock, std::chrono::duration<double>(clamp_wait(seconds)), [&] { return !items_.empty(); }))
      return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    return item;
  }
  std::vector<T> drain() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<T> out(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
    items_.clear();
    return out;
  }
  // A snapshot: other threads may add or take items before the caller acts on it.
  bool empty() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.empty();
  }
  std::size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<T> items_;
};

}  // namespace qm
