#include "base/json.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/pytext.h"
#include "base/utf8.h"

namespace qm {

namespace {

// Python writes and reads NaN, Infinity and -Infinity; nlohmann does not. Those words are turned
// into marker strings before parsing and back into numbers afterwards.
constexpr std::string_view kNanMark = "\x01qm-nonfinite:NaN\x01";
constexpr std::string_view kInfMark = "\x01qm-nonfinite:Infinity\x01";
constexpr std::string_view kNegInfMark = "\x01qm-nonfinite:-Infinity\x01";

bool word_at(std::string_view text, std::size_t i, std::string_view word) {
  if (text.compare(i, word.size(), word) != 0) return false;
  const std::size_t end = i + word.size();
  if (end < text.size()) {
    const char c = text[end];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') return false;
  }
  return true;
}

// Returns true when some word was replaced.
bool mark_nonfinite(std::string& text) {
  if (text.find("NaN") == std::string::npos && text.find("Infinity") == std::string::npos) return false;
  std::string out;
  out.reserve(text.size() + 32);
  bool in_string = false, changed = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (in_string) {
      out.push_back(c);
      if (c == '\\' && i + 1 < text.size()) {
        out.push_back(text[i + 1]);
        i += 2;
        continue;
      }
      if (c == '"') in_string = false;
      ++i;
      continue;
    }
    if (c == '"') {
      in_string = true;
      out.push_back(c);
      ++i;
      continue;
    }
    std::string_view mark;
    std::size_t len = 0;
    if (word_at(text, i, "NaN")) {
      mark = kNanMark;
      len = 3;
    } else if (word_at(text, i, "Infinity")) {
      mark = kInfMark;
      len = 8;
    } else if (word_at(text, i, "-Infinity")) {
      mark = kNegInfMark;
      len = 9;
    }
    if (len) {
      out.push_back('"');
      for (char m : mark) {
        if (m == '\x01')
          out += "\\u0001";
        else
          out.push_back(m);
      }
      out.push_back('"');
      i += len;
      changed = true;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  if (changed) text = std::move(out);
  return changed;
}

// Python's json gives up near a thousand levels (RecursionError); deeper text is refused, so that
// no recursive walk over a loaded value can run out of stack.
constexpr int kMaxDepth = 1000;

bool too_deep(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

void unmark_nonfinite(Json& v) {
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (s == kNanMark)
      v = std::numeric_limits<double>::quiet_NaN();
    else if (s == kInfMark)
      v = std::numeric_limits<double>::infinity();
    else if (s == kNegInfMark)
      v = -std::numeric_limits<double>::infinity();
  } else if (v.is_structured()) {
    for (auto& item : v) unmark_nonfinite(item);
  }
}

void append_hex4(std::string& out, unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\u%04x", v & 0xFFFFu);
  out += buf;
}

void dump_string(std::string& out, std::string_view s, bool ensure_ascii) {
  out.push_back('"');
  std::size_t pos = 0;
  char32_t cp;
  while (utf8_next(s, pos, cp)) {
    switch (cp) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      default: break;
    }
    if (cp < 0x20 || (ensure_ascii && cp >= 0x7F)) {
      if (cp >= 0x10000) {
        const char32_t v = cp - 0x10000;
        append_hex4(out, 0xD800 + static_cast<unsigned>(v >> 10));
        append_hex4(out, 0xDC00 + static_cast<unsigned>(v & 0x3FF));
      } else {
        append_hex4(out, static_cast<unsigned>(cp));
      }
    } else {
      utf8_append(out, cp);
    }
  }
  out.push_back('"');
}

void dump_float(std::string& out, double x) {
  if (std::isnan(x))
    out += "NaN";
  else if (std::isinf(x))
    out += x > 0 ? "Infinity" : "-Infinity";
  else
    out += py_float_repr(x);
}

void newline(std::string& out, int indent, int level) {
  out.push_back('\n');
  out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(level), ' ');
}

void dump_value(std::string& out, const Json& v, const DumpStyle& style, int level) {
  const bool pretty = style.indent >= 0;
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      out += "null";
      return;
    case Json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
      out += std::to_string(v.get<long long>());
      return;
    case Json::value_t::number_unsigned:
      out += std::to_string(v.get<unsigned long long>());
      return;
    case Json::value_t::number_float:
      dump_float(out, v.get<double>());
      return;
    case Json::value_t::string:
      dump_string(out, v.get_ref<const std::string&>(), style.ensure_ascii);
      return;
    case Json::value_t::binary: {
      Json list = Json::array();
      for (auto b : v.get_binary()) list.push_back(static_cast<unsigned>(b));
      dump_value(out, list, style, level);
      return;
    }
    case Json::value_t::array:
    case Json::value_t::object:
      break;
  }
  const bool is_object = v.is_object();
  if (v.empty()) {
    out += is_object ? "{}" : "[]";
    return;
  }
  out.push_back(is_object ? '{' : '[');
  bool first = true;
  auto separate = [&] {
    if (!first) out += pretty ? "," : ", ";
    first = false;
    if (pretty) newline(out, style.indent, level + 1);
  };
  if (is_object) {
    for (const auto& [key, item] : v.items()) {
      separate();
      dump_string(out, key, style.ensure_ascii);
      out += ": ";
      dump_value(out, item, style, level + 1);
    }
  } else {
    for (const auto& item : v) {
      separate();
      dump_value(out, item, style, level + 1);
    }
  }
  if (pretty) newline(out, style.indent, level);
  out.push_back(is_object ? '}' : ']');
}

}  // namespace

std::optional<Json> json_load(std::string_view text) {
  try {
    std::string clean = utf8_sanitize(text);
    if (too_deep(clean)) return std::nullopt;
    const bool marked = mark_nonfinite(clean);
    Json v = Json::parse(clean, nullptr, /*allow_exceptions=*/false);
    if (v.is_discarded()) return std::nullopt;
    if (marked) unmark_nonfinite(v);
    return v;
  } catch (...) {
    return std::nullopt;
  }
}

std::string json_dump(const Json& v, DumpStyle style) {
  std::string out;
  try {
    dump_value(out, v, style, 0);
  } catch (...) {
    // Only an allocation failure can land here; an empty text is the safe answer.
    out.clear();
  }
  return out;
}

const Json* json_member(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  const auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

std::optional<std::string> json_text_member(const Json& obj, std::string_view key) {
  const Json* v = json_member(obj, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::string json_str(const Json& obj, std::string_view key, std::string_view fallback) {
  const Json* v = json_member(obj, key);
  if (!v || !v->is_string()) return std::string(fallback);
  return v->get<std::string>();
}

long long json_int(const Json& obj, std::string_view key, long long fallback) {
  const Json* v = json_member(obj, key);
  if (!v) return fallback;
  if (v->is_number_unsigned()) {
    const auto u = v->get<unsigned long long>();
    return u > static_cast<unsigned long long>(LLONG_MAX) ? fallback : static_cast<long long>(u);
  }
  if (v->is_number_integer()) return v->get<long long>();
  return fallback;
}

double json_num(const Json& obj, std::string_view key, double fallback) {
  const Json* v = json_member(obj, key);
  if (!v || !v->is_number()) return fallback;
  return v->get<double>();
}

bool json_bool(const Json& obj, std::string_view key, bool fallback) {
  const Json* v = json_member(obj, key);
  if (!v || !v->is_boolean()) return fallback;
  return v->get<bool>();
}

}  // namespace qm
