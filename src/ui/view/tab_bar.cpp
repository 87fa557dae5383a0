// The tab bar: one canvas per tab of the settings, then the "+" button; the tab menu.
#include "ui/view/chat_view.h"

#include "base/pytext.h"
#include "ui/view/menu_items.h"
#include "ui/view/tab_model.h"
#include "ui/view/view_state.h"
#include "ui/window/colors.h"
#include "ui/window/interface_font.h"
#include "ui/window/widgets.h"

namespace qm {

namespace {

long long to_ll(const std::string& s) { return py_int(s).value_or(0); }

}  // namespace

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

std::string ChatView::_tab_widget(const std::string& parent, const TabView& tab) {
  Tk& tk = tk_;
  const std::string c = new_child(tk, parent, "tab");
  tk.call({"canvas", c, "-highlightthickness", 0, "-bd", 0, "-cursor", "hand2"});
  draw_tab(tk, c, tab, interface_font(), _feed_bg());
  return c;
}

void ChatView::rebuild_tabs() {
  const std::string& tabbar = w_.tabbar;
  if (!exists(tabbar)) return;
  Tk& tk = tk_;
  ViewState& v = *view_;
  TabBarModel model =
      tab_bar_model(*pipeline_.T(), pipeline_.settings(), pipeline_.unread(), _feed_bg(), interface_font());
  // The poll asks for a rebuild after every change of the chat; most leave the bar as it is.
  if (v.tab_bar == tabbar && v.tabs && *v.tabs == model) return;
  // The same tabs with other counts or another active one are redrawn on their own canvases: a
  // press that is already on its way to a canvas (the second of a double click) still finds it.
  // Another look or font takes a whole new bar: the "+" button follows it too.
  if (v.tab_bar == tabbar && v.tabs && v.tabs->tabs.size() == model.tabs.size() &&
      v.tab_canvases.size() == model.tabs.size() && v.tabs->background == model.background &&
      v.tabs->font_family == model.font_family) {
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
      ViewState& st = *view_;
      const long long t = a.empty() ? 0 : to_ll(a[0]);
      const long long since = t - st.last_press_time;
      if (st.last_press_index == index && since >= 0 && since <= kTabDoubleClickMs) {
        st.last_press_index = -1;
        if (open_tab_editor_) open_tab_editor_(index);
        return;
      }
      st.last_press_index = index;
      st.last_press_time = t;
      pipeline_.select_tab(index);
    }, {"%t"});
    tk.bind(c, "<Button-3>", [this, index](const Args& xy) { _tab_menu(xy, index); }, {"%X", "%Y"});
    window_._tip(c, pipeline_.t("tip_tab"));
  }
  const std::string plus = flat_button(tk, tabbar, "+", [this] {
    if (open_tab_editor_) open_tab_editor_(std::nullopt);
  }, _feed_bg(),
                                       GOLD_DIM, ACCENT,
                                       {"-padx", "8", "-font", tcl_list({interface_font(), "11", "bold"})});
  tk.call({"pack", plus, "-side", "left", "-pady", tcl_list({"4", "0"})});
  window_._tip(plus, pipeline_.t("tip_newtab"));
  v.tab_bar = tabbar;
  v.tabs = std::move(model);
}

void ChatView::_tab_menu(const Args& xy, long long index) {
  Tk& tk = tk_;
  if (exists(tab_menu_path_)) tk.call({"destroy", tab_menu_path_});
  tab_menu_path_ = new_child(tk, ".", "tabmenu");
  const std::string& menu = tab_menu_path_;
  tk.call({"menu", menu, "-tearoff", 0, "-bg", PANEL, "-fg", TEXT, "-activebackground", LINE, "-activeforeground", TEXT,
           "-bd", 0});
  for (const MenuItem& item : tab_menu_items(setting_list(pipeline_.settings(), "tabs").size())) {
    Callback cmd;
    if (item.action == MenuAction::tab_edit)
      cmd = [this, index] {
        if (open_tab_editor_) open_tab_editor_(index);
      };
    else
      cmd = [this, index] { pipeline_.delete_tab(index); };
    tk.call({menu, "add", "command", "-label", menu_label(*pipeline_.T(), item), "-command", tk.command(cmd, menu, "tab menu")});
  }
  _popup(menu, xy);
}

void ChatView::tab_selected() {
  follow_ = true;
  rebuild_tabs();
  renders_.request_render();
}

}  // namespace qm
