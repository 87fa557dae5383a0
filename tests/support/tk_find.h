// Finding and working the widgets of a window in tests, as the user would: by what they show.
#pragma once
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tk/tk.h"

namespace qm::test {

// The first widget under w (depth first) whose option has value; empty when none has.
inline std::string find_widget(Tk& tk, const std::string& w, const char* option, const std::string& value) {
  for (const std::string& child : tk.call_list({"winfo", "children", w})) {
    try {
      if (tk.call({child, "cget", option}) == value) return child;
    } catch (const TclError&) {
    }
    if (std::string found = find_widget(tk, child, option, value); !found.empty()) return found;
  }
  return "";
}

// The widgets the packer shows in parent from the top down, as the user sees them (the packing
// order may differ: what is packed from the bottom comes first).
inline std::vector<std::string> packed_top_down(Tk& tk, const std::string& parent) {
  tk.update();
  std::vector<std::pair<long long, std::string>> at;
  for (const std::string& w : tk.call_list({"pack", "slaves", parent})) at.emplace_back(tk.call_int({"winfo", "y", w}), w);
  std::stable_sort(at.begin(), at.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (auto& [y, w] : at) out.push_back(std::move(w));
  return out;
}

// A left press as the user gives it (the program's buttons act on the press).
inline void press(Tk& tk, const std::string& w) {
  if (w.empty()) throw std::invalid_argument("no widget to press");
  tk.update();
  tk.call({"event", "generate", w, "<Button-1>"});
  tk.update();
}

// Replaces an entry's text as typing would.
inline void type_into(Tk& tk, const std::string& entry, const std::string& text) {
  tk.call({entry, "delete", 0, "end"});
  tk.call({entry, "insert", 0, text});
}

// Answers Tk's colour chooser once it is up: OK with colour, or Cancel without one. Call it before
// the action that opens the chooser; the answer comes from a timer inside the chooser's own loop.
inline void answer_color_chooser(Tk& tk, std::optional<std::string> colour) {
  // Each timer holds the answer; the answer holds itself only weakly, so it goes with the last one.
  auto answer = std::make_shared<std::function<void()>>();
  *answer = [&tk, colour, self = std::weak_ptr<std::function<void()>>(answer)] {
    const std::string w = ".__tk__color";
    if (tk.call_int({"winfo", "exists", w}) == 0 || tk.call_int({"winfo", "viewable", w}) == 0) {
      tk.after(10, [again = self.lock()] { (*again)(); });
      return;
    }
    if (colour) {
      tk.call({"set", "::tk::dialog::color::__tk__color(finalColor)", *colour});
      tk.call({w + ".bot.ok", "invoke"});
    } else {
      tk.call({w + ".bot.cancel", "invoke"});
    }
  };
  tk.after(20, [answer] { (*answer)(); });
}

}  // namespace qm::test
