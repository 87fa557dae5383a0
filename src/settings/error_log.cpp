#include "settings/error_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "base/utf8.h"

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
    int fd = ::open(err_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const char* p = entry.data();
    std::size_t left = entry.size();
    bool ok = true;
    while (left > 0) {
      ssize_t n = ::write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = false;
        break;
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && ok;
  } catch (...) {
    return false;
  }
}

}  // namespace qm
