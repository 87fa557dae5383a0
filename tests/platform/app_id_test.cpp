// test-labels: gui
#include <gtest/gtest.h>
// Xlib after gtest: its None macro clashes with a gtest name.
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "platform/x11/x11_platform.h"
#include "tk/tk.h"

namespace qm {
namespace {

// WM_CLASS sits on the wrapper window that Tk puts around a toplevel's own window.
std::pair<std::string, std::string> wm_class(Tk& tk) {
  Display* d = tk.x_display();
  const Window inner = std::stoul(tk.call({"winfo", "id", "."}), nullptr, 0);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, inner, &root, &parent, &children, &n)) return {};
  if (children) XFree(children);
  XClassHint hint{};
  if (!XGetClassHint(d, parent, &hint)) return {};
  std::pair<std::string, std::string> out{hint.res_name, hint.res_class};
  XFree(hint.res_name);
  XFree(hint.res_class);
  return out;
}

TEST(AppId, TaskbarIdentityIsTheWindowClass) {
  auto platform = make_x11_platform();
  ASSERT_TRUE(platform->set_app_id("QuillmotChat.App"));
  {
    Tk tk;
    tk.update();
    EXPECT_EQ(tk.call({"winfo", "class", "."}), "QuillmotChat.App");
    EXPECT_EQ(wm_class(tk), (std::pair<std::string, std::string>{"quillmot", "QuillmotChat.App"}));

    // A root that already exists takes a later identity too.
    platform->set_app_id("Other.Id");
    tk.update();
    EXPECT_EQ(wm_class(tk).second, "Other.Id");
  }
  set_app_class("");
}

// The bells the X server rings, seen as XKB bell notifications on a connection of our own.
class BellWatch {
 public:
  BellWatch() : d_(XOpenDisplay(nullptr)) {
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (d_ && XkbQueryExtension(d_, &opcode, &xkb_event_, &error, &major, &minor) &&
        XkbSelectEvents(d_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask)) {
      XSync(d_, False);
      ok_ = true;
    }
  }
  ~BellWatch() {
    if (d_) XCloseDisplay(d_);
  }
  BellWatch(const BellWatch&) = delete;
  BellWatch& operator=(const BellWatch&) = delete;

  bool ok() const { return ok_; }
  // Whether a bell rings within `limit`.
  bool rang(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      while (XPending(d_)) {
        XEvent ev;
        XNextEvent(d_, &ev);
        if (ev.type == xkb_event_ && reinterpret_cast<XkbEvent*>(&ev)->any.xkb_type == XkbBellNotify) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

 private:
  Display* d_;
  int xkb_event_ = 0;
  bool ok_ = false;
};

TEST(Beep, RingsTheBellWithAndWithoutTk) {
  BellWatch bells;
  ASSERT_TRUE(bells.ok()) << "the X server has no XKB";
  auto platform = make_x11_platform();
  platform->beep();  // no Tk on this thread: through a connection of its own
  EXPECT_TRUE(bells.rang());
  Tk tk;
  tk.update();
  platform->beep();  // through Tk's bell
  tk.update();
  EXPECT_TRUE(bells.rang());
  EXPECT_FALSE(bells.rang(std::chrono::milliseconds(300))) << "one bell a beep";
}

}  // namespace
}  // namespace qm
