// Linked into every test program labelled gui: an X server of the program's own, so that CTest
// can run such tests side by side. Xvfb starts before the first test (not for --gtest_list_tests)
// with the screen of QM_XVFB_SCREEN (default 1920x1080x24) and ends with the program, however it
// ends. It is left running until then on purpose: Tk and Xlib may still talk to the server while
// the program exits, and a vanished server would end the program with an I/O error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class PrivateXServer : public ::testing::Environment {
 public:
  void SetUp() override {
    if (started_) return;  // --gtest_repeat sets up again; the server is still there
    std::string error;
    const std::string display = start(error);
    if (display.empty()) FAIL() << "cannot start Xvfb for this test: " << error;
    ::setenv("DISPLAY", display.c_str(), 1);
    started_ = true;
  }

 private:
  bool started_ = false;

  // The new server's display name (":N"), or empty with error set.
  static std::string start(std::string& error) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      error = "no pipe";
      return {};
    }
    const char* screen_env = std::getenv("QM_XVFB_SCREEN");
    const std::string screen = screen_env && *screen_env ? screen_env : "1920x1080x24";
    const std::string fd_text = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd_text, "-screen", "0", screen, "-nolisten", "tcp",
                                     "-noreset"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      error = "fork failed";
      return {};
    }
    if (pid == 0) {
      // The server ends with this program, also when it crashes or is killed.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(1);
      ::fcntl(fds[1], F_SETFD, 0);  // the one descriptor the server keeps
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
      }
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    // Xvfb writes the display number and a line end once it accepts connections.
    std::string number;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (true) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{fds[0], POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
        error = "Xvfb did not report a display within 30 s";
        break;
      }
      char c = 0;
      const ssize_t n = ::read(fds[0], &c, 1);
      if (n <= 0) {
        error = "Xvfb ended before it reported a display (is it installed?)";
        break;
      }
      if (c == '\n') break;
      number.push_back(c);
    }
    ::close(fds[0]);
    if (!error.empty() || number.empty()) {
      ::kill(pid, SIGKILL);
      if (error.empty()) error = "Xvfb reported no display number";
      return {};
    }
    return ":" + number;
  }
};

[[maybe_unused]] ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new PrivateXServer);

}  // namespace
