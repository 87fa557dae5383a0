#include "dialogs/tab_record.h"

#include <algorithm>
#include <set>

#include "base/pytext.h"
#include "base/utf8.h"
#include "settings/settings_file.h"

namespace qm {

Json new_tab_record(const Tr& T) {
  Json tab = Json::object();
  tab["name"] = T("tab_new");
  tab["color"] = nullptr;
  tab["types"] = Json::array({3, 4, 12, 13, 18, 19});
  tab["hidden_channels"] = Json::array();
  return tab;
}

Json tab_record(const Json& tab, const std::string& shown_title, const TabForm& form, const Tr& T) {
  std::set<int> types;
  for (const auto& [checked, codes] : form.chats)
    if (checked) types.insert(codes.begin(), codes.end());

  Json hidden = Json::array();
  const std::vector<int> old_types = tab_types(tab);
  const bool had_channels = std::find(old_types.begin(), old_types.end(), 9) != old_types.end();
  if (form.channels.empty()) {
    // No channel was known when the editor opened: the tab's channel choice stays as it was.
    if (had_channels) types.insert(9);
    if (const Json* old = json_member(tab, "hidden_channels"); old && old->is_array()) hidden = *old;
  } else {
    bool any = false;
    for (const auto& [checked, name] : form.channels) {
      if (checked)
        any = true;
      else
        hidden.push_back(name);
    }
    if (any) types.insert(9);
  }

  const std::string typed = py_strip(form.name);
  Json rec = Json::object();
  rec["name"] = utf8_cut(typed, TAB_NAME_MAX);
  rec["color"] = form.color ? Json(*form.color) : Json(nullptr);
  rec["types"] = Json::array();
  for (int code : types) rec["types"].push_back(code);
  rec["hidden_channels"] = std::move(hidden);

  // Compared before the cut: a default title longer than the cut is still the unchanged title.
  const std::optional<std::string> preset = json_text_member(tab, "preset");
  if (preset && !preset->empty() && typed == shown_title) {
    rec["name"] = "";
    rec["preset"] = *preset;
  }
  if (rec["name"].get_ref<const std::string&>().empty() && !rec.contains("preset")) rec["name"] = T("tab_title");
  return rec;
}

}  // namespace qm
