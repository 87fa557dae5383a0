// Stand-in until the settings window is built: a settings change reaches the running program.
#include <thread>

#include "app/app.h"
#include "app/setting_values.h"

namespace qm {

void App::apply_settings(const Json& update) {
  const long long old_monitor = setting_int(s, "monitor");
  if (update.is_object())
    for (const auto& [key, value] : update.items()) s[key] = value;
  save_settings();
  set_T(make_tr(setting_str(s, "ui_lang")));
  _publish_my();
  set_translator(_make_translator());
  set_translator_status({"tr_check", Json::object()});
  std::thread([shared = shared] { check_translator(*shared); }).detach();
  if (!demo && setting_int(s, "monitor") != old_monitor) {
    if (capture) capture->stop();
    _start_capture();
  }
  if (setting_count(s, "pub_cap") == 0) cap_paused = false;
  _update_pause_bar();
  render();
}

}  // namespace qm
