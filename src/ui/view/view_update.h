// The least work that turns what the chat view shows into a new layout. A redraw after a poll
// usually adds a line at the end, drops the oldest, or changes one message (a translation came
// back, the reply target moved); rewriting 500 messages for that costs Tk tens of milliseconds,
// replacing the changed messages costs almost nothing. What the widget shows afterwards is the
// same as after a rewrite: every message fills whole lines, so messages are replaced line-wise.
#pragma once
#include <cstddef>
#include <vector>

#include "ui/view/layout.h"

namespace qm {

struct ViewEdit {
  enum class Kind { remove, insert };
  Kind kind;
  // The line (1 = first) where the edit applies, in the widget as the earlier edits left it.
  long long line = 1;
  long long lines = 0;  // remove: how many lines; insert: how many lines the runs fill
  // insert: the runs of the new layout to write there.
  std::size_t first_run = 0, run_count = 0;
  bool operator==(const ViewEdit&) const = default;
};

struct ViewUpdate {
  // Empty the widget and write every run of the new layout instead of editing.
  bool rewrite = false;
  // Applied in order, top to bottom; an edit never moves text above the line it applies at.
  std::vector<ViewEdit> edits;
};

// drawn: the layout the widget shows now (nothing drawn yet: an empty layout); next: the new one.
// Messages are matched by id, which grows along the list; a rewrite is chosen when the texts
// without messages are involved, when ids do not grow, or when editing would touch more than
// max_changed messages (a rewrite is cheaper then).
ViewUpdate plan_view_update(const ViewLayout& drawn, const ViewLayout& next,
                            std::size_t max_changed = 100);

}  // namespace qm
