#include "support/thread_report.h"

#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qm::test {
namespace {

using Clock = std::chrono::steady_clock;

// Writes text to standard error, and to the file when one is open.
void put(const std::string& text, std::FILE* file) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  if (file) {
    std::fputs(text.c_str(), file);
    std::fflush(file);
  }
}

// Runs a command and passes on what it prints as it comes (a report cut short by CTest's time-out
// still shows its start); kills it when it takes longer than limit.
void run_into(std::vector<std::string> args, std::FILE* file, std::chrono::seconds limit) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(out[0]);
    ::close(out[1]);
    return;
  }
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, 0);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  const auto end = Clock::now() + limit;
  char buf[4096];
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    pollfd p{out[0], POLLIN, 0};
    // The debugger's attaching interrupts the waits of this very thread.
    const int ready = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      ::kill(pid, SIGKILL);
      put("*** (cut off after " + std::to_string(limit.count()) + " s)\n", file);
      break;
    }
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the command has ended
    put(std::string(buf, static_cast<std::size_t>(n)), file);
  }
  ::close(out[0]);
  // Its output has ended; the command itself may take a moment more (a debugger detaching).
  const auto gone = Clock::now() + std::chrono::seconds(10);
  while (::waitpid(pid, nullptr, WNOHANG) == 0) {
    if (Clock::now() > gone) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      break;
    }
    ::usleep(20'000);
  }
}

}  // namespace

std::string running_test_name() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

void report_threads(const std::string& headline, const std::string& file) {
  std::FILE* copy = file.empty() ? nullptr : std::fopen(file.c_str(), "a");
  const std::string pid = std::to_string(::getpid());
  put("\n" + headline + "\n*** its child processes:\n", copy);
  run_into({"ps", "-o", "pid,stat,wchan:24,etime,args", "--ppid", pid}, copy, std::chrono::seconds(10));
  put("*** the stacks of its threads:\n", copy);
  // Where the kernel restricts tracing to ancestors, this process lets its own debugger in.
  ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  // 45 s at most: a report that starts at the stall limit (60 s) ends before the time-out (120 s).
  run_into({"gdb", "-nx", "-batch", "-p", pid, "-ex", "set pagination off", "-ex", "thread apply all bt 40", "-ex",
            std::string("echo ") + kInnermostFramesLine + "\\n", "-ex", "thread apply 1 bt 16"},
           copy, std::chrono::seconds(45));
  if (copy) std::fclose(copy);
}

void end_with_stuck_thread(const std::string& what, const char* file, int line) {
  ADD_FAILURE_AT(file, line) << what;
  const std::string name = running_test_name();
  report_threads("*** " + (name.empty() ? std::string("the test program") : name) + ": " + what +
                 "; that thread may still use the test's objects, so the program ends here");
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace qm::test
