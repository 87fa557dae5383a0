// An X server of the test's own (Xvfb) with, on request, a window manager (openbox) and a
// compositing manager (xcompmgr), so that a test can start and stop them without disturbing the
// display other tests share. DISPLAY points at it while the object lives. Tk keeps a display
// connection open after its objects end and reuses it for the same display name, so a process
// keeps one such server while it uses Tk, and no Tk event loop runs after it ends.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// After the standard headers: Xlib's macros (None, True, Status) would break them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qm::test {

// Polls cond every 10 ms until it holds or the time is up; true when it held.
inline bool wait_until(const std::function<bool()>& cond, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class PrivateX {
 public:
  // screen: Xvfb's size and depth of screen 0.
  explicit PrivateX(const std::string& screen = "1280x800x24") {
    if (const char* old = std::getenv("DISPLAY")) old_display_ = old;
    int fds[2];
    if (pipe(fds) != 0) return;
    xvfb_ = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"}, fds[1]);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
    probe_ = XOpenDisplay(display_.c_str());
  }
  ~PrivateX() {
    stop_compositor();
    stop(wm_);
    if (probe_) XCloseDisplay(probe_);
    stop(xvfb_);
    if (old_display_)
      setenv("DISPLAY", old_display_->c_str(), 1);
    else
      unsetenv("DISPLAY");
  }
  PrivateX(const PrivateX&) = delete;
  PrivateX& operator=(const PrivateX&) = delete;

  bool ok() const { return probe_ != nullptr; }
  // A connection of the test's own, for looking at the server's state.
  Display* probe() const { return probe_; }

  // Starts openbox and waits until it manages the screen.
  bool start_window_manager() {
    if (!ok()) return false;
    // A window manager that ended leaves its mark behind; the new one sets it again when ready.
    XDeleteProperty(probe_, DefaultRootWindow(probe_), XInternAtom(probe_, "_NET_SUPPORTING_WM_CHECK", False));
    XSync(probe_, False);
    wm_ = spawn({"openbox", "--sm-disable"});
    return wm_ > 0 && wait_until([&] { return window_manager_running(); }) && manages_new_windows();
  }

  // Starts xcompmgr and waits until it owns the compositing manager selection.
  bool start_compositor() {
    if (!ok()) return false;
    compositor_ = spawn({"xcompmgr"});
    return compositor_ > 0 && wait_until([&] { return compositor_owner() != 0; });
  }
  void stop_window_manager() { stop(wm_); }
  bool stop_compositor() {
    stop(compositor_);
    return !ok() || wait_until([&] { return compositor_owner() == 0; });
  }

  // The colour the screen shows at (x, y) as 0xRRGGBB (what a screenshot of the root reads);
  // 0xff000000 when it cannot be read.
  unsigned long pixel(int x, int y) const {
    const std::vector<unsigned long> one = pixels(x, y, 1, 1);
    return one.empty() ? 0xff000000 : one[0];
  }
  // The colours of the w x h area at (x, y) as 0xRRGGBB, row by row; empty when it cannot be read.
  std::vector<unsigned long> pixels(int x, int y, int w, int h) const {
    XImage* img = XGetImage(probe_, DefaultRootWindow(probe_), x, y, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!img) return {};
    auto channel = [](unsigned long p, unsigned long mask) {
      if (!mask) return 0ul;
      const unsigned long v = (p & mask) / (mask & ~(mask << 1));
      return v * 255 / (mask / (mask & ~(mask << 1)));
    };
    std::vector<unsigned long> out;
    out.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int yy = 0; yy < h; ++yy)
      for (int xx = 0; xx < w; ++xx) {
        const unsigned long p = XGetPixel(img, xx, yy);
        out.push_back(channel(p, img->red_mask) << 16 | channel(p, img->green_mask) << 8 |
                      channel(p, img->blue_mask));
      }
    XDestroyImage(img);
    return out;
  }

  Window compositor_owner() const {
    return XGetSelectionOwner(probe_, XInternAtom(probe_, "_NET_WM_CM_S0", False));
  }

  // Runs a command with DISPLAY set to this server and waits for it; its exit status, or -1 when
  // it did not start or had to be killed after limit.
  int run(const std::vector<std::string>& args, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    pid_t pid = spawn(args);
    if (pid <= 0) return -1;
    int status = -1;
    if (!wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit)) {
      stop(pid);
      return -1;
    }
    return status;
  }

 private:
  // The child ends with the test process, also when that process dies without unwinding (an X
  // connection that breaks makes Xlib end it).
  pid_t spawn(const std::vector<std::string>& args, int display_fd = -1) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    if (display_fd >= 0 && display_fd != 3) {
      dup2(display_fd, 3);
      close(display_fd);
    }
    // No terminal either: a child that read from one in the background would be stopped.
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }

  // Asks the child to end, and makes it when it has not within 5 s.
  static void stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    if (!wait_until([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, std::chrono::seconds(5))) {
      ::kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
  }

  // A window manager announces itself before it takes new windows; a window mapped too early
  // stays unmanaged, so try new ones until one is framed.
  bool manages_new_windows() {
    const Window root = DefaultRootWindow(probe_);
    return wait_until([&] {
      const Window w = XCreateSimpleWindow(probe_, root, 0, 0, 10, 10, 0, 0, 0);
      XMapWindow(probe_, w);
      const bool framed = wait_until([&] {
        Window r = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(probe_, w, &r, &parent, &children, &n)) return false;
        if (children) XFree(children);
        return parent != root;
      }, std::chrono::milliseconds(300));
      XDestroyWindow(probe_, w);
      XSync(probe_, False);
      return framed;
    });
  }

  bool window_manager_running() const {
    Atom check = XInternAtom(probe_, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    const int rc = XGetWindowProperty(probe_, DefaultRootWindow(probe_), check, 0, 1, False, XA_WINDOW, &type,
                                      &format, &n, &after, &data);
    if (data) XFree(data);
    return rc == Success && n == 1;
  }

  std::optional<std::string> old_display_;
  std::string display_;
  pid_t xvfb_ = -1, wm_ = -1, compositor_ = -1;
  Display* probe_ = nullptr;
};

}  // namespace qm::test
