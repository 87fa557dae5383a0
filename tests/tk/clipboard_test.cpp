// test-labels: gui
// The clipboard hand-off of a reply line, read back by another X client as a paste would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/clipboard_paste.h"
#include "tk/tk.h"

namespace qm {
namespace {

using test::paste;

TEST(Clipboard, AnotherClientPastesTheLineAsItWasHandedOver) {
  test::TempDir dir;
  Tk tk;
  tk.update();
  const std::string lines[] = {
      "-n is text, not an option",
      "--",
      "/w Kira привет, как дела?",
      "/qmw Anna Maria» 🙂 gg 🎉 𝔘",
      "/g [Hearthstone] $name {braces} \\back [expr 1]",
      "/2 中文 한국어 日本語 ÄÖÜß",
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    tk.set_clipboard(line);
    EXPECT_EQ(paste(tk, dir), line);
  }
  std::string longline;
  for (int i = 0; i < 800; ++i) longline += "ä🙂x";
  tk.set_clipboard(longline);
  EXPECT_EQ(paste(tk, dir), longline);
  // Each hand-off replaces what was there; nothing is appended to the line before.
  tk.set_clipboard("first");
  tk.set_clipboard("second");
  EXPECT_EQ(paste(tk, dir), std::optional<std::string>("second"));
}

}  // namespace
}  // namespace qm
