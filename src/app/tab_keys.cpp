#include "app/tab_keys.h"

#include <algorithm>

namespace qm {

void TabKeys::fit(std::size_t count) {
  if (keys_.size() == count) return;
  keys_.clear();
  for (std::size_t i = 0; i < count; ++i) keys_.push_back(next_++);
}

std::optional<TabKey> TabKeys::key_at(std::size_t index, std::size_t count) {
  fit(count);
  if (index >= keys_.size()) return std::nullopt;
  return keys_[index];
}

std::optional<std::size_t> TabKeys::index_of(TabKey key, std::size_t count) {
  fit(count);
  const auto it = std::find(keys_.begin(), keys_.end(), key);
  if (it == keys_.end()) return std::nullopt;
  return static_cast<std::size_t>(it - keys_.begin());
}

void TabKeys::appended(std::size_t count) {
  if (count == 0 || keys_.size() + 1 != count) {
    fit(count);
    return;
  }
  keys_.push_back(next_++);
}

void TabKeys::erased(std::size_t index, std::size_t count) {
  if (index >= keys_.size() || keys_.size() != count + 1) {
    fit(count);
    return;
  }
  keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace qm
