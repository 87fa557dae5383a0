// Opening the settings window, and bringing the running program in line with what it saved, so
// that no change needs a restart (capture exclusion is the one that waits for the next start).
#include "dialogs/dialogs.h"
#include "dialogs/settings_dialog.h"
#include "dialogs/settings_form.h"
#include "settings/secret.h"
#include "ui/appearance/frame_switch.h"

namespace qm {

void Dialogs::open_settings() { SettingsDialog::open(*this); }

std::string Dialogs::protect(std::string_view text) { return qm::protect(pipeline_.platform(), text); }

std::string Dialogs::unprotect(std::string_view stored) { return qm::unprotect(pipeline_.platform(), stored); }

void Dialogs::make_transient(const std::string& window) {
  if (wiring_.appearance)
    wiring_.appearance->make_transient(window);
  else
    DialogHost::make_transient(window);
}

void Dialogs::preview_look(const Json& look, const Json& sel) {
  pipeline_.preview_look(look, sel);
  if (wiring_.show_look) wiring_.show_look();
}

void Dialogs::restore_look() {
  if (pipeline_.restore_saved_look() && wiring_.show_look) wiring_.show_look();
}

void Dialogs::switch_frame(bool framed) {
  // An overlay the addon hid stays hidden through the switch.
  const bool hidden = wiring_.appearance && wiring_.appearance->overlay_withdrawn();
  qm::switch_frame(tk_, ".", framed, hidden);
  if (framed) window_.dark_title_bar(".");
}

void Dialogs::apply_settings(const Json& update) {
  ChatPipeline& p = pipeline_;
  const SettingsChange change = settings_change(update, p.settings(), p.my());
  p.apply_settings_update(update);
  Appearance* looks = wiring_.appearance;
  if (looks) looks->_resolve_font();
  p.renew_translator();
  if (change.frame_changed) switch_frame(setting_bool(p.settings(), "frame"));
  if (wiring_.after)
    wiring_.after(300, [this] {
      if (wiring_.appearance) wiring_.appearance->_set_noactivate(setting_bool(pipeline_.settings(), "no_focus"));
    }, "_set_noactivate");
  if (change.restart_capture) p.restart_capture();
  if (change.my_changed) p.forget_suggestions();
  if (change.ui_changed) {
    // Closes every open dialog, the saving settings window among them.
    if (wiring_.build_all) wiring_.build_all();
  } else if (looks) {
    looks->_update_mode_btn();
    looks->_apply_lock();
    looks->_apply_fonts();
  }
  if (ReplyComposer* reply = wiring_.reply) {
    reply->_maybe_suggest();
    reply->render_suggestions();
  }
  window_._update_pause_bar();
  view_.render();
}

}  // namespace qm
