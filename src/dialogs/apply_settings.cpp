// Stand-in until the settings window is built: a settings change reaches the running program.
#include "app/setting_values.h"
#include "dialogs/dialogs.h"

namespace qm {

void Dialogs::open_settings() {}

void Dialogs::apply_settings(const Json& update) {
  Settings& s = pipeline_.s;
  const long long old_monitor = setting_int(s, "monitor");
  if (update.is_object())
    for (const auto& [key, value] : update.items()) s[key] = value;
  pipeline_.save_settings();
  pipeline_.set_T(make_tr(setting_str(s, "ui_lang")));
  pipeline_._publish_my();
  pipeline_.set_translator(pipeline_._make_translator());
  pipeline_.set_translator_status({"tr_check", Json::object()});
  pipeline_.check_translator_soon();
  if (!pipeline_.demo() && setting_int(s, "monitor") != old_monitor) {
    pipeline_.stop_capture();
    pipeline_._start_capture();
  }
  if (setting_count(s, "pub_cap") == 0) pipeline_.cap_paused = false;
  window_._update_pause_bar();
  view_.render();
}

}  // namespace qm
