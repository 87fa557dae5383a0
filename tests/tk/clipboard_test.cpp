// test-labels: gui
// The clipboard hand-off of a reply line, read back by another X client as a paste would.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "support/program_child.h"
#include "support/temp_dir.h"
#include "tk/tk.h"

namespace qm {
namespace {

// What `xclip -o -selection clipboard` prints; nullopt when it fails or hangs. Tk serves the
// selection from its event loop, so the loop turns while xclip waits for the answer.
std::optional<std::string> paste(Tk& tk, const test::TempDir& dir) {
  const std::string out = (dir / "paste.txt").string();
  test::ProgramChild xclip({"/usr/bin/xclip", "-o", "-selection", "clipboard"}, {}, out);
  if (!xclip.started()) return std::nullopt;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!xclip.poll() && std::chrono::steady_clock::now() < end) {
    tk.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const std::optional<int> status = xclip.poll();
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
  return test::read_file(out);
}

TEST(Clipboard, AnotherClientPastesTheLineAsItWasHandedOver) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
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
