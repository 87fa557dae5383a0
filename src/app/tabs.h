// The arithmetic of the tab list in the settings.
#pragma once
#include <cstddef>

namespace qm {

// The active index after a tab was removed: the old index clamped into the tabs left.
long long active_after_delete(long long active, std::size_t tabs_left);

}  // namespace qm
