#include "ui/window/placement.h"

#include <algorithm>

namespace qm {
namespace {

constexpr int kXLimit = 32767;  // X11 sizes and coordinates are 16-bit

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads an unsigned decimal number of at most five digits at pos.
std::optional<int> read_number(std::string_view s, std::size_t& pos) {
  std::size_t start = pos;
  long value = 0;
  while (pos < s.size() && is_digit(s[pos])) {
    if (pos - start >= 5) return std::nullopt;
    value = value * 10 + (s[pos] - '0');
    ++pos;
  }
  if (pos == start) return std::nullopt;
  return static_cast<int>(value);
}

// "+N", "-N", "+-N" or "--N": the sign that names the edge, then the offset with its own sign.
bool read_offset(std::string_view s, std::size_t& pos, bool& from_far_edge, int& offset) {
  if (pos >= s.size() || (s[pos] != '+' && s[pos] != '-')) return false;
  from_far_edge = s[pos] == '-';
  ++pos;
  bool negative = false;
  if (pos < s.size() && (s[pos] == '-' || s[pos] == '+')) {
    negative = s[pos] == '-';
    ++pos;
  }
  auto n = read_number(s, pos);
  if (!n || *n > kXLimit) return false;
  offset = negative ? -*n : *n;
  return true;
}

bool overlaps(const ScreenRect& a, const ScreenRect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

}  // namespace

std::optional<TkGeometry> parse_tk_geometry(std::string_view s) {
  TkGeometry g;
  std::size_t pos = 0;
  if (pos < s.size() && s[pos] == '=') ++pos;
  if (pos < s.size() && is_digit(s[pos])) {
    auto w = read_number(s, pos);
    if (!w || pos >= s.size() || s[pos] != 'x') return std::nullopt;
    ++pos;
    auto h = read_number(s, pos);
    if (!h || *w > kXLimit || *h > kXLimit) return std::nullopt;
    g.width = w;
    g.height = h;
  }
  if (pos < s.size()) {
    if (!read_offset(s, pos, g.x_from_right, g.x)) return std::nullopt;
    if (!read_offset(s, pos, g.y_from_bottom, g.y)) return std::nullopt;
    if (pos != s.size()) return std::nullopt;
    g.has_position = true;
  }
  if (!g.width && !g.has_position) return std::nullopt;  // "" or "="
  return g;
}

std::string default_placement(int screen_height) {
  const int y = std::max(0, screen_height - kDefaultHeight - kDefaultBottomGap);
  return std::to_string(kDefaultWidth) + "x" + std::to_string(kDefaultHeight) + "+" +
         std::to_string(kDefaultLeft) + "+" + std::to_string(y);
}

std::string place_window_geometry(const Json& saved, int screen_width, int screen_height,
                                  const std::vector<ScreenRect>& monitors) {
  if (!saved.is_string() || saved.get_ref<const std::string&>().empty()) return default_placement(screen_height);
  const std::string& text = saved.get_ref<const std::string&>();
  auto g = parse_tk_geometry(text);
  if (!g) return default_placement(screen_height);
  if (!g->has_position) return text;  // the window manager places it, on a monitor

  // Tk raises a smaller saved size to the window's minimum size.
  const int w = std::max(g->width.value_or(kDefaultWidth), kMinWidth);
  const int h = std::max(g->height.value_or(kDefaultHeight), kMinHeight);
  const ScreenRect window{g->x_from_right ? screen_width - g->x - w : g->x,
                          g->y_from_bottom ? screen_height - g->y - h : g->y, w, h};
  std::vector<ScreenRect> screens = monitors;
  if (screens.empty()) screens.push_back({0, 0, screen_width, screen_height});
  for (const auto& m : screens)
    if (m.width > 0 && m.height > 0 && overlaps(window, m)) return text;
  return default_placement(screen_height);
}

}  // namespace qm
