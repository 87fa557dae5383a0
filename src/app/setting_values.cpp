#include "app/setting_values.h"

namespace qm {

long long setting_count(const Settings& s, std::string_view key) {
  const auto it = s.is_object() ? s.find(key) : s.end();
  if (it == s.end() || it->is_null()) return 0;
  if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
  if (const std::optional<long long> n = whole_number(*it)) return *n;
  const Json& d = DEFAULTS();
  const auto dv = d.find(key);
  if (dv == d.end()) return 0;
  return whole_number(*dv).value_or(0);
}

}  // namespace qm
