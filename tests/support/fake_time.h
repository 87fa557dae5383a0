// Fake time for the program's hand-run timers: the clock jumps from one due timer to the next, so
// each runs exactly at its time, and seconds of timers take no time.
#pragma once
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <source_location>
#include <string>

#include "app/timers.h"
#include "support/waits.h"

namespace qm::test {

// Lets fake time run on to end: now() reads it and set_now(t) moves it. after_each runs after
// every round of timers due at one time. The program may keep arming timers that are due at
// once, and then fake time stands still: that fails after kWaitLimit of real time.
inline void run_fake_time(ManualTimers& timers, const std::function<double()>& now,
                          const std::function<void(double)>& set_now, double end,
                          const std::function<void()>& after_each = {},
                          const std::source_location& where = std::source_location::current()) {
  const auto give_up = std::chrono::steady_clock::now() + kWaitLimit;
  auto check = [&] {
    if (std::chrono::steady_clock::now() < give_up) return;
    char text[160];
    std::snprintf(text, sizeof text, "fake time to reach %.3f; it stands at %.3f, where timers keep coming due",
                  end, now());
    ran_out(text, where);
  };
  while (true) {
    const std::optional<double> due = timers.next_due();
    // A hair of slack, so that a timer due at end is not lost to rounding.
    if (!due || *due > end + 1e-9) break;
    if (*due > now()) set_now(*due);
    while (timers.run_next(now())) check();
    if (after_each) after_each();
    check();
  }
  if (end > now()) set_now(end);
}

}  // namespace qm::test
