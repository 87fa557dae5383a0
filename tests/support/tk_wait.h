// Waiting on the X server in tests: Tk's events run until a condition holds.
#pragma once
#include <chrono>
#include <functional>
#include <thread>

#include "tk/tk.h"

namespace qm::test {

// Handles Tk's events until pred holds; false when it still does not after timeout of real time.
inline bool run_events_until(Tk& tk, const std::function<bool()>& pred,
                             std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    tk.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace qm::test
