// Reading the X11 CLIPBOARD as another client pastes it: `xclip -o -selection clipboard`.
// Include it last: it brings Xlib's macros.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "support/program_child.h"
#include "support/temp_dir.h"
#include "tk/tk.h"

namespace qm::test {

// What xclip prints; nullopt when it fails or hangs. Tk serves the selection from its event loop,
// so the loop turns while xclip waits for the answer.
inline std::optional<std::string> paste(Tk& tk, const TempDir& dir) {
  // Tk's claim of the clipboard may still wait in its output buffer; xclip asking first would
  // find no owner at all.
  tk.update();
  const std::string out = (dir / "paste.txt").string();
  ProgramChild xclip({"/usr/bin/xclip", "-o", "-selection", "clipboard"}, {}, out);
  if (!xclip.started()) return std::nullopt;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!xclip.poll() && std::chrono::steady_clock::now() < end) {
    tk.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const std::optional<int> status = xclip.poll();
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
  return read_file(out);
}

// The same when another process owns the clipboard: nothing has to turn here.
inline std::optional<std::string> paste_from_elsewhere(const TempDir& dir) {
  const std::string out = (dir / "paste.txt").string();
  ProgramChild xclip({"/usr/bin/xclip", "-o", "-selection", "clipboard"}, {}, out);
  if (!xclip.started()) return std::nullopt;
  const std::optional<int> status = xclip.wait(std::chrono::seconds(10));
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
  return read_file(out);
}

}  // namespace qm::test
