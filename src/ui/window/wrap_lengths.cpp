#include "ui/window/wrap_lengths.h"

#include <algorithm>
#include <cmath>

namespace qm {

int onboarding_wraplength(int chat_view_width) {
  return std::max(220, static_cast<int>(std::trunc(0.8 * chat_view_width)));
}

}  // namespace qm
