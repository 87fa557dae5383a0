// Stand-ins until the main window is built: the window's place, the reply area with the pause
// notice's row, and the window chrome calls.
#include <algorithm>

#include "app/app.h"

namespace qm {

void App::_place_window() {
  if (const std::optional<std::string> g = setting_opt_str(s, "geometry"); g && !g->empty()) {
    root->call({"wm", "geometry", ".", *g});
    return;
  }
  const long long screen_h = root->call_int({"winfo", "screenheight", "."});
  const long long y = std::max<long long>(0, screen_h - 400 - 110);
  root->call({"wm", "geometry", ".", "480x400+40+" + std::to_string(y)});
}

void App::build_all() {
  _backs.clear();
  for (const std::string& child : root->call_list({"winfo", "children", "."})) root->call({"destroy", child});
  _build_ui();
  _apply_fonts();
}

void App::_build_ui() {
  rep = ".rep";
  root->call({"frame", rep, "-bg", PANEL});
  root->call({"pack", rep, "-side", "bottom", "-fill", "x"});
  pause_row = rep + ".pause";
  root->call({"frame", pause_row, "-bg", PANEL});
  follow = true;
  reply_mode = "chan";
  _last_clip.clear();
}

void App::set_window_icon(const std::string&) {}

void App::dark_title_bar(const std::string&) {}

bool App::wheel_hover_enabled() { return true; }

void App::_check_update() {}

}  // namespace qm
