// Linked into every test program: a test that runs far longer than any should (it waits on the X
// server, a child, another thread or an event loop that never ends) reports its threads' stacks
// and its children, before CTest's time-out kills it without a word. The program then goes on,
// so that CTest still sees the time-out (its runs repeat a test that timed out, and scripts/test
// lists every such test at its end); run by hand, it ends after twice the limit more.
// QM_TEST_STALL_SECONDS sets the limit (default 60; 0 turns the watch off). Where
// QM_TEST_STALL_DIR names a folder, each report is also appended to a file there named after the
// test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "support/thread_report.h"

namespace {

using Clock = std::chrono::steady_clock;

// The file of a test's reports in folder: its name with the characters a path cannot hold.
std::string report_file(const std::string& test) {
  const char* folder = std::getenv("QM_TEST_STALL_DIR");
  if (!folder || !*folder) return {};
  std::string name = test;
  std::replace(name.begin(), name.end(), '/', '_');
  return std::string(folder) + "/" + name + ".txt";
}

// The watch's state outlives the listener: the detached thread that waits on it may still be
// waiting while the program's static objects are destroyed.
struct Watch {
  std::chrono::seconds limit{};
  std::mutex mu;
  std::condition_variable wake;
  std::string name;
  std::optional<Clock::time_point> deadline;
  bool thread_started = false;

  void watch() {
    std::unique_lock lock(mu);
    while (true) {
      if (!deadline) {
        wake.wait(lock);
        continue;
      }
      const Clock::time_point when = *deadline;
      if (wake.wait_until(lock, when) == std::cv_status::timeout && deadline && *deadline == when) break;
    }
    const std::string stalled = name;
    lock.unlock();
    qm::test::report_threads(
        "*** " + stalled + " still runs after " + std::to_string(limit.count()) + " s (the stall report)",
        report_file(stalled));
    // Well past CTest's time-out (twice the limit from the test's start), which should end it first.
    std::this_thread::sleep_for(2 * limit);
    std::fprintf(stderr, "*** ending the program\n");
    std::fflush(nullptr);
    std::_Exit(124);
  }
};

class StallWatch : public ::testing::EmptyTestEventListener {
 public:
  explicit StallWatch(Watch& w) : w_(w) {}

  void OnTestStart(const ::testing::TestInfo& info) override {
    std::lock_guard lock(w_.mu);
    w_.name = std::string(info.test_suite_name()) + "." + info.name();
    w_.deadline = Clock::now() + w_.limit;
    if (!w_.thread_started) {
      w_.thread_started = true;
      // Detached: the program may end in any way while a test runs, and the watch must not hold it.
      std::thread([&w = w_] { w.watch(); }).detach();
    }
    w_.wake.notify_all();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    std::lock_guard lock(w_.mu);
    w_.deadline.reset();
  }

 private:
  Watch& w_;
};

std::chrono::seconds stall_limit() {
  const char* text = std::getenv("QM_TEST_STALL_SECONDS");
  if (!text || !*text) return std::chrono::seconds(60);
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return std::chrono::seconds(end && *end == '\0' && v > 0 ? v : 0);
}

Watch* install() {
  const auto limit = stall_limit();
  if (limit.count() <= 0) return nullptr;
  auto* w = new Watch;
  w->limit = limit;
  ::testing::UnitTest::GetInstance()->listeners().Append(new StallWatch(*w));
  return w;
}

// Never destroyed, see Watch; kept in a variable that stays, so that leak checkers see it held.
[[gnu::used]] Watch* installed = install();

}  // namespace
