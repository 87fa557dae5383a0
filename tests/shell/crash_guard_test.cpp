// test-labels: gui
// The program as a child process on the X server: the crash guard's report, and a clean start and
// close of the program itself.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "settings/startup.h"
#include "support/program_child.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::command_output;
using test::ProgramChild;
using test::read_file;
using test::send_close;
using test::TempDir;
using test::wait_for_window;

constexpr auto kDeadline = std::chrono::seconds(60);  // a hung child fails instead of blocking CI

// The child program built beside this test: the real start-up with an application whose start
// throws.
fs::path child_exe() { return fs::read_symlink("/proc/self/exe").parent_path() / "shell_crash_guard_child"; }

TEST(CrashGuard, StartThatThrowsIsLoggedShownAndEndsAsAFailure) {
  TempDir appdata;
  const fs::path err_path = appdata / "QuillmotChat" / "errors.log";
  ProgramChild child({child_exe().string()}, {"APPDATA=" + appdata.path().string()});
  ASSERT_TRUE(child.started());

  const std::optional<unsigned long> box = wait_for_window(APP_TITLE, child);
  ASSERT_TRUE(box) << "no error box appeared";
  // The entry is written before the box is shown.
  const std::string log = read_file(err_path);
  EXPECT_TRUE(log.starts_with("\n--- ")) << log;
  EXPECT_TRUE(log.ends_with("std::runtime_error: the window could not be built\n")) << log;
  EXPECT_FALSE(child.poll()) << "the box waits for the user";

  // The user presses Return on the box's OK button; once more while the box is still there (it may
  // not have put the focus on its button yet when the first press came).
  std::optional<int> status;
  const auto give_up = std::chrono::steady_clock::now() + kDeadline;
  while (!status && std::chrono::steady_clock::now() < give_up) {
    command_output("timeout 5 xdotool windowfocus --sync " + std::to_string(*box) + " key Return");
    status = child.wait(std::chrono::seconds(2));
  }
  ASSERT_TRUE(status) << "the program did not end after the box was closed";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 1) << "a reported crash";
  EXPECT_EQ(read_file(err_path), log) << "one entry, written once";
}

TEST(CrashGuard, ProgramStartsWithItsWindowAndEndsCleanlyWhenClosed) {
  // The build folder holds this test at tests/shell/ and the program at bin/.
  const fs::path exe = test::program_path();
  if (!fs::exists(exe)) GTEST_SKIP() << "the program is not built: " << exe;
  TempDir appdata;
  ProgramChild child({exe.string(), "--demo"}, {"APPDATA=" + appdata.path().string()});
  ASSERT_TRUE(child.started());

  const std::optional<unsigned long> window = wait_for_window(APP_TITLE, child);
  ASSERT_TRUE(window) << "no window appeared";
  EXPECT_TRUE(fs::is_directory(appdata / "QuillmotChat"));
  ASSERT_TRUE(send_close(*window));
  std::optional<int> status = child.wait(kDeadline);
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_FALSE(fs::exists(appdata / "QuillmotChat" / "errors.log"));
}

}  // namespace
}  // namespace qm
