// Python's text rules (white space, case, int(), round(), str(), str.format), written once so that
// trimming, parsing and wording behave the same everywhere.
#pragma once
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace qm {

bool py_isspace(char32_t cp);  // str.isspace()
bool is_letter(char32_t cp);   // str.isalpha() for one character: any of the five letter categories
bool py_isdigit(char32_t cp);  // str.isdigit() for one character
bool py_isalnum(char32_t cp);

std::string py_strip(std::string_view s);
std::string py_lstrip(std::string_view s);
std::string py_rstrip(std::string_view s);
// Strips any of the characters of chars (Python s.strip(chars)).
std::string py_strip_chars(std::string_view s, std::string_view chars);
std::string py_rstrip_chars(std::string_view s, std::string_view chars);  // s.rstrip(chars)
std::vector<std::string> py_split(std::string_view s);  // s.split()
std::vector<std::string> py_split(std::string_view s, std::string_view sep, int maxsplit = -1);
std::string py_join(const std::vector<std::string>& parts, std::string_view sep);

std::string py_lower(std::string_view s);  // full Unicode case mapping, locale-independent
std::string py_upper(std::string_view s);

bool starts_with(std::string_view s, std::string_view prefix);
bool ends_with(std::string_view s, std::string_view suffix);
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);

// int(s) and float(s): surrounding white space allowed, nothing else; nullopt where Python raises.
std::optional<long long> py_int(std::string_view s);
std::optional<double> py_float(std::string_view s);
// round(x) and round(x, ndigits): ties to even.
double py_round(double x, int ndigits = 0);
long long py_round_int(double x);

// bool(v) for a JSON value: null, false, 0, 0.0, "", [] and {} are false.
bool py_truthy(const Json& v);
// str(v) of a JSON value as Python would print the decoded value (True, None, 1.0, {'a': 1}).
std::string py_str(const Json& v);
// A text as it stands (bytes kept, unlike py_str), any other value as str() prints it.
std::string text_or_str(const Json& v);
// bool(obj.get(key)): false as well when obj is no object.
bool py_truthy_member(const Json& obj, std::string_view key);
// obj.get(key) as text: "" when missing or falsy, a text as it stands, anything else as str().
std::string py_truthy_text(const Json& obj, std::string_view key);
// repr(v): like py_str, but a string is quoted as Python quotes it ('a', "it's").
std::string py_repr(const Json& v);
// repr(x) of a float: shortest digits that read back ("1.0", "0.1", "1e+16", "inf", "nan").
std::string py_float_repr(double x);

class MissingPlaceholder : public std::runtime_error {
 public:
  explicit MissingPlaceholder(const std::string& name)
      : std::runtime_error("missing placeholder: " + name), name_(name) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};
using FillValues = std::map<std::string, std::string, std::less<>>;
// str.format with named fields only. A value is inserted as it is, never read for braces of its
// own, so text from players cannot add fields; spare values do no harm. Throws MissingPlaceholder
// for a name without a value and std::invalid_argument for a lone brace.
std::string fill(std::string_view text, const FillValues& values);
// The placeholder names a text uses, in order of first use.
std::vector<std::string> placeholders(std::string_view text);

}  // namespace qm
