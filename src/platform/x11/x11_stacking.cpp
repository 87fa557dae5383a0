#include "platform/x11/x11_stacking.h"

#include <algorithm>

namespace qm::x11 {
namespace {

bool overlap(const ScreenRect& a, const ScreenRect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

}  // namespace

std::vector<Restack> on_top_restacks(const std::vector<unsigned long>& order, unsigned long main,
                                     const std::set<unsigned long>& above, const std::set<unsigned long>& below,
                                     const std::function<StackedWindow(unsigned long)>& describe) {
  const auto at = std::find(order.begin(), order.end(), main);
  if (at == order.end()) return {};
  const ScreenRect main_rect = describe(main).rect;

  unsigned long lowest = 0;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const unsigned long w = *it;
    if (w == main || below.count(w)) continue;
    if (above.count(w)) {
      // Not asked whether it shows: a dialog's frame may be mapped a moment after Tk saw the dialog
      // mapped, and being below a frame that does not show yet costs nothing.
      if (overlap(describe(w).rect, main_rect)) lowest = w;
      continue;
    }
    const StackedWindow other = describe(w);
    if (other.viewable && overlap(other.rect, main_rect)) break;
  }

  // The wanted order from main downwards: main, then the windows below in their present order.
  std::vector<unsigned long> followers;
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (below.count(*it)) followers.push_back(*it);

  const std::size_t main_index = static_cast<std::size_t>(at - order.begin());
  bool in_place = lowest ? main_index + 1 < order.size() && order[main_index + 1] == lowest
                         : main_index + 1 == order.size();
  for (std::size_t i = 0; in_place && i < followers.size(); ++i)
    in_place = main_index >= i + 1 && order[main_index - i - 1] == followers[i];
  if (in_place) return {};

  std::vector<Restack> out{{main, lowest}};
  unsigned long prev = main;
  for (unsigned long f : followers) {
    out.push_back({f, prev});
    prev = f;
  }
  return out;
}

}  // namespace qm::x11
