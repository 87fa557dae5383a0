// The tabs of the settings: selecting, saving and deleting one, with the unread counts and the
// keys that follow each tab.
#include "app/tabs.h"

#include <algorithm>

#include "app/chat_pipeline.h"

namespace qm {

long long active_after_delete(long long active, std::size_t tabs_left) {
  return std::max(0LL, std::min(active, static_cast<long long>(tabs_left) - 1));
}

void ChatPipeline::select_tab(long long index) {
  s_["active_tab"] = index;
  unread_[index] = 0;
  save_settings();
  _translate_later();
  if (hooks_.tab_selected) hooks_.tab_selected();
}

void ChatPipeline::save_tab(std::optional<long long> index, const Json& tab) {
  if (!s_.contains("tabs") || !s_["tabs"].is_array()) s_["tabs"] = Json::array();
  Json& tabs = s_["tabs"];
  if (!index || *index < 0 || *index >= static_cast<long long>(tabs.size())) {
    tabs.push_back(tab);
    tab_keys_.appended(tabs.size());
    index = static_cast<long long>(tabs.size()) - 1;
  } else {
    tabs[static_cast<std::size_t>(*index)] = tab;
  }
  select_tab(*index);
}

void ChatPipeline::delete_tab(long long index) {
  if (!s_.contains("tabs") || !s_["tabs"].is_array()) return;
  Json& tabs = s_["tabs"];
  if (tabs.size() <= 1 || index < 0 || index >= static_cast<long long>(tabs.size())) return;
  tabs.erase(tabs.begin() + index);
  tab_keys_.erased(static_cast<std::size_t>(index), tabs.size());
  unread_.clear();
  select_tab(active_after_delete(setting_int(s_, "active_tab"), tabs.size()));
}

std::optional<TabKey> ChatPipeline::tab_key(std::size_t index) {
  return tab_keys_.key_at(index, setting_list(s_, "tabs").size());
}

std::optional<std::size_t> ChatPipeline::tab_index(TabKey key) {
  return tab_keys_.index_of(key, setting_list(s_, "tabs").size());
}

}  // namespace qm
