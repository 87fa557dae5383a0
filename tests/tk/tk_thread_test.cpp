// test-labels: gui threads
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tk/tk.h"
#include "support/waits.h"

namespace qm {
namespace {

// Tcl interpreters belong to one thread; a worker that reaches for Tk gets an error, not a crash.
TEST(TkThreads, OtherThreadsAreRefused) {
  Tk tk;
  TimerHandle timer = tk.after(100000, [] {});
  std::string call_error, command_error, cancel_error;
  test::Thread worker([&] {
    try {
      tk.call({"set", "x", "1"});
    } catch (const TclError& e) {
      call_error = e.what();
    }
    try {
      tk.command([] {});
    } catch (const TclError& e) {
      command_error = e.what();
    }
    try {
      timer.cancel();
    } catch (const TclError& e) {
      cancel_error = e.what();
    }
  });
  worker.join("the worker's calls to be refused");
  EXPECT_NE(call_error.find("thread"), std::string::npos);
  EXPECT_NE(command_error.find("thread"), std::string::npos);
  EXPECT_NE(cancel_error.find("thread"), std::string::npos);
  EXPECT_TRUE(timer.pending());
  EXPECT_EQ(tk.call({"info", "exists", "x"}), "0");
}

}  // namespace
}  // namespace qm
