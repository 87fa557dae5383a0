// A value one thread replaces while another reads it, never seen half-written. A plain mutex:
// ThreadSanitizer reports libstdc++ 12's std::atomic<std::shared_ptr> as racy.
#pragma once
#include <mutex>
#include <utility>

namespace qm {

template <typename T>
class Locked {
 public:
  Locked() = default;
  explicit Locked(T v) : v_(std::move(v)) {}
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

  T load() const {
    std::lock_guard lock(mutex_);
    return v_;
  }
  void store(T v) {
    {
      std::lock_guard lock(mutex_);
      std::swap(v_, v);
    }
    // The old value, when this was its last owner, goes away outside the lock.
  }

 private:
  mutable std::mutex mutex_;
  T v_{};
};

}  // namespace qm
