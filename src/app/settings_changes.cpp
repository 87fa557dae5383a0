// The settings record changed on behalf of the window and the dialogs. Each operation says what
// it keeps; those that are meant to last write the file at once.
#include "app/chat_pipeline.h"
#include "app/setting_values.h"

namespace qm {

void ChatPipeline::set_lock(bool locked) {
  s_["locked"] = locked;
  save_settings();
}

void ChatPipeline::set_mode(std::string mode) {
  s_["mode"] = std::move(mode);
  save_settings();
}

void ChatPipeline::store_geometry(std::string geometry) {
  s_["geometry"] = std::move(geometry);
  save_settings();
}

void ChatPipeline::mark_onboarded() {
  s_["onboarded"] = true;
  save_settings();
}

void ChatPipeline::keep_banner_record(const Settings& checked, bool shown) {
  for (const char* key : {"seen_notices", "donate_said"}) {
    const auto it = checked.find(key);
    if (it != checked.end()) s_[key] = *it;
  }
  if (shown) save_settings();
}

void ChatPipeline::preview_look(const Json& look, const Json& sel) {
  if (!saved_look_) {
    const Json none;
    saved_look_.emplace(s_.contains("look") ? s_["look"] : none, s_.contains("sel") ? s_["sel"] : none);
  }
  s_["look"] = look;
  s_["sel"] = sel;
}

bool ChatPipeline::restore_saved_look() {
  if (!saved_look_) return false;
  s_["look"] = std::move(saved_look_->first);
  s_["sel"] = std::move(saved_look_->second);
  saved_look_.reset();
  return true;
}

void ChatPipeline::apply_settings_update(const Json& update) {
  if (update.is_object()) {
    for (const auto& [key, value] : update.items()) s_[key] = value;
    if (demo_ && update.contains("translator")) demo_translator_ = use_demo_translator(s_);
    // The look saved with the update is the one to keep: the preview has ended.
    if (update.contains("look") || update.contains("sel")) saved_look_.reset();
  }
  save_settings();
  set_T(make_tr(setting_str(s_, "ui_lang")));
  _publish_my();
  if (setting_count(s_, "pub_cap") == 0) cap_paused_ = false;
}

void ChatPipeline::forget_suggestions() {
  for (const MsgPtr& m : msgs_) {
    m->suggestions.reset();
    m->sugg_state = SuggState::none;
  }
}

}  // namespace qm
