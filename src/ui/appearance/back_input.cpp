// Input that fell through a hole onto a back window, and the layer log.
#include "base/pytext.h"
#include "settings/error_log.h"
#include "settings/settings_file.h"
#include "tk/tk.h"
#include "ui/appearance/back_windows.h"
#include "ui/view/layout.h"
#include "ui/window/wheel.h"

namespace qm {
namespace {

// Whether tag is a per-message tag: "m" followed by ASCII digits only.
bool is_message_tag(const std::string& tag) {
  if (tag.size() < 2 || tag[0] != 'm') return false;
  for (std::size_t i = 1; i < tag.size(); ++i)
    if (tag[i] < '0' || tag[i] > '9') return false;
  return true;
}

int int_field(const std::string& text) { return static_cast<int>(py_int(text).value_or(0)); }

}  // namespace

std::optional<long long> back_click_message(const BackClickProbe& p) {
  if (p.x < p.inset_x || p.y < p.inset_y || p.x >= p.width - p.inset_x || p.y >= p.height - p.inset_y || !p.line)
    return std::nullopt;
  if (p.y < p.line->top || p.y >= p.line->top + p.line->height) return std::nullopt;
  // The first such tag decides; a number too large for an id is no message.
  for (const std::string& tag : p.tags)
    if (is_message_tag(tag)) return message_tag_id(tag);
  return std::nullopt;
}

void bind_back(Tk& tk, const std::string& path, Region region, const BackInput& input) {
  if (input.wheel) {
    for (const char* seq : {"<MouseWheel>", "<Button-4>", "<Button-5>"})
      tk.bind(path, seq, [wheel = input.wheel](const Args& e) {
        return wheel(wheel_event_delta(e.size() > 0 ? e[0] : "", e.size() > 1 ? e[1] : ""));
      }, {"%b", "%D"});
  }
  auto xy = [](const std::function<void(int, int)>& fn) {
    return [fn](const Args& e) {
      if (e.size() >= 2) fn(int_field(e[0]), int_field(e[1]));
    };
  };
  if (region == Region::feed && input.click) tk.bind(path, "<Button-1>", xy(input.click), {"%X", "%Y"});
  if (region == Region::head) {
    if (input.drag_start) tk.bind(path, "<ButtonPress-1>", xy(input.drag_start), {"%X", "%Y"});
    if (input.drag_move) tk.bind(path, "<B1-Motion>", xy(input.drag_move), {"%X", "%Y"});
    if (input.drag_end) tk.bind(path, "<ButtonRelease-1>", [end = input.drag_end] { end(); });
  }
}

std::string layers_block(const LocalTime& t, unsigned long main_handle, const std::vector<LayerLine>& lines) {
  std::string out = "--- " + format_log_time(t) + "  main=" + std::to_string(main_handle) + "\n";
  for (const LayerLine& l : lines) {
    out += region_name(l.region);
    if (!l.window || l.window->handle == 0) {
      out += ": no hwnd\n";
      continue;
    }
    const ScreenRect& r = l.window->rect;
    out += ": hwnd=" + std::to_string(l.window->handle) + " visible=" + (l.window->mapped ? "1" : "0") + " rect=(" +
           std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.left + r.width) + "," +
           std::to_string(r.top + r.height) + ") op=" + py_float_repr(l.op) + "\n";
  }
  return out;
}

bool append_layers_log(const std::filesystem::path& path, const std::string& block) noexcept {
  try {
    return !path.empty() && append_private_file(path, block);
  } catch (...) {
    return false;
  }
}

}  // namespace qm
