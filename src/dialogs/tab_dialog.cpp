#include "dialogs/tab_dialog.h"

#include <algorithm>
#include <set>

#include "dialogs/tab_record.h"
#include "settings/tables.h"
#include "ui/window/widgets.h"

namespace qm {

std::weak_ptr<TabDialog> TabDialog::open(DialogHost& host, std::optional<std::size_t> index) {
  return open_dialog<TabDialog>(host, index);
}

TabDialog::TabDialog(DialogHost& host, std::optional<std::size_t> index)
    : Dialog(host, (*host.T())("tab_title")) {
  const Json& tabs = setting_list(host.settings(), "tabs");
  if (index && *index < tabs.size()) key_ = host.tab_key(*index);
  tab_ = key_ ? tabs[*index] : new_tab_record(*T);
  shown_title_ = host.tab_title(tab_);
}

void TabDialog::build() {
  section((*T)("tab_name"));
  const std::string row = new_child(tk, d, "namerow");
  tk.call({"frame", row, "-bg", PANEL});
  tk.call({"pack", row, "-fill", "x", "-padx", 24});

  name_ = new_child(tk, row, "name");
  tk.call({"entry", name_, "-bg", BG, "-fg", TEXT, "-insertbackground", TEXT, "-bd", 0, "-font", f, "-width", 24,
           "-highlightthickness", 1, "-highlightbackground", LINE, "-highlightcolor", ACCENT});
  tk.call({name_, "insert", 0, shown_title_});
  tk.call({"pack", name_, "-side", "left", "-ipady", 4});

  const std::string label = new_child(tk, row, "collbl");
  tk.call({"label", label, "-text", (*T)("tab_color") + ":", "-bg", PANEL, "-fg", MUTED, "-font", f});
  tk.call({"pack", label, "-side", "left", "-padx", tcl_list({"16", "6"})});

  sw_holder_ = new_child(tk, row, "swatch");
  tk.call({"frame", sw_holder_, "-bg", PANEL});
  tk.call({"pack", sw_holder_, "-side", "left"});

  choose_btn_ = flat_button(tk, row, (*T)("tab_color_pick"), guard<TabDialog>([](TabDialog& self) {
                              self.pick_color();
                            }),
                            PANEL, TEXT, ACCENT, {"-padx", "6", "-font", f});
  tk.call({"pack", choose_btn_, "-side", "left"});
  reset_btn_ = flat_button(tk, row, (*T)("tab_color_default"),
                           guard<TabDialog>([](TabDialog& self) { self.set_color(std::nullopt); }), PANEL, MUTED,
                           TEXT, {"-padx", "6", "-font", tcl_list({family, "9"})});

  // A colour that Tk does not know (a hand-edited file) counts as none, so the tab can be mended here.
  std::optional<std::string> col = json_text_member(tab_, "color");
  if (col && !col->empty()) {
    try {
      tk.call({"winfo", "rgb", window(), *col});
    } catch (const TclError&) {
      col.reset();
    }
  }
  set_color(col);

  const std::vector<int> types = tab_types(tab_);
  const bool shows_channels = std::find(types.begin(), types.end(), 9) != types.end();
  section((*T)("sec_chat"));
  chat_vars_ = grid_items(CHAT_ITEMS, types, true);

  section((*T)("sec_channels"));
  const std::vector<ChannelRow> rows = channel_rows(setting_map(host.settings(), "known_channels"));
  std::set<std::string> hidden;
  if (const Json* h = json_member(tab_, "hidden_channels"); h && h->is_array())
    for (const Json& name : *h)
      if (name.is_string()) hidden.insert(name.get<std::string>());
  std::vector<bool> checked;
  for (const ChannelRow& r : rows) checked.push_back(shows_channels && !hidden.count(r.name));
  const std::vector<std::string> vars = channel_grid(rows, checked);
  for (std::size_t i = 0; i < vars.size(); ++i) chan_vars_.emplace_back(vars[i], rows[i].name);

  if (!OTHER_ITEMS.empty()) {
    section((*T)("sec_other"));
    other_vars_ = grid_items(OTHER_ITEMS, types, false);
  }

  buttons(guard<TabDialog>([](TabDialog& self) { self.save(); }));
  place();
  // Typing replaces the shown title.
  tk.call({"focus", name_});
  tk.call({name_, "selection", "range", 0, "end"});
  tk.call({name_, "icursor", "end"});
}

void TabDialog::set_color(std::optional<std::string> col) {
  if (col && col->empty()) col.reset();
  color_ = col;
  for (const std::string& child : tk.call_list({"winfo", "children", sw_holder_})) tk.call({"destroy", child});
  if (color_) {
    const std::string sw = color_swatch(tk, sw_holder_, *color_);
    tk.call({"pack", sw, "-side", "left", "-padx", tcl_list({"0", "4"})});
    if (tk.call({"winfo", "manager", reset_btn_}) != "pack") tk.call({"pack", reset_btn_, "-side", "left"});
    return;
  }
  const std::string square = new_child(tk, sw_holder_, "empty");
  tk.call({"frame", square, "-bg", MUTED, "-width", 14, "-height", 14});
  tk.call({"pack", "propagate", square, 0});
  tk.call({"frame", square + ".c", "-bg", PANEL, "-width", 12, "-height", 12});
  tk.call({"pack", square + ".c", "-padx", 1, "-pady", 1});
  tk.call({"pack", square, "-side", "left", "-padx", tcl_list({"0", "4"})});
  tk.call({"pack", "forget", reset_btn_});
}

void TabDialog::pick_color() {
  if (closed()) return;
  // The chooser runs its own event loop: the editor may be closed by the time it returns.
  const std::string picked = tk.call({"tk_chooseColor", "-initialcolor", color_.value_or(ACCENT), "-parent", window(),
                                      "-title", (*T)("tab_color")});
  if (picked.empty() || closed()) return;
  set_color(picked);
}

void TabDialog::save() {
  if (closed()) return;
  TabForm form;
  form.name = tk.call({name_, "get"});
  form.color = color_;
  for (const auto* group : {&chat_vars_, &other_vars_})
    for (const auto& [var, codes] : *group) form.chats.emplace_back(bool_value(var), codes);
  for (const auto& [var, name] : chan_vars_) form.channels.emplace_back(bool_value(var), name);
  Json record = tab_record(tab_, shown_title_, form, *T);

  std::optional<std::size_t> where;
  if (key_) where = host.tab_index(*key_);  // nullopt: the tab was deleted meanwhile, so it comes back as a new one
  host.save_tab(where, std::move(record));
  close();
}

}  // namespace qm
