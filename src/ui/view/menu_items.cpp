#include "ui/view/menu_items.h"

#include "base/pytext.h"
#include "settings/tables.h"

namespace qm {

bool MenuItem::operator==(const MenuItem& o) const {
  if (action != o.action || key != o.key || values.size() != o.values.size()) return false;
  for (const auto& [name, value] : values) {
    auto it = o.values.find(name);
    if (it == o.values.end() || it->second.text() != value.text()) return false;
  }
  return true;
}

std::vector<MenuItem> message_menu_items(const Msg& m, bool translator_enabled,
                                         bool can_switch, std::string_view chat_label) {
  std::vector<MenuItem> items;
  const bool answerable = !m.own && !NO_REPLY.contains(m.code) && !m.sender.empty();
  if (answerable) {
    if (can_switch)
      items.push_back({MenuAction::reply_chan, "m_reply_chan", {{"chan", chat_label}}});
    items.push_back({MenuAction::reply_whisper, "m_reply_whisper", {{"name", m.sender}}});
    items.push_back({MenuAction::separator, "", {}});
  }
  if (translator_enabled && m.state != MsgState::pending && m.state != MsgState::done &&
      !NO_TRANSLATE.contains(m.code))
    items.push_back({MenuAction::translate, "m_translate", {}});
  items.push_back({MenuAction::copy_text, "m_copy_text", {}});
  if (m.state == MsgState::done && m.translation && !m.translation->empty() &&
      py_strip(*m.translation) != py_strip(m.text))
    items.push_back({MenuAction::copy_translation, "m_copy_tr", {}});
  return items;
}

std::vector<MenuItem> tab_menu_items(std::size_t tab_count) {
  std::vector<MenuItem> items{{MenuAction::tab_edit, "tab_edit", {}}};
  if (tab_count > 1) items.push_back({MenuAction::tab_delete, "tab_delete", {}});
  return items;
}

std::string menu_label(const Tr& tr, const MenuItem& item) {
  if (item.action == MenuAction::separator) return "";
  return tr(item.key, item.values);
}

}  // namespace qm
