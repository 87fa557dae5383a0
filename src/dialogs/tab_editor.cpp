// The tab editor's entry point and the tab list as the dialogs see it.
#include "dialogs/dialogs.h"
#include "dialogs/tab_dialog.h"
#include "ui/window/interface_font.h"

namespace qm {

std::string Dialogs::font_family() const { return interface_font(); }

void Dialogs::open_tab_editor(std::optional<long long> index) {
  std::optional<std::size_t> at;
  if (index && *index >= 0) at = static_cast<std::size_t>(*index);
  TabDialog::open(*this, at);
}

std::optional<TabKey> Dialogs::tab_key(std::size_t index) { return pipeline_.tab_key(index); }

std::optional<std::size_t> Dialogs::tab_index(TabKey key) { return pipeline_.tab_index(key); }

void Dialogs::save_tab(std::optional<std::size_t> index, Json tab) {
  std::optional<long long> at;
  if (index) at = static_cast<long long>(*index);
  pipeline_.save_tab(at, tab);
}

}  // namespace qm
