// Keys for the tabs of the setting "tabs", kept beside the list in the order of its records, so that
// a tab editor finds its tab again after other tabs were added or deleted. The settings file does
// not hold them: every start numbers the tabs afresh.
//
// The owner of the list reports each append and delete. A list whose length no longer matches
// (replaced wholesale, or changed without a report) gets new keys for every tab, so an old key then
// names no tab rather than a wrong one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qm {

// A tab's identity while the program runs: it stays with the tab when other tabs are added or
// deleted, and no other tab ever gets it. The settings file does not store it.
using TabKey = std::uint64_t;

class TabKeys {
 public:
  // The key of the tab at index in a list of count tabs; nullopt when index is past the end.
  std::optional<TabKey> key_at(std::size_t index, std::size_t count);
  // The position of the tab with key in a list of count tabs; nullopt when it is gone.
  std::optional<std::size_t> index_of(TabKey key, std::size_t count);
  // A tab was appended; count is the new length.
  void appended(std::size_t count);
  // The tab at index was deleted; count is the new length.
  void erased(std::size_t index, std::size_t count);

 private:
  void fit(std::size_t count);
  std::vector<TabKey> keys_;
  TabKey next_ = 1;
};

}  // namespace qm
