// The tab bar: one canvas per tab of the settings, then the "+" button; the tab menu; selecting,
// saving and deleting tabs.
#include <charconv>

#include "app/app.h"
#include "ui/view/menu_items.h"
#include "ui/view/tab_model.h"
#include "ui/view/view_state.h"
#include "ui/window/colors.h"
#include "ui/window/widgets.h"

namespace qm {

namespace {

long long to_ll(const std::string& s) {
  long long v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

std::string font_family(const Settings& s) { return setting_str(s, "font_family", FONT); }

}  // namespace

std::string App::_feed_bg() const {
  // Translucent regions and their colour key come with the back windows; until then the feed is
  // drawn in its look colour.
  const Json* look = s.contains("look") ? &s["look"] : nullptr;
  if (look && look->is_object() && look->contains("feed")) {
    const Json& feed = (*look)["feed"];
    if (feed.is_object() && feed.contains("color") && feed["color"].is_string() &&
        parse_color(feed["color"].get<std::string>()))
      return feed["color"].get<std::string>();
  }
  return BG;
}

namespace {

// Draws one tab into canvas c, replacing what it showed.
void draw_tab(Tk& tk, const std::string& c, const TabView& tab, const std::string& family, const std::string& bg) {
  const std::string font = tcl_list({family, "9", tab.bold ? "bold" : "normal"});
  const TabShape shape = tab_shape(static_cast<int>(tk.call_int({"font", "measure", font, "-displayof", c, tab.text})));
  tk.call({c, "delete", "all"});
  tk.call({c, "configure", "-width", shape.width, "-height", shape.height, "-bg", bg});
  Words poly{c, "create", "polygon"};
  for (int p : shape.polygon) poly.emplace_back(p);
  for (const std::string& w : {std::string("-fill"), tab.fill, std::string("-outline"), tab.outline,
                               std::string("-width"), std::string("1")})
    poly.emplace_back(w);
  tk.call(poly);
  if (tab.top_line)
    tk.call({c, "create", "line", shape.top_line[0], shape.top_line[1], shape.top_line[2], shape.top_line[3], "-fill",
             *tab.top_line});
  tk.call({c, "create", "text", shape.text_x, shape.text_y, "-text", tab.text, "-fill", tab.title_color, "-font",
           font});
}

}  // namespace

std::string App::_tab_widget(const std::string& parent, const TabView& tab) {
  Tk& tk = *root;
  const std::string c = new_child(tk, parent, "tab");
  tk.call({"canvas", c, "-highlightthickness", 0, "-bd", 0, "-cursor", "hand2"});
  draw_tab(tk, c, tab, font_family(s), _feed_bg());
  return c;
}

void App::rebuild_tabs() {
  if (!root || tabbar.empty() || root->call_int({"winfo", "exists", tabbar}) == 0) return;
  Tk& tk = *root;
  ViewState& v = view_state(*this);
  TabBarModel model = tab_bar_model(*T(), s, unread, _feed_bg(), font_family(s));
  // The poll asks for a rebuild after every change of the chat; most leave the bar as it is.
  if (v.tab_bar == tabbar && v.tabs && *v.tabs == model) return;
  // The same tabs with other counts or another active one are redrawn on their own canvases: a
  // press that is already on its way to a canvas (the second of a double click) still finds it.
  if (v.tab_bar == tabbar && v.tabs && v.tabs->tabs.size() == model.tabs.size() &&
      v.tab_canvases.size() == model.tabs.size()) {
    for (std::size_t i = 0; i < model.tabs.size(); ++i)
      draw_tab(tk, v.tab_canvases[i], model.tabs[i], model.font_family, model.background);
    v.tabs = std::move(model);
    return;
  }
  for (const std::string& child : tk.call_list({"winfo", "children", tabbar})) tk.call({"destroy", child});
  v.tab_canvases.clear();

  for (std::size_t i = 0; i < model.tabs.size(); ++i) {
    const long long index = static_cast<long long>(i);
    const std::string c = _tab_widget(tabbar, model.tabs[i]);
    v.tab_canvases.push_back(c);
    tk.call({"pack", c, "-side", "left", "-padx", tcl_list({i == 0 ? "6" : "1", "0"}), "-pady", tcl_list({"4", "0"})});
    // Tk's own double click needs both presses on one window, which a rebuild of the bar between
    // them can take away; the press times tell a double click instead.
    tk.bind(c, "<Button-1>", [this, index](const Args& a) {
      ViewState& st = view_state(*this);
      const long long t = a.empty() ? 0 : to_ll(a[0]);
      const long long since = t - st.last_press_time;
      if (st.last_press_index == index && since >= 0 && since <= kTabDoubleClickMs) {
        st.last_press_index = -1;
        open_tab_editor(index);
        return;
      }
      st.last_press_index = index;
      st.last_press_time = t;
      select_tab(index);
    }, {"%t"});
    tk.bind(c, "<Button-3>", [this, index](const Args& xy) { _tab_menu(xy, index); }, {"%X", "%Y"});
    _tip(c, t("tip_tab"));
  }
  const std::string plus = flat_button(tk, tabbar, "+", [this] { open_tab_editor(std::nullopt); }, _feed_bg(),
                                       GOLD_DIM, ACCENT,
                                       {"-padx", "8", "-font", tcl_list({font_family(s), "11", "bold"})});
  tk.call({"pack", plus, "-side", "left", "-pady", tcl_list({"4", "0"})});
  _tip(plus, t("tip_newtab"));
  v.tab_bar = tabbar;
  v.tabs = std::move(model);
}

void App::_tab_menu(const Args& xy, long long index) {
  Tk& tk = *root;
  if (!_tab_menu_path.empty() && tk.call_int({"winfo", "exists", _tab_menu_path}) != 0)
    tk.call({"destroy", _tab_menu_path});
  _tab_menu_path = new_child(tk, ".", "tabmenu");
  const std::string& menu = _tab_menu_path;
  tk.call({"menu", menu, "-tearoff", 0, "-bg", PANEL, "-fg", TEXT, "-activebackground", LINE, "-activeforeground", TEXT,
           "-bd", 0});
  for (const MenuItem& item : tab_menu_items(setting_list(s, "tabs").size())) {
    Callback cmd;
    if (item.action == MenuAction::tab_edit)
      cmd = [this, index] { open_tab_editor(index); };
    else
      cmd = [this, index] { delete_tab(index); };
    tk.call({menu, "add", "command", "-label", menu_label(*T(), item), "-command", tk.command(cmd, menu, "tab menu")});
  }
  _popup(menu, xy);
}

void App::select_tab(long long index) {
  s["active_tab"] = index;
  unread[index] = 0;
  save_settings();
  follow = true;
  _translate_later();
  rebuild_tabs();
  render();
}

void App::save_tab(std::optional<long long> index, const Json& tab) {
  if (!s.contains("tabs") || !s["tabs"].is_array()) s["tabs"] = Json::array();
  Json& tabs = s["tabs"];
  if (!index || *index < 0 || *index >= static_cast<long long>(tabs.size())) {
    tabs.push_back(tab);
    index = static_cast<long long>(tabs.size()) - 1;
  } else {
    tabs[static_cast<std::size_t>(*index)] = tab;
  }
  select_tab(*index);
}

void App::delete_tab(long long index) {
  if (!s.contains("tabs") || !s["tabs"].is_array()) return;
  Json& tabs = s["tabs"];
  if (tabs.size() <= 1 || index < 0 || index >= static_cast<long long>(tabs.size())) return;
  tabs.erase(tabs.begin() + index);
  unread.clear();
  select_tab(active_after_delete(setting_int(s, "active_tab"), tabs.size()));
}

}  // namespace qm
