#include "settings/tables.h"

#include "base/pytext.h"
#include "base/regex.h"

namespace qm {

std::optional<std::string_view> old_color_replacement(std::string_view color) {
  const std::string lower = py_lower(color);
  for (const auto& [old, replacement] : OLD_COLORS)
    if (old == lower) return replacement;
  return std::nullopt;
}

std::optional<std::string_view> area_key(std::string_view region) {
  for (const auto& [r, key] : AREA_KEY)
    if (r == region) return key;
  return std::nullopt;
}

std::vector<int> CodeSet::codes() const {
  std::vector<int> out;
  for (int c = 0; c < 64; ++c)
    if (contains(c)) out.push_back(c);
  return out;
}

const Regex& ch_prefix() {
  static const Regex re(R"(^\[(\d+)\|([^\]]*)\]\s?(.*)$)", Regex::DOTALL);
  return re;
}

const Regex& ch_prefix_old() {
  static const Regex re(R"(^\[([^\]]+)\]\s*(.*)$)", Regex::DOTALL);
  return re;
}

}  // namespace qm
