/*
 * Writes error traces to a private file under a local time heading and keeps a repeating fault
 * from filling it. ErrorLog::append writes a fault's first entry in full and then only counts
 * entries that differ in nothing but their numbers. The count is written once the fault has been
 * quiet for REPEAT_SECONDS, when its record must make room, or at destruction. No timer runs here:
 * quiet faults are noticed at the next append or flush_repeats. The records in recent_ are guarded
 * by mutex_, which flush_locked and write_count expect to be held already.
 */
#include "settings/error_log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "base/utf8.h"
#include "settings/settings_file.h"

namespace qm {

std::string format_log_time(const LocalTime& t) {
  std::string out = format_datetime(t);
  if (t.microsecond != 0) {
    char buf[16];
    // Padded to six digits, so 1500 microseconds read ".001500"; a whole second gets no fraction.
    std::snprintf(buf, sizeof buf, ".%06d", t.microsecond);
    out += buf;
  }
  return out;
}

std::string error_log_entry(const LocalTime& t, std::string_view trace) {
  std::string entry = "\n--- " + format_log_time(t) + " ---\n" + utf8_sanitize(trace);
  // back() is valid even for an empty trace, because the heading is already in entry.
  if (entry.back() != '\n') entry += '\n';
  return entry;
}

bool append_error_log(const std::filesystem::path& err_path, std::string_view trace, Clock* clock) noexcept {
  try {
    std::shared_ptr<Clock> fallback;
    if (!clock) {
      // fallback owns the clock for the rest of the call, since clock is only a raw pointer.
      fallback = system_clock();
      clock = fallback.get();
    }
    const std::string entry = error_log_entry(clock->local(clock->now()), trace);
    return append_private_file(err_path, entry);
  } catch (...) {
    return false;
  }
}

namespace {

// The entry with every number (decimal, or hexadecimal after "0x") as "#".
std::string number_shape(std::string_view trace) {
  std::string out;
  out.reserve(trace.size());
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  for (std::size_t i = 0; i < trace.size();) {
    if (trace[i] == '0' && i + 2 < trace.size() && (trace[i + 1] == 'x' || trace[i + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(trace[i + 2]))) {
      i += 2;
      while (i < trace.size() && std::isxdigit(static_cast<unsigned char>(trace[i]))) ++i;
      out += '#';
    } else if (digit(trace[i])) {
      while (i < trace.size() && digit(trace[i])) ++i;
      out += '#';
    } else {
      out += trace[i++];
    }
  }
  return out;
}

// More faults than this repeating at once: the oldest one's count is written early.
constexpr std::size_t MAX_REPEATING = 64;

}  // namespace

ErrorLog::ErrorLog(std::filesystem::path path, std::shared_ptr<Clock> clock)
    : path_(std::move(path)), clock_(clock ? std::move(clock) : system_clock()) {}

ErrorLog::~ErrorLog() {
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    // With all set, counts still waiting for their quiet time are written too, as they would be
    // lost with the object.
    flush_locked(clock_->now(), true);
  } catch (...) {
  }
}

void ErrorLog::append(std::string_view trace) noexcept {
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    const double now = clock_->now();
    // Must come before the search: a fault that returns after its quiet time then finds no record
    // and is written in full again.
    flush_locked(now, false);
    std::string shape = number_shape(trace);
    auto it = std::find_if(recent_.begin(), recent_.end(), [&](const Repeat& r) { return r.shape == shape; });
    if (it != recent_.end()) {
      // Each repeat restarts the quiet time, so a fault that never pauses stays a single growing
      // count.
      it->last = now;
      it->last_local = clock_->local(now);
      ++it->count;
      return;
    }
    const LocalTime local = clock_->local(now);
    append_private_file(path_, error_log_entry(local, trace));
    // New records go to the back and repeats don't move them, so the front is the one first seen
    // earliest. A count of 0 means it never came again and nothing is owed.
    if (recent_.size() >= MAX_REPEATING) {
      if (recent_.front().count) write_count(recent_.front(), now);
      recent_.erase(recent_.begin());
    }
    recent_.push_back(Repeat{std::move(shape), format_log_time(local), now, 0, local});
  } catch (...) {
  }
}

void ErrorLog::flush_repeats() noexcept {
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    flush_locked(clock_->now(), false);
  } catch (...) {
  }
}

void ErrorLog::flush_locked(double now, bool all) {
  auto quiet = [&](const Repeat& r) { return all || now - r.last >= REPEAT_SECONDS; };
  // Counts are written before any record is erased, since write_count reads the record.
  for (const Repeat& r : recent_)
    if (quiet(r) && r.count) write_count(r, now);
  std::erase_if(recent_, quiet);
}

void ErrorLog::write_count(const Repeat& r, double now) {
  // The first entry is not in the count: three occurrences give count 2 and "2 more times".
  const std::string times = r.count == 1 ? "once more" : std::to_string(r.count) + " more times";
  append_private_file(path_, error_log_entry(clock_->local(now), "The entry of " + r.first_time + " came " + times +
                                                                     " (its numbers may differ), the last time at " +
                                                                     format_log_time(r.last_local) + ".\n"));
}

}  // namespace qm
