#include "settings/secret.h"

#include "base/utf8.h"
#include "platform/platform.h"

namespace qm {

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
    out += ALPHABET[(v >> 18) & 63];
    out += ALPHABET[(v >> 12) & 63];
    out += ALPHABET[(v >> 6) & 63];
    out += ALPHABET[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += ALPHABET[(v >> 18) & 63];
    out += ALPHABET[(v >> 12) & 63];
    out += rest == 2 ? ALPHABET[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  std::string out;
  int quad_pos = 0;
  int pads = 0;
  unsigned left = 0;
  for (unsigned char c : text) {
    if (c >= 0x80) return std::nullopt;
    if (c == '=') {
      // Padding ends the data once it completes a group; stray "=" before that are skipped.
      if (quad_pos >= 2 && quad_pos + ++pads >= 4) return out;
      continue;
    }
    const int v = sextet(c);
    if (v < 0) continue;
    switch (quad_pos) {
      case 0:
        left = static_cast<unsigned>(v);
        quad_pos = 1;
        break;
      case 1:
        out += static_cast<char>((left << 2) | (static_cast<unsigned>(v) >> 4));
        left = static_cast<unsigned>(v) & 0x0f;
        quad_pos = 2;
        break;
      case 2:
        out += static_cast<char>((left << 4) | (static_cast<unsigned>(v) >> 2));
        left = static_cast<unsigned>(v) & 0x03;
        quad_pos = 3;
        break;
      default:
        out += static_cast<char>((left << 6) | static_cast<unsigned>(v));
        left = 0;
        quad_pos = 0;
        break;
    }
  }
  if (quad_pos != 0) return std::nullopt;
  return out;
}

std::string protect(Platform& platform, std::string_view text) {
  if (text.empty()) return {};
  try {
    std::optional<std::string> blob = platform.protect_data(std::string(text));
    if (!blob) return {};
    return "dpapi:" + base64_encode(*blob);
  } catch (...) {
    return {};  // the key is then not stored in any form
  }
}

std::string unprotect(Platform& platform, std::string_view stored) {
  try {
    const std::size_t colon = stored.find(':');
    if (colon == std::string_view::npos) return {};
    const std::string_view kind = stored.substr(0, colon);
    std::optional<std::string> bytes = base64_decode(stored.substr(colon + 1));
    if (!bytes) return {};
    if (kind == "dpapi") {
      bytes = platform.unprotect_data(*bytes);
      if (!bytes) return {};
    }
    if (!utf8_valid(*bytes)) return {};
    return *bytes;
  } catch (...) {
    return {};
  }
}

}  // namespace qm
