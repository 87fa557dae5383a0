// The main window's colour key: wherever it shows CLEAR_KEY it is cut out of its shape, so the
// game shows through. Drawing never changes a window's shape, so the holes are cut again at idle
// after every redraw or change of size, and on a 250 ms tick of their own for whatever changed
// without telling (a region of opacity 0 has no back window, and so no back-window tick).
#pragma once
#include <memory>
#include <string>

#include "app/timers.h"
#include "platform/platform.h"

namespace qm {

class Tk;

class KeyHoleCuts {
 public:
  static constexpr int kTickMs = 250;

  KeyHoleCuts(Tk& tk, Platform& platform, Scheduler after, std::string toplevel = ".");
  ~KeyHoleCuts();
  KeyHoleCuts(const KeyHoleCuts&) = delete;
  KeyHoleCuts& operator=(const KeyHoleCuts&) = delete;

  // On: holes wherever the window shows the key, from the next idle on, and the tick runs. Off:
  // the whole window again, once, and the tick stops.
  void set_layered(bool on);
  bool layered() const;
  // Something was drawn or moved: one cut at the next idle, however many ask before it; nothing
  // while not layered.
  void request_cut();
  // Cuts made so far.
  long long cuts() const;

 private:
  struct State;
  std::shared_ptr<State> st_;
};

}  // namespace qm
