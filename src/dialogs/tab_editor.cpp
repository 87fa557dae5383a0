// Stand-in until the tab editor is built: its entry point opens an empty editor window that names
// the tab, so that the tab bar's double click and "+" button lead somewhere.
#include "dialogs/dialogs.h"

namespace qm {

void Dialogs::open_tab_editor(std::optional<long long> index) {
  Tk& tk = tk_;
  const std::string w = ".tabeditor";
  if (tk.call_int({"winfo", "exists", w}) != 0) tk.call({"destroy", w});
  tk.call({"toplevel", w, "-bg", PANEL});
  const Json& tabs = setting_list(pipeline_.s, "tabs");
  const bool known = index && *index >= 0 && *index < static_cast<long long>(tabs.size());
  tk.call({"wm", "title", w,
           known ? pipeline_.tab_title(tabs[static_cast<std::size_t>(*index)]) : pipeline_.t("tip_newtab")});
  tk.call({"wm", "attributes", w, "-topmost", 1});
}

}  // namespace qm
