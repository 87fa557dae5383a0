#include "app/labels.h"

#include "settings/tables.h"

namespace qm {
namespace {

// The addon's colour for key: six hex digits without "#"; a hand-edited value that is none reads
// as not stored.
const std::string* stored_colour(const Json& colours, const std::string& key) {
  const auto it = colours.find(key);
  if (it == colours.end() || !it->is_string()) return nullptr;
  const std::string& colour = it->get_ref<const std::string&>();
  return is_hex_color("#" + colour) ? &colour : nullptr;
}

const std::string* text_member(const Json& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  const auto it = obj.find(key);
  if (it == obj.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return nullptr;
  return &it->get_ref<const std::string&>();
}

}  // namespace

std::string type_color(const Settings& s, int code, std::optional<long long> chan_index) {
  const Json& colours = setting_map(s, "game_colors");
  if (code == CHANNEL && chan_index && *chan_index != 0)
    if (const std::string* c = stored_colour(colours, "c" + std::to_string(*chan_index))) return "#" + *c;
  if (const std::string* c = stored_colour(colours, std::to_string(code))) return "#" + *c;
  if (const ChatTypeRow* row = chat_type(code)) return "#" + std::string(row->color);
  return TEXT;
}

std::string tab_title(const Tr& T, const Json& tab) {
  if (const std::string* name = text_member(tab, "name")) return *name;
  if (const std::string* preset = text_member(tab, "preset")) {
    // A preset that is no UI text key (a hand-edited file) would fail every redraw of the tab
    // bar; the tab is titled as one without a preset.
    if (find_text(*preset)) return T(*preset);
  }
  return "?";
}

std::string chan_label(const Tr& T, const Msg& m) {
  if (m.code == CHANNEL && !m.chan_name.empty()) {
    if (m.chan_index && *m.chan_index != 0) return std::to_string(*m.chan_index) + ". " + m.chan_name;
    return m.chan_name;
  }
  return T.short_label(m.code);
}

}  // namespace qm
