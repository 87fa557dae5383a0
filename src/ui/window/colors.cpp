#include "ui/window/colors.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/pytext.h"
#include "settings/tables.h"

namespace qm {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Rgb checked(std::string_view hex) {
  auto c = parse_color(hex);
  if (!c) throw std::invalid_argument("not a #rrggbb colour: \"" + std::string(hex.substr(0, 40)) + "\"");
  return *c;
}

}  // namespace

std::optional<Rgb> parse_color(std::string_view hex) {
  if (hex.size() != 7 || hex[0] != '#') return std::nullopt;
  int v[6];
  for (int i = 0; i < 6; ++i)
    if ((v[i] = hex_digit(hex[static_cast<std::size_t>(i) + 1])) < 0) return std::nullopt;
  return Rgb{v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]};
}

std::string color_hex(Rgb c) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "#";
  for (int ch : {c.r, c.g, c.b}) {
    ch = std::clamp(ch, 0, 255);
    out += digits[ch / 16];
    out += digits[ch % 16];
  }
  return out;
}

std::string blend(std::string_view c1, std::string_view c2, double k) {
  if (!std::isfinite(k)) throw std::invalid_argument("blend weight is not a finite number");
  const Rgb a = checked(c1), b = checked(c2);
  auto mix = [k](int x, int y) {
    return static_cast<int>(std::clamp<long long>(py_round_int(y + (x - y) * k), 0, 255));
  };
  const Rgb out{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
  return is_clear_key(out) ? std::string(KEY_STAND_IN) : color_hex(out);
}

bool is_clear_key(Rgb c) { return color_hex(c) == CLEAR_KEY; }

std::uint32_t colorref(std::string_view hex) {
  const Rgb c = checked(hex);
  return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 |
         static_cast<std::uint32_t>(c.b) << 16;
}

}  // namespace qm
