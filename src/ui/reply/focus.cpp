// The overlay normally never takes the keyboard from the game; typing a reply is the exception,
// and with no_focus on the keyboard returns to the game as soon as our window loses it or the
// reply has been copied, so the player is not left typing into the wrong window.
#include "settings/tables.h"
#include "ui/reply/reply_composer.h"

namespace qm {

void ReplyComposer::_focus_entry() {
  // Clearing a style that is off already changes nothing, so no need to ask whether it is on.
  if (hooks_.set_noactivate) hooks_.set_noactivate(false);
  // The window manager never focuses the borderless (override-redirect) window, and Tk's
  // `focus -force` does nothing for one: the focus is set on the window itself.
  pipeline_.platform().take_input_focus(window_id(tk_, "."));
  if (exists(w_.entry)) tk_.call({"focus", w_.entry});
}

void ReplyComposer::_refocus_check() {
  bool lost = true;
  try {
    lost = tk_.call({"focus"}).empty();
  } catch (...) {
    // A focus that cannot be asked for counts as lost.
  }
  if (lost && hooks_.set_noactivate) hooks_.set_noactivate(setting_bool(pipeline_.settings(), "no_focus"));
}

}  // namespace qm
