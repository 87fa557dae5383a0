// The items of the chat view's message menu and of the tab menu, as data: the popup code only
// words the labels and maps each action to its command.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/records.h"
#include "settings/i18n.h"

namespace qm {

enum class MenuAction {
  reply_chan,        // reply target, answered in the message's own chat
  reply_whisper,     // reply target, answered by whisper
  separator,
  translate,         // translate the message now
  copy_text,         // the message's text to the clipboard (read when chosen)
  copy_translation,  // its translation to the clipboard (read when chosen)
  tab_edit,          // the tab editor on the tab
  tab_delete,        // remove the tab
};

struct MenuItem {
  MenuAction action;
  std::string key;  // UI text key of the label; empty for the separator
  TrValues values;  // its placeholder values
  bool operator==(const MenuItem& o) const;
};

// The message menu for m at this moment. can_switch: the reply composer can answer m both in its
// chat and by whisper; chat_label: the message's chat label.
std::vector<MenuItem> message_menu_items(const Msg& m, bool translator_enabled,
                                         bool can_switch, std::string_view chat_label);

// The tab menu: edit, and delete while more than one tab exists.
std::vector<MenuItem> tab_menu_items(std::size_t tab_count);

// The label of an item in the interface language ("" for the separator).
std::string menu_label(const Tr& tr, const MenuItem& item);

}  // namespace qm
