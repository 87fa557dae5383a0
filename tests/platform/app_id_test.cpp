// test-labels: gui
#include <gtest/gtest.h>
// Xlib after gtest: its None macro clashes with a gtest name.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "platform/platform.h"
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
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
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
    platform->beep();  // rings through this Tk; nothing to see, but it must not fail
  }
  set_app_class("");
}

}  // namespace
}  // namespace qm
