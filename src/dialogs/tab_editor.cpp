// Stand-in until the tab editor is built: its entry point opens an empty editor window that names
// the tab, so that the tab bar's double click and "+" button lead somewhere.
#include "app/app.h"

namespace qm {

void App::open_tab_editor(std::optional<long long> index) {
  Tk& tk = *root;
  const std::string w = ".tabeditor";
  if (tk.call_int({"winfo", "exists", w}) != 0) tk.call({"destroy", w});
  tk.call({"toplevel", w, "-bg", PANEL});
  const Json& tabs = setting_list(s, "tabs");
  const bool known = index && *index >= 0 && *index < static_cast<long long>(tabs.size());
  tk.call({"wm", "title", w, known ? tab_title(tabs[static_cast<std::size_t>(*index)]) : t("tip_newtab")});
  tk.call({"wm", "attributes", w, "-topmost", 1});
}

}  // namespace qm
