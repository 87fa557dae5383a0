// Stand-ins until the reply composer is built: the reply target and the game's input line are
// kept; nothing is drawn yet.
#include "app/app.h"

namespace qm {

void App::set_target(MsgPtr m, bool manual, std::optional<std::string> mode) {
  if (m && (m->own || NO_REPLY.contains(m->code))) m = nullptr;
  if (m && m != target) sugg_collapsed = false;
  if (mode || m != target) reply_mode = mode.value_or("chan");
  target = m;
  _target_manual = manual && m;
  _update_target_label();
  _maybe_suggest();
  render_suggestions();
  render();
}

void App::_game_line(const std::string& key) {
  if (key == "off")
    game_line.reset();
  else
    game_line = key;
}

void App::_update_target_label() {}

void App::_refocus_check() {}

}  // namespace qm
