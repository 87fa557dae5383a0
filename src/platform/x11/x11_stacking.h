// Where a window without frame that stays on top goes among the root window's children, decided
// without a server: above every window of other programs that overlaps it, yet below the
// program's own windows that must stay above it (dialogs, menus). Window managers keep the frames
// of managed windows in their own order and ignore a client's raise of them, so the window kept
// on top is the one that moves: directly below the lowest such own window.
#pragma once
#include <functional>
#include <set>
#include <vector>

#include "platform/platform.h"

namespace qm::x11 {

// What the decision needs to know of one child of the root: whether it shows, and where (root
// coordinates, border included).
struct StackedWindow {
  bool viewable = false;
  ScreenRect rect;
};

// One restacking request: window directly below sibling, or at the very top when sibling is 0.
struct Restack {
  unsigned long window = 0;
  unsigned long sibling = 0;
  bool operator==(const Restack&) const = default;
};

// The requests that put main where it belongs. order: the root's children from bottom to top;
// above: the children that hold the program's windows that stay above main; below: those that
// follow directly beneath main. Only the windows the walk from the top reaches are described.
// The walk collects the own windows above that overlap main until it meets a shown window of
// another program that overlaps main: main goes directly below the lowest of those collected,
// or to the top when there is none (an own window under such a window is covered by it anyway).
// Empty when everything is in place already.
std::vector<Restack> on_top_restacks(const std::vector<unsigned long>& order, unsigned long main,
                                     const std::set<unsigned long>& above, const std::set<unsigned long>& below,
                                     const std::function<StackedWindow(unsigned long)>& describe);

}  // namespace qm::x11
