// Regular expressions as Python's re reads them, on PCRE2 (UTF, Unicode classes, look-around);
// std::regex and RE2 lack what the patterns need. Offsets are byte offsets into the subject.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class RegexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RegexMatch {
  std::string_view subject;
  std::vector<std::ptrdiff_t> offsets;  // start and end per group; -1 for a group that took no part
  std::size_t size() const { return offsets.size() / 2; }
  bool matched(std::size_t group) const { return group < size() && offsets[2 * group] >= 0; }
  std::string_view group(std::size_t i = 0) const;  // empty when the group did not match
  std::ptrdiff_t start(std::size_t i = 0) const { return offsets[2 * i]; }
  std::ptrdiff_t end(std::size_t i = 0) const { return offsets[2 * i + 1]; }
};

class Regex {
 public:
  enum Flags : unsigned { NONE = 0, IGNORECASE = 1, MULTILINE = 2, DOTALL = 4, VERBOSE = 8 };
  explicit Regex(std::string_view pattern, unsigned flags = NONE);  // throws RegexError
  ~Regex();
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;

  std::optional<RegexMatch> match(std::string_view s, std::size_t pos = 0) const;      // anchored at pos
  std::optional<RegexMatch> fullmatch(std::string_view s) const;
  std::optional<RegexMatch> search(std::string_view s, std::size_t pos = 0) const;
  std::vector<RegexMatch> finditer(std::string_view s) const;
  // Python findall: group 1 when the pattern has groups, else the whole match.
  std::vector<std::string> findall(std::string_view s) const;
  // Python re.sub: the replacement reads \1 to \99, \g<n>, \g<name>, octal codes and the usual
  // escapes; a bad one throws RegexError. count 0 means all.
  std::string sub(std::string_view repl, std::string_view s, int count = 0) const;
  std::string sub(const std::function<std::string(const RegexMatch&)>& repl, std::string_view s,
                  int count = 0) const;
  std::vector<std::string> split(std::string_view s) const;
  std::size_t groups() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm
