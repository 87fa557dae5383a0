// test-labels: gui
// The built program's dialogs as a player meets them under a window manager: the tab editor and
// the settings window, opened from the main window where it stands on a first start of a large
// screen and near the right edge of a small one, stay above the main window although it is raised
// every second, take the pointer and the keys, and keep their Save button on the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/pipeline_harness.h"
#include "support/program_child.h"
// Last: they bring Xlib's macros.
#include "support/private_x.h"
#include "support/x_windows.h"

namespace qm {
namespace {

using namespace std::chrono_literals;
using test::WindowBox;

struct ScreenCase {
  const char* name;
  const char* screen;  // Xvfb's screen
  int width, height;
  std::optional<std::string> geometry;  // the stored geometry; none: a fresh data folder
  WindowBox main;                       // where the main window stands then
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

// xdotool matches the title's bytes; the dash in it is more than one.
constexpr const char* kSettingsTitle = "Quillmot Ruvi .* settings";

const ScreenCase kCases[] = {
    // The default place of a first start: no room left of the main window, so the dialogs are
    // placed over it.
    {"FirstStartOn1920x1080", "1920x1080x24", 1920, 1080, std::nullopt, {0, 40, 570, 480, 400}},
    // The settings window is wider than the room right of where the rule puts it.
    {"RightOf1280x720", "1280x720x24", 1280, 720, "480x400+840+100", {0, 840, 100, 480, 400}},
};

class ProgramDialogs : public ::testing::TestWithParam<ScreenCase>, public test::ProgramFixture {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(test::program_path())) GTEST_SKIP() << "the program is not built";
    x_.emplace(GetParam().screen);
    ASSERT_TRUE(x_->ok()) << "Xvfb did not start";
    ASSERT_TRUE(x_->start_window_manager());
    d_ = x_->probe();
  }

  void pointer_to(int x, int y) {
    XWarpPointer(d_, 0, DefaultRootWindow(d_), 0, 0, 0, 0, x, y);
    XSync(d_, False);
  }
  void click(int x, int y) {
    ASSERT_EQ(x_->run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"}), 0);
  }
  void keys(const std::vector<std::string>& args) {
    std::vector<std::string> cmd{"xdotool"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    ASSERT_EQ(x_->run(cmd), 0);
  }

  // The points of a grid over the dialog's window where the pointer finds another window than
  // the dialog's own, as "x,y"; empty when the whole dialog takes the pointer.
  std::string covered_points(Window dialog) {
    const WindowBox b = test::box_of(d_, dialog);
    std::ostringstream out;
    for (int i = 1; i <= 5; ++i)
      for (int j = 1; j <= 5; ++j) {
        const int x = b.x + b.w * i / 6, y = b.y + b.h * j / 6;
        pointer_to(x, y);
        if (!test::is_inside(d_, test::window_under_pointer(d_), dialog)) out << x << "," << y << " ";
      }
    return out.str();
  }

  // The rows of a dialog from the top: the children of its toplevel's own window.
  std::vector<WindowBox> dialog_rows(Window dialog) {
    return test::top_to_bottom(test::children_of(d_, test::first_fork(d_, dialog)));
  }
  // The rightmost button of the bottom row.
  WindowBox save_button(Window dialog) {
    const std::vector<WindowBox> rows = dialog_rows(dialog);
    if (rows.empty()) return {};
    const std::vector<WindowBox> buttons = test::right_to_left(test::children_of(d_, rows.back().id));
    return buttons.empty() ? WindowBox{} : buttons.front();
  }

  // Whether no window titled title (a pattern of ours, no shell characters) is shown, within 10 s.
  static bool gone(const std::string& title) {
    return test::wait_until([&] {
      return test::command_output("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null").empty();
    });
  }

  bool saved_tab(const std::string& name) {
    const Json s = saved_settings();
    if (!s.is_object() || !s.contains("tabs") || !s["tabs"].is_array()) return false;
    for (const Json& t : s["tabs"])
      if (t.is_object() && t.value("name", Json()) == name) return true;
    return false;
  }

  std::optional<test::PrivateX> x_;
  Display* d_ = nullptr;
};

TEST_P(ProgramDialogs, TabEditorAndSettingsStayAboveTheMainWindowAndOnTheScreen) {
  const ScreenCase& c = GetParam();
  if (c.geometry) {
    Json s = DEFAULTS();
    s["geometry"] = *c.geometry;
    s["onboarded"] = true;
    write_settings(s);
  }
  test::ProgramChild child({test::program_path().string()}, {"APPDATA=" + dir.path().string(), "LANGUAGE=en"});
  ASSERT_TRUE(child.started());
  const std::optional<unsigned long> main = test::wait_for_window(APP_TITLE, child);
  ASSERT_TRUE(main) << "no main window";
  ASSERT_TRUE(test::wait_until([&] {
    const WindowBox b = test::box_of(d_, *main);
    return b.x == c.main.x && b.y == c.main.y && b.w == c.main.w && b.h == c.main.h;
  })) << "the main window is not at its place";

  // The regions of the main window from the top: the header, then the tab bar.
  const std::vector<WindowBox> regions = test::top_to_bottom(test::children_of(d_, test::first_fork(d_, *main)));
  ASSERT_GE(regions.size(), 2u);
  const std::vector<WindowBox> header = test::right_to_left(test::children_of(d_, regions[0].id));
  const std::vector<WindowBox> tab_bar = test::right_to_left(test::children_of(d_, regions[1].id));
  ASSERT_GE(header.size(), 3u);  // close, collapse, settings, ...
  ASSERT_GE(tab_bar.size(), 2u);  // "+", then the tabs

  // ---- the tab editor, from "+" ----
  click(tab_bar[0].centre_x(), tab_bar[0].centre_y());
  const std::optional<unsigned long> editor = test::wait_for_window("Tab", child, 20s);
  ASSERT_TRUE(editor) << "no tab editor";
  // The main window has been raised every second meanwhile.
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(covered_points(*editor), "") << "points of the tab editor that another window covers";
  const std::vector<WindowBox> rows = dialog_rows(*editor);
  ASSERT_GE(rows.size(), 2u);
  const std::vector<WindowBox> name_row = test::right_to_left(test::children_of(d_, rows[1].id));
  ASSERT_FALSE(name_row.empty());
  const WindowBox entry = name_row.back();  // the name entry comes first in its row
  pointer_to(entry.centre_x(), entry.centre_y());
  EXPECT_EQ(test::window_under_pointer(d_), entry.id) << "the pointer at the name entry does not find it";
  click(entry.centre_x(), entry.centre_y());
  keys({"key", "ctrl+slash"});  // all of the shown name, which the typing replaces
  keys({"type", "--delay", "30", "Raids"});
  const WindowBox save = save_button(*editor);
  pointer_to(save.centre_x(), save.centre_y());
  EXPECT_EQ(test::window_under_pointer(d_), save.id) << "the pointer at Save does not find it";
  click(save.centre_x(), save.centre_y());
  EXPECT_TRUE(test::wait_until([&] { return saved_tab("Raids"); })) << "the typed name did not reach the file";
  // Its frame may lie over the header's buttons.
  ASSERT_TRUE(gone("Tab")) << "Save did not close the tab editor";

  // ---- the settings window, from the header's settings button ----
  click(header[2].centre_x(), header[2].centre_y());
  const std::optional<unsigned long> settings = test::wait_for_window(kSettingsTitle, child, 20s);
  ASSERT_TRUE(settings) << "no settings window";
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(covered_points(*settings), "") << "points of the settings window that another window covers";
  const WindowBox ok = save_button(*settings);
  ASSERT_GT(ok.w, 0);
  EXPECT_GE(ok.x, 0);
  EXPECT_GE(ok.y, 0);
  EXPECT_LE(ok.x + ok.w, c.width) << "Save passes the screen's right edge";
  EXPECT_LE(ok.y + ok.h, c.height) << "Save passes the screen's bottom edge";
  pointer_to(ok.centre_x(), ok.centre_y());
  EXPECT_EQ(test::window_under_pointer(d_), ok.id) << "the pointer at Save does not find it";
  click(ok.centre_x(), ok.centre_y());
  EXPECT_TRUE(gone(kSettingsTitle)) << "Save did not close the settings window";

  ASSERT_TRUE(test::send_close(*main));
  ASSERT_TRUE(child.wait(20s)) << "the program did not end";
  EXPECT_FALSE(std::filesystem::exists(data() / "errors.log")) << error_log();
}

INSTANTIATE_TEST_SUITE_P(Screens, ProgramDialogs, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm
