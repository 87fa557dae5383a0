// Linked into every test program labelled gui: a test that runs far longer than any should (it
// waits on the X server, a child or an event loop that never ends) prints the stacks of all its
// threads and its children's states, before CTest's time-out kills it without a word. The program
// then goes on, so that CTest still sees the time-out (its runs repeat a test that timed out); run
// by hand, it ends after twice the limit more. QM_TEST_STALL_SECONDS sets the limit
// (default 60; 0 turns the watch off).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Runs a command with its output on standard error; kills it when it takes longer than limit.
void run_to_stderr(std::vector<std::string> args, std::chrono::seconds limit) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return;
  if (pid == 0) {
    ::dup2(2, 1);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  const auto end = Clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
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
    report(stalled);
  }

  void report(const std::string& stalled) {
    const std::string pid = std::to_string(::getpid());
    std::fprintf(stderr, "\n*** %s still runs after %lld s; its child processes:\n", stalled.c_str(),
                 static_cast<long long>(limit.count()));
    run_to_stderr({"ps", "-o", "pid,stat,wchan:24,etime,args", "--ppid", pid}, std::chrono::seconds(10));
    std::fprintf(stderr, "*** the stacks of its threads, then the main thread's innermost frames once more:\n");
    // Where the kernel restricts tracing to ancestors, this process lets its own debugger in.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    // A report is often read from its end: the frames that wait come last.
    run_to_stderr({"gdb", "-nx", "-batch", "-p", pid, "-ex", "set pagination off", "-ex", "thread apply all bt 40",
                   "-ex", "thread 1", "-ex", "bt 12"},
                  std::chrono::seconds(90));
    std::fflush(nullptr);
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
