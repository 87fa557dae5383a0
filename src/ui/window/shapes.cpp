#include "ui/window/shapes.h"

namespace qm {

CloseButtonShape close_button_shape(int d) {
  const double m = d / 2.0, k = d / 4.2;
  return {{1.0, 1.0, d - 1.0, d - 1.0}, {m - k, m - k, m + k, m + k}, {m - k, m + k, m + k, m - k}};
}

RoundArrowShape round_arrow_shape(std::string_view kind) {
  if (kind == "up") return {{5.5, 11.5, 13.5, 11.5, 9.5, 6.5}};
  if (kind == "down") return {{5.5, 7.5, 13.5, 7.5, 9.5, 12.5}};
  return {{5.5, 6.5, 13.5, 6.5, 9.5, 11.5}, true, {5.5, 13.5, 14.5, 13.5}};
}

}  // namespace qm
