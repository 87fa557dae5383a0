// The waits of a test on the program's threads and queues. Each has a deadline of its own, far
// below CTest's time-out, and fails naming what it waited for and where: a hang then fails the
// test with its reason, where a time-out would be repeated and could pass unseen.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <source_location>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "base/queue.h"
#include "support/thread_report.h"

namespace qm::test {

// Long enough for any wait on a loaded machine, short against CTest's time-out (120 s) and the
// stall report (60 s).
inline constexpr std::chrono::seconds kWaitLimit{20};

// Thrown where a wait ran out, once the failure is recorded: it ends the test (or the test's
// thread) there.
class WaitRanOut : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline std::string ran_out_text(const std::string& what) {
  return "waited " + std::to_string(kWaitLimit.count()) + " s for " + what;
}
[[noreturn]] inline void ran_out(const std::string& what, const std::source_location& where) {
  const std::string text = ran_out_text(what);
  ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << text;
  throw WaitRanOut(text);
}

// Waits on cv, its lock held, until pred holds.
template <typename Pred>
void wait_for(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Pred pred, const std::string& what,
              const std::source_location& where = std::source_location::current()) {
  if (!cv.wait_for(lock, kWaitLimit, std::move(pred))) ran_out(what, where);
}

// The next item another thread puts on q.
template <typename T>
T next_of(Queue<T>& q, const std::string& what, const std::source_location& where = std::source_location::current()) {
  if (auto item = q.get_for(static_cast<double>(kWaitLimit.count()))) return std::move(*item);
  ran_out(what, where);
}

// The deadline of a loop that waits: check() fails once kWaitLimit has passed.
class Deadline {
 public:
  explicit Deadline(std::string what, const std::source_location& where = std::source_location::current())
      : what_(std::move(what)), where_(where) {}
  void check() const {
    if (std::chrono::steady_clock::now() >= end_) ran_out(what_, where_);
  }

 private:
  std::string what_;
  std::source_location where_;
  std::chrono::steady_clock::time_point end_ = std::chrono::steady_clock::now() + kWaitLimit;
};

// Polls cond until it holds.
template <typename Cond>
void poll_for(Cond cond, const std::string& what, const std::source_location& where = std::source_location::current()) {
  const Deadline deadline(what, where);
  while (!cond()) {
    deadline.check();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A count of things to happen on other threads.
class Latch {
 public:
  explicit Latch(int count) : count_(count) {}
  void count_down() {
    {
      std::lock_guard lock(m_);
      --count_;
    }
    cv_.notify_all();
  }
  void wait(const std::string& what, const std::source_location& where = std::source_location::current()) {
    std::unique_lock lock(m_);
    wait_for(cv_, lock, [&] { return count_ <= 0; }, what, where);
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int count_;
};

// A thread of the test whose end is waited for with a deadline. One that has not ended by then
// may still use the test's objects, so the program reports its threads and ends as failed (see
// end_with_stuck_thread). It is joined when it goes out of scope, also when the test failed; a
// wait of its own that ran out ends it.
class Thread {
 public:
  Thread() = default;
  template <typename F>
    requires(!std::is_same_v<std::decay_t<F>, Thread>)
  explicit Thread(F&& fn) : ended_(std::make_shared<Ended>()) {
    thread_ = std::thread([ended = ended_, fn = std::forward<F>(fn)]() mutable {
      try {
        fn();
      } catch (const WaitRanOut&) {
        // Recorded where it ran out.
      }
      ended->set();
    });
  }
  Thread(Thread&&) noexcept = default;
  Thread& operator=(Thread&&) noexcept = default;
  ~Thread() {
    if (joinable()) join("a thread of the test to end");
  }

  bool joinable() const { return thread_.joinable(); }
  void join(const std::string& what, const std::source_location& where = std::source_location::current()) {
    if (!ended_->wait()) end_with_stuck_thread(ran_out_text(what), where.file_name(), static_cast<int>(where.line()));
    thread_.join();
  }

 private:
  struct Ended {
    std::mutex m;
    std::condition_variable cv;
    bool ended = false;
    void set() {
      {
        std::lock_guard lock(m);
        ended = true;
      }
      cv.notify_all();
    }
    bool wait() {
      std::unique_lock lock(m);
      return cv.wait_for(lock, kWaitLimit, [&] { return ended; });
    }
  };
  std::shared_ptr<Ended> ended_;
  std::thread thread_;
};

}  // namespace qm::test
