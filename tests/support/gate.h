// A gate that a thread of a test waits at until the test opens it: a back-end call or a model
// server that answers only when the test says so. Every wait has a deadline, so that a test that
// fails before it opens the gate ends instead of hanging.
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qm::test {

class Gate {
 public:
  void open() {
    {
      std::lock_guard lock(m_);
      open_ = true;
    }
    cv_.notify_all();
  }
  // False when the gate was still shut after limit.
  bool wait(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    std::unique_lock lock(m_);
    waiting_ = true;
    cv_.notify_all();
    return cv_.wait_for(lock, limit, [&] { return open_; });
  }
  // False when nobody came to wait within limit.
  bool wait_until_waiting(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, limit, [&] { return waiting_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
  bool waiting_ = false;
};

}  // namespace qm::test
