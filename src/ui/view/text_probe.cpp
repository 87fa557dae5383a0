#include "ui/view/text_probe.h"

#include "base/pytext.h"

namespace qm {
namespace {

int int_field(const std::string& text) { return static_cast<int>(py_int(text).value_or(0)); }

}  // namespace

std::optional<BackClickProbe> probe_back_click(Tk& tk, const std::string& text, int x_root, int y_root) {
  BackClickProbe p;
  p.x = x_root - static_cast<int>(tk.call_int({"winfo", "rootx", text}));
  p.y = y_root - static_cast<int>(tk.call_int({"winfo", "rooty", text}));
  p.width = static_cast<int>(tk.call_int({"winfo", "width", text}));
  p.height = static_cast<int>(tk.call_int({"winfo", "height", text}));
  if (p.x < 0 || p.y < 0 || p.x >= p.width || p.y >= p.height) return std::nullopt;
  auto option = [&](const char* name) {
    return static_cast<int>(tk.call_int({"winfo", "pixels", text, tk.call({text, "cget", name})}));
  };
  const int frame = option("-borderwidth") + option("-highlightthickness");
  p.inset_x = frame + option("-padx");
  p.inset_y = frame + option("-pady");
  const std::string index = "@" + std::to_string(p.x) + "," + std::to_string(p.y);
  const auto line = tk.call_list({text, "dlineinfo", index});
  if (line.size() >= 4)
    p.line = ScreenRect{int_field(line[0]), int_field(line[1]), int_field(line[2]), int_field(line[3])};
  p.tags = tk.call_list({text, "tag", "names", index});
  return p;
}

}  // namespace qm
