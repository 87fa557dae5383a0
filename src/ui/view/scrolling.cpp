// The chat view scrolls from its own wheel binding, from a window-wide one (so the wheel also works
// over the rest of the main window; X11 sends it as buttons 4 and 5) and from its arrow buttons.
#include "ui/view/chat_view.h"

#include "base/pytext.h"
#include "settings/tables.h"
#include "ui/window/shapes.h"
#include "ui/window/wheel.h"

namespace qm {

// The follow flag is recomputed a moment after a scroll has settled. A timer armed before a
// rebuild finds other widgets and does nothing.
void ChatView::follow_later(int ms) {
  const int build = build_;
  after_(ms, [this, build] {
    if (build_ == build) _upd_follow();
  }, "_upd_follow");
}

void ChatView::_upd_follow() {
  if (!exists(w_.text)) return;
  // Tk measures the lines' heights a few at a time in the background; until it is done the
  // fractions are estimates, and text of mixed fonts could read as not at the end.
  tk_.call({w_.text, "sync"});
  const std::vector<std::string> view = tk_.call_list({w_.text, "yview"});
  if (view.size() != 2) return;
  if (const std::optional<double> bottom = py_float(view[1])) follow_ = *bottom > 0.995;
  // Tk always answers two fractions; anything else leaves the flag as it was.
}

std::string ChatView::_wheel(long long delta) {
  tk_.call({w_.text, "yview", "scroll", wheel_scroll_lines(delta), "units"});
  follow_later(kWheelFollowDelayMs);
  return kBreak;
}

std::string ChatView::_wheel_anywhere(const Args& e) {
  if (e.size() < 5) return "";
  if (e[0] == w_.text) return "";
  std::string top;
  try {
    const std::string under = tk_.call({"winfo", "containing", e[1], e[2]});
    if (!under.empty()) top = tk_.call({"winfo", "toplevel", under});
  } catch (const TclError&) {
    top.clear();
  }
  const std::optional<long long> delta = wheel_anywhere_delta(false, top, ".", e[3], e[4]);
  return delta ? _wheel(*delta) : "";
}

bool ChatView::wheel_hover_enabled() {
  try {
    return pipeline_.platform().mouse_wheel_routing().value_or(true);
  } catch (...) {
    return true;
  }
}

std::string ChatView::_round_arrow(const std::string& parent, const std::string& kind) {
  Tk& tk = tk_;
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
      tk_.call({w_.text, "yview", "scroll", -kArrowLines, "units"});
    else if (kind == "down")
      tk_.call({w_.text, "yview", "scroll", kArrowLines, "units"});
    else
      tk_.call({w_.text, "see", "end"});
    follow_later(kArrowFollowDelayMs);
  });
  tk.bind(c, "<Enter>", [&tk, c, circle] { tk.call({c, "itemconfigure", circle, "-fill", TAB_ACTIVE}); }, {}, true);
  tk.bind(c, "<Leave>", [&tk, c, circle] { tk.call({c, "itemconfigure", circle, "-fill", TAB_BG}); }, {}, true);
  return c;
}

}  // namespace qm
