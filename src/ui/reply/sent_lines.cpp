#include "ui/reply/sent_lines.h"

#include "base/pytext.h"

namespace qm {

std::string SentLines::key(std::string_view text) {
  return py_rstrip_chars(py_lower(py_join(py_split(text), " ")), " .!?。！？");
}

void SentLines::remember(std::string_view line, const std::optional<std::string>& wording) {
  if (!wording) return;
  std::string orig = py_strip(*wording);
  if (orig.empty() || orig == py_strip(line)) return;
  std::string k = key(line);
  // A pair under an empty key could never be found and would only push out real ones.
  if (k.empty()) return;
  pairs_.emplace_back(std::move(k), std::move(orig));
  while (pairs_.size() > MAX) pairs_.pop_front();
}

std::optional<std::string> SentLines::original(std::string_view text) const {
  const std::string k = key(text);
  if (k.empty()) return std::nullopt;
  for (auto it = pairs_.rbegin(); it != pairs_.rend(); ++it)
    if (it->first == k) return it->second;
  return std::nullopt;
}

}  // namespace qm
