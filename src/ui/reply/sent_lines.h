// When the game echoes a reply we translated for the player, showing it translated back would be
// odd: this memory maps the copied line to what the player actually wrote. Not kept on disk.
#pragma once
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qm {

class SentLines {
 public:
  static constexpr std::size_t MAX = 30;

  // The form in which a copied line and its echo compare: runs of Unicode white space become one
  // blank (none at the ends), lower case, and trailing " .!?。！？" dropped.
  static std::string key(std::string_view text);

  // Remembers the line as copied (without its chat command) with the player's wording. Nothing
  // when the wording is missing or blank, the line gives an empty key, or both are equal once
  // trimmed (case counts). The newest MAX pairs stay.
  void remember(std::string_view line, const std::optional<std::string>& wording);

  // The wording of the newest pair whose key equals text's key; nullopt when none does or the key
  // is empty.
  std::optional<std::string> original(std::string_view text) const;

  std::size_t size() const { return pairs_.size(); }

 private:
  std::deque<std::pair<std::string, std::string>> pairs_;  // oldest first
};

}  // namespace qm
