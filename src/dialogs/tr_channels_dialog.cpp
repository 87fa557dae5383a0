#include "dialogs/tr_channels_dialog.h"

#include <set>

namespace qm {

std::weak_ptr<TrChannelsDialog> TrChannelsDialog::open(DialogHost& host, std::weak_ptr<TrOffList> tr_off) {
  return open_dialog<TrChannelsDialog>(host, std::move(tr_off));
}

TrChannelsDialog::TrChannelsDialog(DialogHost& host, std::weak_ptr<TrOffList> tr_off)
    : Dialog(host, (*host.T())("tr_channels_title")), tr_off_(std::move(tr_off)) {}

void TrChannelsDialog::build() {
  // The list as it is now serves only for the boxes' first states.
  std::set<std::string> off;
  if (const std::shared_ptr<TrOffList> list = tr_off_.lock()) off.insert(list->begin(), list->end());

  note((*T)("tr_channels_note"));
  section((*T)("sec_chat"));
  const std::vector<ChatItem> items = tr_chat_items();
  // The head codes suffice: grid_items checks a box when any code it covers is selected.
  std::vector<int> translated;
  for (const ChatItem& item : items)
    if (!off.count(tr_item_key(item))) translated.push_back(item.head);
  const auto vars = grid_items(items, translated, true);
  for (std::size_t i = 0; i < items.size(); ++i) type_vars_.emplace_back(vars[i].first, tr_item_key(items[i]));

  section((*T)("sec_channels"));
  const std::vector<ChannelRow> rows = channel_rows(setting_map(host.settings(), "known_channels"));
  std::vector<bool> checked;
  for (const ChannelRow& r : rows) checked.push_back(!off.count(tr_channel_key(r.name)));
  const std::vector<std::string> chan = channel_grid(rows, checked);
  for (std::size_t i = 0; i < chan.size(); ++i) chan_vars_.emplace_back(chan[i], tr_channel_key(rows[i].name));

  buttons(guard<TrChannelsDialog>([](TrChannelsDialog& self) { self.save(); }));
  place();
}

void TrChannelsDialog::save() {
  if (closed()) return;
  std::vector<TrChoice> rows;
  for (const auto* group : {&type_vars_, &chan_vars_})
    for (const auto& [var, key] : *group) rows.push_back({key, bool_value(var)});
  // The owner's list as it is now: another copy of this dialog may have saved meanwhile.
  if (const std::shared_ptr<TrOffList> list = tr_off_.lock()) *list = merge_tr_off(*list, rows);
  close();
}

}  // namespace qm
