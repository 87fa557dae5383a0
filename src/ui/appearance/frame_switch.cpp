#include "ui/appearance/frame_switch.h"

#include <chrono>
#include <thread>

#include "tk/tk.h"

namespace qm {
namespace {

// How long a window manager may take to let go of a withdrawn window (openbox: a few ms).
constexpr auto kReleaseLimit = std::chrono::seconds(2);

// Until the window manager has taken its frame away (Tk then reports the window itself as its
// frame), a new map would race it: the window could end up unmapped.
void wait_for_release(Tk& tk, const std::string& toplevel) {
  const auto end = std::chrono::steady_clock::now() + kReleaseLimit;
  const std::string own = tk.call({"winfo", "id", toplevel});
  for (;;) {
    tk.update();
    // Tk writes the two ids with different padding; Tcl compares them as numbers.
    if (tk.call({"::tcl::mathop::==", tk.call({"wm", "frame", toplevel}), own}) == "1") return;
    if (std::chrono::steady_clock::now() >= end) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

void switch_frame(Tk& tk, const std::string& toplevel, bool framed, bool keep_unmapped) {
  const bool shown = tk.call({"winfo", "ismapped", toplevel}) == "1" || tk.call({"wm", "state", toplevel}) == "iconic";
  if (!shown) {
    tk.call({"wm", "overrideredirect", toplevel, !framed});
    return;
  }
  tk.call({"wm", "withdraw", toplevel});
  wait_for_release(tk, toplevel);
  tk.call({"wm", "overrideredirect", toplevel, !framed});
  if (!keep_unmapped) tk.call({"wm", "deiconify", toplevel});
}

}  // namespace qm
