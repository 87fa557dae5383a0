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

void Dialogs::make_transient(const std::string& window) { appearance_.make_transient(window); }

void Dialogs::preview_look(const Json& look, const Json& sel) {
  pipeline_.preview_look(look, sel);
  appearance_.show_look();
}

void Dialogs::restore_look() {
  if (pipeline_.restore_saved_look()) appearance_.show_look();
}

void Dialogs::switch_frame(bool framed) {
  // An overlay the addon hid stays hidden through the switch.
  const bool hidden = appearance_.overlay_withdrawn();
  qm::switch_frame(tk_, ".", framed, hidden);
  if (framed) window_.dark_title_bar(".");
}

void Dialogs::apply_settings(const Json& update) {
  ChatPipeline& p = pipeline_;
  const SettingsChange change = settings_change(update, p.settings(), p.my());
  p.apply_settings_update(update);
  appearance_._resolve_font();
  p.renew_translator();
  if (change.frame_changed) switch_frame(setting_bool(p.settings(), "frame"));
  after_(300, [this] { appearance_._set_noactivate(setting_bool(pipeline_.settings(), "no_focus")); },
         "_set_noactivate");
  if (change.restart_capture) p.restart_capture();
  if (change.my_changed) p.forget_suggestions();
  if (change.ui_changed) {
    // Closes every open dialog, the saving settings window among them.
    build_all_();
  } else {
    appearance_._update_mode_btn();
    window_._apply_lock();
    appearance_._apply_fonts();
  }
  reply_._maybe_suggest();
  reply_.render_suggestions();
  window_._update_pause_bar();
  renders_.request_render();
}

}  // namespace qm
