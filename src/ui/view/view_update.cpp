#include "ui/view/view_update.h"

#include <algorithm>
#include <span>

#include "ui/view/tag_ranges.h"

namespace qm {

namespace {

std::span<const ViewRun> runs_of(const ViewLayout& l, const ViewMessage& m) {
  return std::span(l.runs).subspan(m.first_run, m.run_count);
}

bool ids_grow(const std::vector<ViewMessage>& ms) {
  for (std::size_t i = 1; i < ms.size(); ++i)
    if (ms[i].id <= ms[i - 1].id) return false;
  return true;
}

// Collects edits, joining a remove or insert with the one just before it when they touch.
class Edits {
 public:
  explicit Edits(std::vector<ViewEdit>& out) : out_(out) {}

  void remove(long long line, long long lines) {
    if (lines == 0) return;
    if (!out_.empty() && out_.back().kind == ViewEdit::Kind::remove && out_.back().line == line) {
      out_.back().lines += lines;
      return;
    }
    out_.push_back({ViewEdit::Kind::remove, line, lines, 0, 0});
  }

  void insert(long long line, long long lines, const ViewMessage& m) {
    if (!out_.empty()) {
      ViewEdit& last = out_.back();
      if (last.kind == ViewEdit::Kind::insert && last.line + last.lines == line &&
          last.first_run + last.run_count == m.first_run) {
        last.lines += lines;
        last.run_count += m.run_count;
        return;
      }
    }
    out_.push_back({ViewEdit::Kind::insert, line, lines, m.first_run, m.run_count});
  }

 private:
  std::vector<ViewEdit>& out_;
};

}  // namespace

ViewUpdate plan_view_update(const ViewLayout& drawn, const ViewLayout& next,
                            std::size_t max_changed) {
  ViewUpdate up;
  const auto& old_ms = drawn.messages;
  const auto& new_ms = next.messages;
  if (old_ms.empty() || new_ms.empty() || !ids_grow(old_ms) || !ids_grow(new_ms)) {
    up.rewrite = true;
    return up;
  }

  Edits edits(up.edits);
  std::size_t changed = 0;
  long long line = 1;
  std::size_t i = 0, j = 0;
  while (i < old_ms.size() || j < new_ms.size()) {
    const ViewMessage* o = i < old_ms.size() ? &old_ms[i] : nullptr;
    const ViewMessage* n = j < new_ms.size() ? &new_ms[j] : nullptr;
    if (o && (!n || o->id < n->id)) {  // no longer shown
      edits.remove(line, line_count(runs_of(drawn, *o)));
      ++i;
      ++changed;
    } else if (n && (!o || n->id < o->id)) {  // newly shown
      const long long lines = line_count(runs_of(next, *n));
      edits.insert(line, lines, *n);
      line += lines;
      ++j;
      ++changed;
    } else {
      const auto before = runs_of(drawn, *o), after = runs_of(next, *n);
      const long long lines = line_count(after);
      if (!std::equal(before.begin(), before.end(), after.begin(), after.end())) {
        edits.remove(line, line_count(before));
        edits.insert(line, lines, *n);
        ++changed;
      }
      line += lines;
      ++i;
      ++j;
    }
    if (changed > max_changed) {
      up.rewrite = true;
      up.edits.clear();
      return up;
    }
  }
  return up;
}

}  // namespace qm
