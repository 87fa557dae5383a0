// A single value that crosses threads, replaced and read whole. A mutex rather than
// std::atomic<std::shared_ptr>, whose libstdc++ 12 form ThreadSanitizer reports as racy.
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
