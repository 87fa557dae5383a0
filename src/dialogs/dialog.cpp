#include "dialogs/dialog.h"

#include <algorithm>

#include "settings/tables.h"
#include "ui/window/widgets.h"

namespace qm {

// ---- DialogSet ----

struct DialogSet::State {
  // Window path -> its dialog; the only strong hold on a dialog.
  std::map<std::string, std::shared_ptr<Dialog>> open;
};

DialogSet::DialogSet() : st_(std::make_shared<State>()) {}
DialogSet::~DialogSet() = default;

void DialogSet::add(const std::shared_ptr<Dialog>& dialog) {
  const std::string top = dialog->window();
  st_->open[top] = dialog;
  // A binding of a top-level window also sees the Destroy of every widget inside it.
  dialog->tk.bind(top, "<Destroy>", [st = std::weak_ptr<State>(st_), top](const Args& a) {
    if (a.empty() || a[0] != top) return;
    const std::shared_ptr<State> s = st.lock();
    if (!s) return;
    const auto it = s->open.find(top);
    if (it == s->open.end()) return;
    const std::shared_ptr<Dialog> gone = std::move(it->second);
    s->open.erase(it);
    gone->closed_by_window();
  }, {"%W"}, true);
}

void DialogSet::close_all() {
  for (const std::shared_ptr<Dialog>& d : opened()) d->close();
  st_->open.clear();
}

std::size_t DialogSet::size() const { return st_->open.size(); }

std::vector<std::shared_ptr<Dialog>> DialogSet::opened() const {
  std::vector<std::shared_ptr<Dialog>> out;
  for (const auto& [path, d] : st_->open) out.push_back(d);
  return out;
}

// ---- Dialog ----

Dialog::Dialog(DialogHost& h, const std::string& title)
    : host(h), tk(h.tk()), T(h.T()), family(h.font_family()) {
  top_ = new_child(tk, host.main_window(), "dlg");
  d = top_;
  tk.call({"toplevel", top_, "-bg", PANEL});
  tk.call({"wm", "title", top_, title});
  tk.call({"wm", "attributes", top_, "-topmost", 1});
  tk.call({"wm", "resizable", top_, 0, 0});
  host.make_transient(top_);
  f = tcl_list({family, "10"});
  fb = tcl_list({family, "10", "bold"});
}

Dialog::~Dialog() = default;

void Dialog::start() {
  host.dialogs().add(shared_from_this());
  tk.after(10, guard<Dialog>([](Dialog& self) { self.host.dark_title_bar(self.top_); }), "dialog title bar");
}

void Dialog::closed_by_window() {
  closed_ = true;
  for (const std::string& v : vars_) {
    try {
      tk.call({"unset", "-nocomplain", v});
    } catch (...) {
      // The interpreter is on its way out.
    }
  }
  vars_.clear();
}

void Dialog::close() {
  if (!closed_ && tk.call_int({"winfo", "exists", top_}) != 0) tk.call({"destroy", top_});
}

std::string Dialog::bool_var(bool value) { return text_var(value ? "1" : "0"); }

std::string Dialog::text_var(const std::string& value) {
  const std::string v = "::qm_dlgvar" + std::to_string(tk.call_int({"incr", "::qm_dlgvar_seq"}));
  tk.call({"set", v, value});
  vars_.push_back(v);
  return v;
}

std::string Dialog::text_value(const std::string& var) const {
  try {
    return tk.call({"set", var});
  } catch (const TclError&) {
    return {};
  }
}

bool Dialog::bool_value(const std::string& var) const {
  try {
    return tk.call({"set", var}) == "1";
  } catch (const TclError&) {
    return false;
  }
}

void Dialog::set_bool(const std::string& var, bool value) { tk.call({"set", var, value ? 1 : 0}); }

void Dialog::section(const std::string& text, const std::string& parent) {
  const std::string w = new_child(tk, parent.empty() ? d : parent, "sec");
  tk.call({"label", w, "-text", text, "-bg", PANEL, "-fg", ACCENT, "-font", fb, "-anchor", "w"});
  tk.call({"pack", w, "-fill", "x", "-padx", 16, "-pady", tcl_list({"12", "2"})});
}

void Dialog::note(const std::string& text, const std::string& parent) {
  const std::string w = new_child(tk, parent.empty() ? d : parent, "note");
  tk.call({"label", w, "-text", text, "-bg", PANEL, "-fg", MUTED, "-font", tcl_list({family, "9"}), "-anchor", "w",
           "-justify", "left", "-wraplength", 440});
  tk.call({"pack", w, "-fill", "x", "-padx", 24});
}

std::string Dialog::check(const std::string& text, const std::string& var, const std::string& parent) {
  const std::string w = new_child(tk, parent.empty() ? d : parent, "chk");
  tk.call({"checkbutton", w, "-text", text, "-variable", var, "-bg", PANEL, "-fg", TEXT, "-selectcolor", BG,
           "-activebackground", PANEL, "-activeforeground", TEXT, "-font", f, "-anchor", "w", "-bd", 0,
           "-highlightthickness", 0});
  if (parent.empty()) tk.call({"pack", w, "-fill", "x", "-padx", 24});
  return w;
}

std::string Dialog::radio(const std::string& text, const std::string& var, const std::string& value,
                          const std::string& parent) {
  const std::string w = new_child(tk, parent.empty() ? d : parent, "rad");
  tk.call({"radiobutton", w, "-text", text, "-variable", var, "-value", value, "-bg", PANEL, "-fg", TEXT,
           "-selectcolor", BG, "-activebackground", PANEL, "-activeforeground", TEXT, "-font", f, "-anchor", "w",
           "-bd", 0, "-highlightthickness", 0});
  if (parent.empty()) tk.call({"pack", w, "-fill", "x", "-padx", 24});
  return w;
}

void Dialog::buttons(std::function<void()> on_save, const std::string& left_text, std::function<void()> on_cancel,
                     bool support) {
  const std::string row = new_child(tk, d, "btns");
  tk.call({"frame", row, "-bg", PANEL});
  tk.call({"pack", row, "-fill", "x", "-padx", 16, "-pady", 16});
  const std::string save = wow_button(tk, row, (*T)("save"), std::move(on_save), fb);
  tk.call({"pack", save, "-side", "right"});
  std::function<void()> cancel = on_cancel ? std::move(on_cancel) : guard<Dialog>([](Dialog& self) {
    if (self.tk.call_int({"winfo", "exists", self.d}) != 0) self.tk.call({"destroy", self.d});
  });
  const std::string cancel_btn = wow_button(tk, row, (*T)("cancel"), std::move(cancel), fb);
  tk.call({"pack", cancel_btn, "-side", "right", "-padx", 8});
  if (!left_text.empty()) {
    const std::string l = new_child(tk, row, "left");
    tk.call({"label", l, "-text", left_text, "-bg", PANEL, "-fg", MUTED, "-font", tcl_list({family, "8"})});
    tk.call({"pack", l, "-side", "left"});
  }
  if (!support) return;
  auto link = [&](const std::string& text, std::function<std::string(Dialog&)> url) {
    const std::string l = new_child(tk, row, "link");
    tk.call({"label", l, "-text", text, "-bg", PANEL, "-fg", GOLD_DIM, "-font", tcl_list({family, "9"}), "-cursor",
             "hand2"});
    tk.call({"pack", l, "-side", "left", "-padx", tcl_list({"12", "0"})});
    tk.bind(l, "<Button-1>", guard<Dialog>([url](Dialog& self) { self.host.open_link(url(self)); }));
    tk.bind(l, "<Enter>", [t = &tk, l] { t->call({l, "configure", "-fg", ACCENT}); });
    tk.bind(l, "<Leave>", [t = &tk, l] { t->call({l, "configure", "-fg", GOLD_DIM}); });
  };
  link((*T)("support_link"), [](Dialog&) { return std::string(SUPPORT_URL); });
  link((*T)("donate_link"), [](Dialog& self) { return self.host.donate_url(); });
}

void Dialog::place() {
  tk.call({"update", "idletasks"});
  const std::string main = host.main_window();
  auto size = [&](const char* actual, const char* requested) {
    // A window that was never mapped reports 1 until its first layout; then its request is its size.
    const long long v = tk.call_int({"winfo", actual, top_});
    return static_cast<int>(v > 1 ? v : tk.call_int({"winfo", requested, top_}));
  };
  const ScreenPos p = dialog_position(static_cast<int>(tk.call_int({"winfo", "x", main})),
                                      static_cast<int>(tk.call_int({"winfo", "y", main})), size("width", "reqwidth"),
                                      size("height", "reqheight"),
                                      static_cast<int>(tk.call_int({"winfo", "screenwidth", top_})),
                                      static_cast<int>(tk.call_int({"winfo", "screenheight", top_})));
  tk.call({"wm", "geometry", top_, "+" + std::to_string(p.x) + "+" + std::to_string(p.y)});
}

std::vector<std::string> Dialog::grid_frame(std::size_t count) {
  const std::string frame = new_child(tk, d, "grid");
  tk.call({"frame", frame, "-bg", PANEL});
  tk.call({"pack", frame, "-fill", "x", "-padx", 24});
  std::vector<std::string> cells;
  for (const GridCell& c : grid_cells(count)) {
    const std::string cell = new_child(tk, frame, "cell");
    tk.call({"frame", cell, "-bg", PANEL});
    tk.call({"grid", cell, "-row", c.row, "-column", c.column, "-sticky", "w", "-padx", tcl_list({"0", "18"}), "-pady",
             1});
    cells.push_back(cell);
  }
  return cells;
}

std::string Dialog::boxed_row(const std::string& cell, const std::string& color, const std::string& text,
                              const std::string& var) {
  const std::string sw = color_swatch(tk, cell, color);
  tk.call({"pack", sw, "-side", "left", "-padx", tcl_list({"0", "6"})});
  const std::string box = check(text, var, cell);
  tk.call({"pack", box, "-side", "left"});
  return box;
}

std::vector<VarRow<std::vector<int>>> Dialog::grid_items(std::span<const ChatItem> items,
                                                         const std::optional<std::vector<int>>& selected,
                                                         bool default_on) {
  const std::vector<std::string> cells = grid_frame(items.size());
  std::vector<VarRow<std::vector<int>>> out;
  for (std::size_t n = 0; n < items.size(); ++n) {
    const ChatItem& item = items[n];
    bool on = default_on;
    if (selected) {
      on = false;
      for (int code : item.codes())
        if (std::find(selected->begin(), selected->end(), code) != selected->end()) on = true;
    }
    const std::string var = bool_var(on);
    boxed_row(cells[n], host.type_color(item.head), T->type_name(item.head), var);
    out.emplace_back(var, std::vector<int>(item.codes().begin(), item.codes().end()));
  }
  return out;
}

std::vector<std::string> Dialog::channel_grid(const std::vector<ChannelRow>& rows, const std::vector<bool>& checked) {
  std::vector<std::string> vars;
  if (rows.empty()) {
    note(channels_none_note(*T));
    return vars;
  }
  const std::vector<std::string> cells = grid_frame(rows.size());
  for (std::size_t n = 0; n < rows.size(); ++n) {
    vars.push_back(bool_var(n < checked.size() && checked[n]));
    boxed_row(cells[n], host.type_color(9, rows[n].number), rows[n].label, vars.back());
  }
  return vars;
}

long long Dialog::_cap_value(const std::string& var) const {
  try {
    return cap_value(tk.call({"set", var}));
  } catch (const TclError&) {
    return 0;
  }
}

}  // namespace qm
