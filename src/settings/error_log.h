// errors.log: what went wrong and when, kept for finding faults later. Only ever appended to, so
// an earlier fault is never lost to a later one.
#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"

namespace qm {

// "2024-05-06 07:08:09.000123"; a time on the whole second drops the fraction.
std::string format_log_time(const LocalTime& t);

// One entry: "\n--- " + time + " ---\n" + trace, with a line end added when the trace lacks one.
std::string error_log_entry(const LocalTime& t, std::string_view trace);

// Appends one entry to err_path (the system clock when clock is null), LF line ends; a new file is
// readable by the user alone. Never throws; false when the entry could not be written.
bool append_error_log(const std::filesystem::path& err_path, std::string_view trace,
                      Clock* clock = nullptr) noexcept;

// The error log of the running program. A fault that strikes on every timer tick would grow the
// file without end, so an entry that comes again within a minute of its last coming is counted,
// not written; once it has stayed away a minute (or the log closes), one entry tells how often it
// came. Entries that differ only in their numbers (window ids, serials, times) count as one.
// Thread-safe.
class ErrorLog {
 public:
  static constexpr double REPEAT_SECONDS = 60.0;

  ErrorLog(std::filesystem::path path, std::shared_ptr<Clock> clock);
  ~ErrorLog();
  ErrorLog(const ErrorLog&) = delete;
  ErrorLog& operator=(const ErrorLog&) = delete;

  // Writes the entry, or counts it when it repeats. Never throws.
  void append(std::string_view trace) noexcept;
  // Writes the counts of the repeated entries that have stayed away a minute.
  void flush_repeats() noexcept;

 private:
  struct Repeat {
    std::string shape;       // the entry with its numbers masked
    std::string first_time;  // when it was written
    double last = 0;         // when it last came
    std::size_t count = 0;   // how often it came again since it was written
    LocalTime last_local{};
  };
  void write_count(const Repeat& r, double now);
  void flush_locked(double now, bool all);

  std::filesystem::path path_;
  std::shared_ptr<Clock> clock_;
  std::mutex mutex_;
  std::vector<Repeat> recent_;
};

}  // namespace qm
