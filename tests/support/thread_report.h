// What a test program says about itself when one of its tests hangs: its child processes and the
// stacks of its threads, the main thread's innermost frames last (a report is often read from its
// end, and the frames that wait come last).
#pragma once
#include <string>

namespace qm::test {

// The line that comes before the main thread's innermost frames in a report.
inline constexpr char kInnermostFramesLine[] = "*** innermost frames of the main thread:";

// "Suite.Name" of the test that runs now, or empty.
std::string running_test_name();

// Writes headline, the program's children and its threads' stacks to standard error, and appends
// the same to file when it is not empty.
void report_threads(const std::string& headline, const std::string& file = {});

// For a wait on a thread of the test that ran out: that thread may still use the test's objects,
// so the program cannot go on. Records the failure with what the test waited for (at file:line),
// reports the threads and ends the program as failed.
[[noreturn]] void end_with_stuck_thread(const std::string& what, const char* file, int line);

}  // namespace qm::test
