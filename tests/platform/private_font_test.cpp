// test-labels: gui
// A font file in the program's fonts folder is a family Tk can use, without being installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/platform.h"
#include "platform/x11/x11_platform.h"
#include "tk/tk.h"

namespace qm {
namespace {

TEST(PrivateFont, AddedFileBecomesATkFamily) {
  const char* bin = std::getenv("QM_BINARY_DIR");
  ASSERT_NE(bin, nullptr);
  const std::filesystem::path file = std::filesystem::path(bin) / "bin/fonts/RobotoCondensed-Regular.ttf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "the program's fonts folder is not built";

  auto platform = make_x11_platform();
  EXPECT_TRUE(platform->add_private_font(file.string()));
  EXPECT_FALSE(platform->add_private_font("/nonexistent/font.ttf"));

  Tk tk;
  const std::string family = tk.call({"font", "actual", tcl_list({"Roboto Condensed", "12"}), "-family"});
  EXPECT_EQ(family, "Roboto Condensed");
  tk.quit();
}

}  // namespace
}  // namespace qm
