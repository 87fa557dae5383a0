// test-labels: gui
// The program as a child process on the X server: the crash guard's report, and a clean start and
// close of the program itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "settings/startup.h"
#include "support/temp_dir.h"

// After every other header: Xlib's macros (None, True, Status) would break them.
#include <X11/Xlib.h>

extern char** environ;

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;

constexpr auto kDeadline = std::chrono::seconds(60);  // a hung child fails instead of blocking CI

// A child process with a few extra environment variables; killed if the test leaves it running.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::vector<std::string>& extra_env) {
    std::vector<std::string> env = extra_env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  }
  ~Child() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  // The wait status once the child has ended; nullopt while it runs.
  std::optional<int> poll() {
    if (status_) return status_;
    int st = 0;
    if (::waitpid(pid_, &st, WNOHANG) == pid_) status_ = st;
    return status_;
  }
  std::optional<int> wait() {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!poll() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

// The first visible window titled exactly `title`, waiting until it appears or the child ends.
std::optional<unsigned long> wait_for_window(const std::string& title, Child& child) {
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  while (std::chrono::steady_clock::now() < end && !child.poll()) {
    const std::string ids = run("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
    if (!ids.empty()) return std::stoul(ids);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

// What a window manager sends when the user clicks a window's close button.
void send_close(unsigned long window) {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &ev);
  XFlush(d);
  XCloseDisplay(d);
}

std::string self_exe() { return fs::read_symlink("/proc/self/exe").string(); }

// Runs in the child process only: the real start-up with an application whose start throws.
TEST(CrashGuardChild, StartThatThrows) {
  if (!std::getenv("QM_CRASH_CHILD")) GTEST_SKIP() << "runs only as the child of CrashGuard tests";
  const char* argv[] = {"quillmot", "--demo", nullptr};
  const int status = program_main(2, const_cast<char**>(argv), [](const StartOptions&) {
    throw std::runtime_error("the window could not be built");
  });
  std::fflush(nullptr);
  std::_Exit(status);
}

TEST(CrashGuard, StartThatThrowsIsLoggedShownAndEndsAsAFailure) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
  TempDir appdata;
  const fs::path err_path = appdata / "QuillmotChat" / "errors.log";
  Child child({self_exe(), "--gtest_filter=CrashGuardChild.StartThatThrows"},
              {"QM_CRASH_CHILD=1", "APPDATA=" + appdata.path().string()});
  ASSERT_TRUE(child.started());

  const std::optional<unsigned long> box = wait_for_window(APP_TITLE, child);
  ASSERT_TRUE(box) << "no error box appeared";
  // The entry is written before the box is shown.
  const std::string log = read_file(err_path);
  EXPECT_TRUE(log.starts_with("\n--- ")) << log;
  EXPECT_TRUE(log.ends_with("std::runtime_error: the window could not be built\n")) << log;
  EXPECT_FALSE(child.poll()) << "the box waits for the user";

  // The user presses Return on the box's OK button.
  run("xdotool windowfocus --sync " + std::to_string(*box) + " key Return");
  std::optional<int> status = child.wait();
  ASSERT_TRUE(status) << "the program did not end after the box was closed";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_NE(WEXITSTATUS(*status), 0);
  EXPECT_EQ(read_file(err_path), log) << "one entry, written once";
}

TEST(CrashGuard, ProgramStartsWithItsWindowAndEndsCleanlyWhenClosed) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
  // The build folder holds this test at tests/gui/ and the program at bin/.
  const char* bin = std::getenv("QM_BINARY_DIR");
  const fs::path build = bin ? fs::path(bin) : fs::path(self_exe()).parent_path().parent_path().parent_path();
  const fs::path exe = build / "bin" / "quillmot";
  if (!fs::exists(exe)) GTEST_SKIP() << "the program is not built: " << exe;
  TempDir appdata;
  Child child({exe.string(), "--demo"}, {"APPDATA=" + appdata.path().string()});
  ASSERT_TRUE(child.started());

  const std::optional<unsigned long> window = wait_for_window(APP_TITLE, child);
  ASSERT_TRUE(window) << "no window appeared";
  EXPECT_TRUE(fs::is_directory(appdata / "QuillmotChat"));
  send_close(*window);
  std::optional<int> status = child.wait();
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_FALSE(fs::exists(appdata / "QuillmotChat" / "errors.log"));
}

}  // namespace
}  // namespace qm
