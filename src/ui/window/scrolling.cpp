// Scrolling the chat view: the wheel over it, the wheel anywhere else over the main window (X11
// reports the wheel as buttons 4 and 5), and the round arrow buttons beside it.
#include "app/app.h"
#include "ui/window/shapes.h"
#include "ui/window/wheel.h"

namespace qm {

namespace {

// The follow flag is recomputed a moment after a scroll has settled. A timer armed before a
// rebuild finds other widgets and does nothing.
void follow_later(App& app, int ms) {
  const int build = app._build_count;
  app.after(ms, [&app, build] {
    if (app._build_count == build) app._upd_follow();
  }, "_upd_follow");
}

}  // namespace

std::string App::_wheel(long long delta) {
  root->call({text, "yview", "scroll", wheel_scroll_lines(delta), "units"});
  follow_later(*this, kWheelFollowDelayMs);
  return kBreak;
}

std::string App::_wheel_anywhere(const Args& e) {
  if (e.size() < 5) return "";
  if (e[0] == text) return "";
  std::string top;
  try {
    const std::string under = root->call({"winfo", "containing", e[1], e[2]});
    if (!under.empty()) top = root->call({"winfo", "toplevel", under});
  } catch (const TclError&) {
    top.clear();
  }
  const std::optional<long long> delta = wheel_anywhere_delta(false, top, ".", e[3], e[4]);
  return delta ? _wheel(*delta) : "";
}

bool App::wheel_hover_enabled() {
  try {
    return platform->mouse_wheel_routing().value_or(true);
  } catch (...) {
    return true;
  }
}

std::string App::_round_arrow(const std::string& parent, const std::string& kind) {
  Tk& tk = *root;
  const std::string c = parent + "." + kind;
  tk.call({"canvas", c, "-width", kRoundArrowSize, "-height", kRoundArrowSize, "-bg", tk.call({parent, "cget", "-bg"}),
           "-highlightthickness", 0, "-bd", 0, "-cursor", "hand2"});
  const auto& o = kRoundArrowCircle;
  const std::string circle =
      tk.call({c, "create", "oval", o[0], o[1], o[2], o[3], "-fill", TAB_BG, "-outline", GOLD_EDGE});
  const RoundArrowShape shape = round_arrow_shape(kind);
  Words poly{c, "create", "polygon"};
  for (double v : shape.triangle) poly.emplace_back(v);
  for (const char* w : {"-fill", ACCENT, "-outline", ""}) poly.emplace_back(w);
  tk.call(poly);
  if (shape.has_bar)
    tk.call({c, "create", "line", shape.bar[0], shape.bar[1], shape.bar[2], shape.bar[3], "-fill", ACCENT, "-width",
             2});
  tk.bind(c, "<Button-1>", [this, kind] {
    if (kind == "up")
      root->call({text, "yview", "scroll", -kArrowLines, "units"});
    else if (kind == "down")
      root->call({text, "yview", "scroll", kArrowLines, "units"});
    else
      root->call({text, "see", "end"});
    follow_later(*this, kArrowFollowDelayMs);
  });
  tk.bind(c, "<Enter>", [&tk, c, circle] { tk.call({c, "itemconfigure", circle, "-fill", TAB_ACTIVE}); }, {}, true);
  tk.bind(c, "<Leave>", [&tk, c, circle] { tk.call({c, "itemconfigure", circle, "-fill", TAB_BG}); }, {}, true);
  return c;
}

}  // namespace qm
