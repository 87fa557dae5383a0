// The dialog of chats translated automatically: one box per chat kind and per numbered channel; a
// checked box means automatic translation. It edits only the working list of its caller (the
// settings window's copy of tr_off), never the settings themselves.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "dialogs/dialog.h"

namespace qm {

// The tr_off keys (chats left untranslated) as a settings window holds them: its own copy, so that
// Cancel in the settings window also undoes this dialog.
using TrOffList = std::vector<std::string>;

class TrChannelsDialog : public Dialog {
 public:
  // Opens the dialog on the working list; its owner keeps it alive. A Save after the owner let go
  // of the list (its window closed) changes nothing.
  static std::weak_ptr<TrChannelsDialog> open(DialogHost& host, std::weak_ptr<TrOffList> tr_off);

  // Writes the new working list and closes the dialog.
  void save();

  // (variable, "t:" key) per chat row and (variable, "c:" key) per channel row, in row order.
  const std::vector<VarRow<std::string>>& type_vars() const { return type_vars_; }
  const std::vector<VarRow<std::string>>& chan_vars() const { return chan_vars_; }

 private:
  friend class Dialog;
  TrChannelsDialog(DialogHost& host, std::weak_ptr<TrOffList> tr_off);
  void build() override;

  std::weak_ptr<TrOffList> tr_off_;
  std::vector<VarRow<std::string>> type_vars_, chan_vars_;
};

}  // namespace qm
