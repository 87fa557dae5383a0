// test-labels: gui
// The built program when another X client destroys its main window, borderless or framed by
// openbox: it ends as its close button ends it, with its place saved, instead of living on with
// no window and an error log that grows on every timer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "settings/settings_file.h"
#include "settings/startup.h"
#include "support/temp_dir.h"
#include "ui/appearance/frame_math.h"
// Last: they bring Xlib's macros.
#include "support/private_x_suite.h"
#include "support/program_child.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

class WindowLoss : public test::PrivateXSuite {
 protected:
  void SetUp() override {
    PrivateXSuite::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(x_->start_window_manager());
  }
  test::TempDir dir;
};

TEST_F(WindowLoss, ProgramEndsWithItsPlaceSavedAndOneLineInTheErrorLog) {
  struct Case {
    bool framed;
    bool wrapper;  // the window the window manager knows, else the one Tk draws the root into
  };
  for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(std::string(c.framed ? "framed, " : "borderless, ") + (c.wrapper ? "wrapper" : "root's own window"));
    const std::filesystem::path data = dir / (std::string(c.framed ? "f" : "b") + (c.wrapper ? "w" : "o"));
    Json s = DEFAULTS();
    s["frame"] = c.framed;
    s["onboarded"] = true;
    s["geometry"] = nullptr;
    std::filesystem::create_directories(data / "QuillmotChat");
    test::write_file(data / "QuillmotChat" / "settings.json", s.dump(2));

    test::ProgramChild child({test::program_path().string(), "--demo"}, {"APPDATA=" + data.string()});
    const auto wrapper = test::wait_for_window(APP_TITLE, child);
    ASSERT_TRUE(wrapper);
    Display* d = x_->probe();
    ASSERT_TRUE(test::wait_until([&]() -> bool {
      XWindowAttributes a{};
      return XGetWindowAttributes(d, *wrapper, &a) && a.map_state == IsViewable;
    }));
    std::this_thread::sleep_for(300ms);  // a few polls and redraws
    Window target = *wrapper;
    if (!c.wrapper) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned n = 0;
      ASSERT_TRUE(XQueryTree(d, *wrapper, &root, &parent, &children, &n));
      ASSERT_EQ(n, 1u);
      target = children[0];
      XFree(children);
    }
    XDestroyWindow(d, target);
    XSync(d, False);

    const auto status = child.wait(20s);
    ASSERT_TRUE(status) << "the program lives on without its window";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    const Json saved = Json::parse(test::read_file(data / "QuillmotChat" / "settings.json"));
    ASSERT_TRUE(saved["geometry"].is_string()) << saved["geometry"].dump();
    const auto g = parse_tk_geometry(saved["geometry"].get<std::string>());
    ASSERT_TRUE(g && g->width && g->has_position) << saved["geometry"].dump();
    EXPECT_EQ(*g->width, 480);
    EXPECT_EQ(*g->height, 400);
    const std::string log = test::read_file(data / "QuillmotChat" / "errors.log");
    EXPECT_EQ(log.substr(log.find(" ---\n") + 5), "The main window was destroyed by another program; Quillmot ends.\n")
        << log.substr(0, 2000);
  }
}

}  // namespace
}  // namespace qm
