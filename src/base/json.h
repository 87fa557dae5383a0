// JSON as Python's json module reads and writes it, in insertion order so that a saved file keeps
// its layout; loading and dumping never throw.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qm {

using Json = nlohmann::ordered_json;

// Parses text; nullopt when it is not JSON. Bad UTF-8 inside strings becomes U+FFFD.
std::optional<Json> json_load(std::string_view text);

struct DumpStyle {
  int indent = -1;            // -1: one line with Python's ", " and ": " separators
  bool ensure_ascii = false;  // true: non-ASCII as \uXXXX, as Python's json.dumps default
};
// Python json.dumps output; invalid UTF-8 in strings is replaced, never thrown.
std::string json_dump(const Json& v, DumpStyle style = {});

// obj[key] when obj is an object that has it.
const Json* json_member(const Json& obj, std::string_view key);
// A text member as it is; none when missing or not text.
std::optional<std::string> json_text_member(const Json& obj, std::string_view key);

// Typed reads that fall back when a value is missing or of the wrong type (hand-edited files).
std::string json_str(const Json& obj, std::string_view key, std::string_view fallback = "");
long long json_int(const Json& obj, std::string_view key, long long fallback = 0);
double json_num(const Json& obj, std::string_view key, double fallback = 0.0);
bool json_bool(const Json& obj, std::string_view key, bool fallback = false);

}  // namespace qm
