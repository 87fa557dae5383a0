#include "settings/error_log.h"

#include <cstdio>
#include <memory>

#include "base/utf8.h"
#include "settings/settings_file.h"

namespace qm {

std::string format_log_time(const LocalTime& t) {
  std::string out = format_datetime(t);
  if (t.microsecond != 0) {
    char buf[16];
    std::snprintf(buf, sizeof buf, ".%06d", t.microsecond);
    out += buf;
  }
  return out;
}

std::string error_log_entry(const LocalTime& t, std::string_view trace) {
  std::string entry = "\n--- " + format_log_time(t) + " ---\n" + utf8_sanitize(trace);
  if (entry.back() != '\n') entry += '\n';
  return entry;
}

bool append_error_log(const std::filesystem::path& err_path, std::string_view trace, Clock* clock) noexcept {
  try {
    std::shared_ptr<Clock> fallback;
    if (!clock) {
      fallback = system_clock();
      clock = fallback.get();
    }
    const std::string entry = error_log_entry(clock->local(clock->now()), trace);
    return append_private_file(err_path, entry);
  } catch (...) {
    return false;
  }
}

}  // namespace qm
