// The error log errors.log: entries are only ever appended, each an empty line, a line with the
// local date and time between "--- " and " ---", then the error's trace.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "base/clock.h"

namespace qm {

// "2024-05-06 07:08:09.000123"; the point and the six digits are left out when they are all 0.
std::string format_log_time(const LocalTime& t);

// One entry: "\n--- " + time + " ---\n" + trace, with a line end added when the trace lacks one.
std::string error_log_entry(const LocalTime& t, std::string_view trace);

// Appends one entry to err_path (the system clock when clock is null), LF line ends; a new file is
// readable by the user alone. Never throws; false when the entry could not be written.
bool append_error_log(const std::filesystem::path& err_path, std::string_view trace,
                      Clock* clock = nullptr) noexcept;

}  // namespace qm
