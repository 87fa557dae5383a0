// The tab editor: a tab's name, colour, chat kinds and hidden channels. Save stores the new record
// at once through the host (which makes the tab active, saves the file and redraws).
//
// The editor is bound to its tab, not to a position: when tabs are added or deleted while it is
// open, Save writes the tab it was opened for wherever that tab now stands, or adds the record as a
// new tab when that tab is gone. It never writes over another tab.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/dialog.h"

namespace qm {

class TabDialog : public Dialog {
 public:
  // Opens the editor on the tab at index of the setting "tabs"; nullopt (or an index that names no
  // tab) opens it on a new tab.
  static std::weak_ptr<TabDialog> open(DialogHost& host, std::optional<std::size_t> index);

  // Sets the chosen colour ("#rrggbb", or none) and shows its square and, with a colour, Reset.
  void set_color(std::optional<std::string> col);
  // Asks for a colour with Tk's colour chooser; Cancel there changes nothing.
  void pick_color();
  // Builds the new record, hands it to the host and closes the editor.
  void save();

  // The tab being edited (nullopt for a new one) and its record as the editor opened it.
  const std::optional<TabKey>& key() const { return key_; }
  const Json& tab() const { return tab_; }
  const std::string& name_entry() const { return name_; }
  const std::string& swatch_holder() const { return sw_holder_; }
  const std::string& reset_button() const { return reset_btn_; }
  const std::string& choose_button() const { return choose_btn_; }
  const std::optional<std::string>& color() const { return color_; }
  const std::vector<VarRow<std::vector<int>>>& chat_vars() const { return chat_vars_; }
  const std::vector<VarRow<std::string>>& chan_vars() const { return chan_vars_; }
  const std::vector<VarRow<std::vector<int>>>& other_vars() const { return other_vars_; }

 private:
  friend class Dialog;
  TabDialog(DialogHost& host, std::optional<std::size_t> index);
  void build() override;

  std::optional<TabKey> key_;
  Json tab_;
  std::string shown_title_;  // the title the tab bar showed when the editor opened
  std::string name_, sw_holder_, choose_btn_, reset_btn_;
  std::optional<std::string> color_;
  std::vector<VarRow<std::vector<int>>> chat_vars_, other_vars_;
  std::vector<VarRow<std::string>> chan_vars_;
};

}  // namespace qm
