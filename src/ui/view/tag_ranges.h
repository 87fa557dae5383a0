// A faster way to write runs into the text widget with the same result: the text of many runs
// in one untagged insert, then one `tag add tag i1 i2 i3 i4 ...` per tag name. Tk's insert with
// tag lists first strips and then adds every tag run by run, which costs several times more than
// tagging merged ranges once; a message tag spanning seven runs becomes one range.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/view/layout.h"

namespace qm {

// The names in a run's tag list as append_tag writes it: bare words, "{}" for an empty name, and
// backslash escapes for names holding characters special to Tcl.
std::vector<std::string> tag_names(std::string_view tags);

// The texts of runs, joined.
std::string joined_text(std::span<const ViewRun> runs);

// Where one tag lies: text widget indices "line.char", start and end of each range in turn.
struct TagRanges {
  std::string tag;
  std::vector<std::string> indices;
  bool operator==(const TagRanges&) const = default;
};

// The ranges of every tag of runs written from the start of line first_line, tags in order of
// first use, adjacent ranges of a tag merged. wide_char_width: how many index positions the text
// widget gives a character outside the Basic Multilingual Plane (2 where Tcl keeps it as a
// surrogate pair, 1 otherwise).
std::vector<TagRanges> tag_ranges(std::span<const ViewRun> runs, long long first_line,
                                  int wide_char_width = 2);

// The number of lines the runs fill (their line ends).
long long line_count(std::span<const ViewRun> runs);

}  // namespace qm
