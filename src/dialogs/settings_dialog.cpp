/*
 * Builds the settings window from a snapshot of the settings, opened_, and on Save reads the
 * widgets back into a second form; settings_update turns the two into one update for the host to
 * apply. The row helpers create their frames in d, which build points at the left column, then at
 * the right one. Look changes reach the host at once as a preview, which _cancel takes back unless
 * a save went through. Size changes lead to fit_area, and the area_scrolls_ it sets decides
 * whether wheel, focus and sliders treat the columns as scrolling.
 */
#include "dialogs/settings_dialog.h"

#include <cmath>
#include <string>

#include "base/exception_trace.h"
#include "base/pytext.h"
#include "settings/languages.h"
#include "settings/tables.h"
#include "ui/window/placement.h"
#include "ui/window/wheel.h"

namespace qm {

namespace {

// The selection sits in look_ under this extra key, beside those of LOOK_KEYS, so that the same
// rows, sliders and handlers serve it. _preview and read_form take it out again, because the host
// and the form hold it apart.
constexpr char SEL_KEY[] = "sel";
// Pixels of one scroll step of the area (a wheel notch is three).
constexpr int kAreaUnit = 20;
// Masks the display alone: asking the entry for its text still gives what was typed.
constexpr char BULLET[] = "•";

// The message of the failure being handled, for the window; the trace goes to the log.
std::string failure_text(std::exception_ptr error) {
  // Rethrowing is how the type behind an exception_ptr is found. The pointer must not be null.
  // What does not derive from std::exception carries no text to show, hence the fixed words.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

std::weak_ptr<SettingsDialog> SettingsDialog::open(DialogHost& host) { return open_dialog<SettingsDialog>(host); }

// The title is looked up through the parameter host: the argument is evaluated before the base
// class is constructed, so no inherited member can be read yet.
SettingsDialog::SettingsDialog(DialogHost& host) : Dialog(host, (*host.T())("settings_title")) {}

void SettingsDialog::build() {
  const std::vector<std::string> codes = reply_lang_order(T->ui());
  // Must come before the build methods, which take their starting values from opened_. It then
  // stays as it is while the window is open, so that save can hand settings_update both the state
  // at opening and the state at the end.
  opened_ = settings_form(host.settings(), *T, host.stored_translator(),
                          my_lang_options(*T, lang_labels(tk, codes, T->ui(), f)));

  const std::string top = d;
  w_.body = new_child(tk, top, "body");
  tk.call({"frame", w_.body, "-bg", PANEL});
  tk.call({"pack", w_.body, "-fill", "both", "-expand", 1});
  w_.area = new_child(tk, w_.body, "area");
  // With a scroll increment set, the canvas keeps its top at multiples of kAreaUnit, so a position
  // given by yview moveto is rounded to one.
  tk.call({"canvas", w_.area, "-bg", PANEL, "-highlightthickness", 0, "-bd", 0, "-yscrollincrement", kAreaUnit});
  tk.call({"pack", w_.area, "-side", "left", "-fill", "both", "-expand", 1});
  // Made here but not packed: fit_area shows the bar when the columns do not fit and takes it away
  // when they do.
  w_.area_bar = new_child(tk, w_.body, "bar");
  tk.call({"scrollbar", w_.area_bar, "-orient", "vertical", "-command", tcl_list({w_.area, "yview"}), "-width", 10,
           "-bg", LINE, "-activebackground", GOLD_EDGE, "-troughcolor", BG, "-bd", 0, "-elementborderwidth", 0,
           "-relief", "flat", "-activerelief", "flat", "-highlightthickness", 0});
  tk.call({w_.area, "configure", "-yscrollcommand", tcl_list({w_.area_bar, "set"})});
  w_.columns = new_child(tk, w_.area, "cols");
  tk.call({"frame", w_.columns, "-bg", PANEL});
  // A canvas scrolls its items, not widgets packed into it, so the columns go in as a window item.
  // Anchored at 0,0 by the top left corner, canvas coordinates equal offsets inside the columns,
  // which _area_focus relies on.
  tk.call({w_.area, "create", "window", 0, 0, "-anchor", "nw", "-window", w_.columns});
  w_.left = new_child(tk, w_.columns, "left");
  tk.call({"frame", w_.left, "-bg", PANEL});
  tk.call({"pack", w_.left, "-side", "left", "-fill", "y", "-anchor", "n"});
  const std::string sep = new_child(tk, w_.columns, "sep");
  tk.call({"frame", sep, "-bg", LINE, "-width", 1});
  tk.call({"pack", sep, "-side", "left", "-fill", "y", "-pady", 12});
  w_.right = new_child(tk, w_.columns, "right");
  tk.call({"frame", w_.right, "-bg", PANEL});
  tk.call({"pack", w_.right, "-side", "left", "-fill", "y", "-anchor", "n"});

  // The build methods add their rows to d, so the order of these calls is the order on the screen.
  // d goes back to the top-level window afterwards, for what belongs under the columns.
  d = w_.left;
  build_language();
  build_view();
  build_look();
  d = w_.right;
  build_translation();
  build_rules();
  d = top;

  // Packed under the columns only while there is something to say.
  w_.message = new_child(tk, top, "msg");
  tk.call({"label", w_.message, "-text", "", "-bg", PANEL, "-fg", BAD, "-font", tcl_list({family, "9"}), "-anchor",
           "w", "-justify", "left", "-wraplength", 700});
  buttons(guard<SettingsDialog>([](SettingsDialog& self) { self.save(); }), std::string("Quillmot Ruvi ") + VERSION,
          guard<SettingsDialog>([](SettingsDialog& self) { self._cancel(); }), true);
  // The window manager's close button takes the same way as Cancel, so that a previewed look is
  // taken back there too.
  tk.call({"wm", "protocol", top, "WM_DELETE_WINDOW",
           tk.command(guard<SettingsDialog>([](SettingsDialog& self) { self._cancel(); }), top, "settings close")});

  // The advanced block and the message change the columns' or the footer's height while open.
  // Scrolling moves the columns too; only a new size asks for a new fit.
  tk.bind(w_.columns, "<Configure>", guard_event<SettingsDialog>([](SettingsDialog& self, const Args& e) {
    if (e.size() >= 2 && (py_int(e[0]) != self.fitted_.first || py_int(e[1]) != self.fitted_.second))
      self.fit_later();
  }), {"%w", "%h"});
  // A binding of the top-level window sees the events of every widget in it.
  // While the area scrolls, the wheel scrolls it wherever the pointer is: the sliders leave it alone
  // then (slider_takes_wheel), or scrolling would stop at the first slider under the pointer.
  for (const char* seq : {"<MouseWheel>", "<Button-4>", "<Button-5>"})
    tk.bind(top, seq, guard_event<SettingsDialog>([](SettingsDialog& self, const Args& e) {
      return e.size() < 3 ? std::string() : self._area_wheel(e);
    }), {"%W", "%b", "%D"});
  tk.bind(top, "<FocusIn>", guard_event<SettingsDialog>([](SettingsDialog& self, const Args& e) {
    if (!e.empty()) self._area_focus(e[0]);
  }), {"%W"});
  // The area gets its size before the window is placed, as the window's own size follows from it.
  fit_area();
  place();
}

// ---- the scrolling area ----

void SettingsDialog::fit_later() {
  // Several changes in a row, such as a message and an unfolded block, end in one fit once Tk is
  // idle.
  if (fit_pending_) return;
  fit_pending_ = true;
  tk.after_idle(guard<SettingsDialog>([](SettingsDialog& self) {
    // Cleared before the fit, so that a change arriving while it runs can ask for another one.
    self.fit_pending_ = false;
    self.fit_area();
  }), "settings fit");
}

void SettingsDialog::fit_area() {
  // Tk works out requested sizes when idle; without this the numbers below could be those from
  // before the last change. Idle work can also run handlers that close the window, hence the test
  // after it.
  tk.call({"update", "idletasks"});
  if (closed()) return;
  const std::string top = window();
  const int content = static_cast<int>(tk.call_int({"winfo", "reqheight", w_.columns}));
  const int width = static_cast<int>(tk.call_int({"winfo", "reqwidth", w_.columns}));
  // What the window requests beyond the body: 760 less 700 gives a footer of 60. The area's
  // present height is in both numbers and cancels out, so the result does not depend on the
  // previous fit.
  const int footer = static_cast<int>(tk.call_int({"winfo", "reqheight", top}) -
                                      tk.call_int({"winfo", "reqheight", w_.body}));
  const int screen = static_cast<int>(tk.call_int({"winfo", "screenheight", top}));
  // With content 900 and footer 60, a screen of 1080 has room for 960 and shows everything; a
  // screen of 900 has room for 780, and the area scrolls at that height.
  const AreaFit fit = scroll_area_fit(content, footer, screen);
  tk.call({w_.area, "configure", "-width", width, "-height", fit.height, "-scrollregion",
           tcl_list({"0", "0", std::to_string(width), std::to_string(content)})});
  // winfo manager is empty for a widget that is not packed, so the bar is packed or forgotten on a
  // change alone. Packed before the area, it claims its width first and is not squeezed out when
  // space is short.
  if (fit.scrolls && tk.call({"winfo", "manager", w_.area_bar}).empty())
    tk.call({"pack", w_.area_bar, "-side", "right", "-fill", "y", "-before", w_.area});
  else if (!fit.scrolls && !tk.call({"winfo", "manager", w_.area_bar}).empty())
    tk.call({"pack", "forget", w_.area_bar});
  // Once everything fits, an offset left from earlier scrolling would hide the top rows with no
  // bar to bring them back.
  if (!fit.scrolls) tk.call({w_.area, "yview", "moveto", 0});
  area_scrolls_ = fit.scrolls;
  fitted_ = {width, content};

  // A window already on the screen moves only when it grew past the room under it, and only up.
  if (tk.call_int({"winfo", "ismapped", top}) == 0) return;
  const std::optional<TkGeometry> g = parse_tk_geometry(tk.call({"wm", "geometry", top}));
  // A position counted from the right or bottom edge does not fit dialog_top, which reckons from
  // the top of the screen.
  if (!g || !g->has_position || g->x_from_right || g->y_from_bottom) return;
  // On a screen of 1080, a window 800 high at y 300 moves to 220; at y 100 it stays where it is.
  const int y = dialog_top(g->y, footer + fit.height, screen);
  if (y != g->y) tk.call({"wm", "geometry", top, "+" + std::to_string(g->x) + "+" + std::to_string(y)});
}

bool SettingsDialog::in_area(const std::string& w) const {
  // Tk names a descendant by its parent's path, a dot and more. The dot is tested so that a
  // sibling whose name merely begins with the same letters does not count; the columns frame
  // itself does not count either, and _area_wheel names it separately.
  return w.size() > w_.columns.size() && w.compare(0, w_.columns.size(), w_.columns) == 0 &&
         w[w_.columns.size()] == '.';
}

std::string SettingsDialog::_area_wheel(const Args& e) {
  // The binding on the window also sees events from the footer and the scroll bar; these get an
  // empty result and keep their own handling.
  if (!area_scrolls_ || (e[0] != w_.area && e[0] != w_.columns && !in_area(e[0]))) return "";
  tk.call({w_.area, "yview", "scroll", wheel_scroll_lines(wheel_event_delta(e[1], e[2])), "units"});
  return kBreak;
}

void SettingsDialog::_area_focus(const std::string& w) {
  if (!area_scrolls_ || !in_area(w)) return;
  const std::optional<double> view_top = py_float(tk.call({w_.area, "canvasy", 0}));
  if (!view_top) return;
  // Both are screen coordinates and shift together when the area scrolls, so their difference is
  // the widget's offset inside the columns.
  const int row_top = static_cast<int>(tk.call_int({"winfo", "rooty", w}) - tk.call_int({"winfo", "rooty", w_.columns}));
  // A row at 700, 24 high, in a view of 300 scrolled to 400 over 900 ends below the view. With the
  // pad of 20 the new top is 724 + 20 - 300 = 444, passed on as 444/900. The canvas settles on
  // 440, and the pad absorbs the difference.
  const std::optional<double> to = scroll_to_show(
      row_top, static_cast<int>(tk.call_int({"winfo", "height", w})), static_cast<int>(std::lround(*view_top)),
      static_cast<int>(tk.call_int({"winfo", "height", w_.area})),
      static_cast<int>(tk.call_int({"winfo", "reqheight", w_.columns})), kAreaUnit);
  if (to) tk.call({w_.area, "yview", "moveto", *to});
}

std::function<bool()> SettingsDialog::slider_takes_wheel() {
  // Asked anew at each call, because area_scrolls_ changes while the window is open. The dialog
  // owns sliders that hold this function, so a shared pointer here would keep the dialog alive for
  // good; with the dialog gone the answer is true.
  return [w = weak_from_this()] {
    const std::shared_ptr<Dialog> self = w.lock();
    return !self || !static_cast<SettingsDialog&>(*self).area_scrolls_;
  };
}

// ---- row helpers ----

std::string SettingsDialog::row(const std::string& pady) {
  const std::string r = new_child(tk, d, "row");
  tk.call({"frame", r, "-bg", PANEL});
  Words pack{"pack", r, "-fill", "x", "-padx", 24};
  // Tk reads -pady as one distance or as a list of two, above and below. An empty string is
  // neither, so the option is left out.
  if (!pady.empty()) {
    pack.emplace_back("-pady");
    pack.emplace_back(pady);
  }
  tk.call(pack);
  return r;
}

std::string SettingsDialog::row_label(const std::string& parent, const std::string& text, std::optional<int> width) {
  const std::string l = new_child(tk, parent, "lbl");
  Words words{"label", l, "-text", text, "-bg", PANEL, "-fg", TEXT, "-font", f};
  // Tk counts the width of a text label in characters, not pixels. Rows given the same width line
  // up what follows their labels; without one the label is as wide as its text.
  if (width) {
    for (Arg a : {Arg("-width"), Arg(*width), Arg("-anchor"), Arg("w")}) words.push_back(a);
  }
  tk.call(words);
  tk.call({"pack", l, "-side", "left"});
  return l;
}

int SettingsDialog::label_width(const std::vector<std::string>& texts, LabelColumn column) {
  // Measures in f, the font row_label draws with. Another font here would give a width that does
  // not match the labels.
  return label_column_width(texts, column, [this](const std::string& text) {
    return static_cast<int>(tk.call_int({"font", "measure", f, text}));
  });
}

std::string SettingsDialog::option_menu(const std::string& parent, const std::string& var,
                                        const std::vector<std::string>& labels, bool menu_font,
                                        std::function<void(const std::string&)> picked) {
  const std::string mb = new_child(tk, parent, "opt");
  // Tk wants the menu of a menu button to be its descendant, so its path is built from the
  // button's. build_view counts on the .m ending to reach the entries.
  const std::string menu = mb + ".m";
  tk.call({"menubutton", mb, "-textvariable", var, "-menu", menu, "-indicatoron", 1, "-anchor", "c", "-bg", BG,
           "-fg", TEXT, "-activebackground", LINE, "-activeforeground", TEXT, "-bd", 0, "-highlightthickness", 0,
           "-relief", "flat", "-font", f});
  // Without a tear-off line, entry numbers match the indexes in labels; build_view depends on that
  // when it sets a font by index.
  Words m{"menu", menu, "-tearoff", 0, "-bg", PANEL, "-fg", TEXT, "-activebackground", LINE, "-activeforeground",
          TEXT};
  if (menu_font) {
    m.emplace_back("-font");
    m.emplace_back(f);
  }
  tk.call(m);
  for (const std::string& label : labels) {
    // Captured by value, since the command runs long after this call has returned. The variable is
    // set before picked runs.
    auto pick = [t = &tk, var, label, picked] {
      t->call({"set", var, label});
      if (picked) picked(label);
    };
    tk.call({menu, "add", "command", "-label", label, "-command", tk.command(pick, mb, "settings menu")});
  }
  return mb;
}

std::string SettingsDialog::entry_row(const std::string& parent, const std::string& label, int width, bool masked,
                                      const std::string& value) {
  const std::string r = new_child(tk, parent, "field");
  tk.call({"frame", r, "-bg", PANEL});
  tk.call({"pack", r, "-fill", "x", "-padx", 44, "-pady", tcl_list({"2", "0"})});
  const std::string l = new_child(tk, r, "lbl");
  tk.call({"label", l, "-text", label, "-bg", PANEL, "-fg", MUTED, "-font", f});
  tk.call({"pack", l, "-side", "left"});
  // This path is the one returned, not the row's, because read_form asks the entry itself for its
  // text.
  const std::string e = new_child(tk, r, "entry");
  Words words{"entry", e, "-bg", BG, "-fg", TEXT, "-insertbackground", TEXT, "-bd", 0, "-font", f, "-width", width,
              "-highlightthickness", 1, "-highlightbackground", LINE};
  if (masked) {
    words.emplace_back("-show");
    words.emplace_back(BULLET);
  }
  tk.call(words);
  if (!value.empty()) tk.call({e, "insert", 0, value});
  tk.call({"pack", e, "-side", "left", "-padx", 6, "-ipady", 2});
  return e;
}

std::string SettingsDialog::small_note(const std::string& parent, const std::string& text) {
  const std::string l = new_child(tk, parent, "snote");
  tk.call({"label", l, "-text", text, "-bg", PANEL, "-fg", MUTED, "-font", tcl_list({family, "9"}), "-anchor", "w",
           "-justify", "left", "-wraplength", 420});
  tk.call({"pack", l, "-fill", "x", "-padx", 44, "-pady", tcl_list({"2", "0"})});
  return l;
}

std::string SettingsDialog::check_row(const char* key, const char* text, const std::string& parent) {
  // The table ties a key to its form field, which gives the box its starting state. read_form
  // later looks up each key of CHECK_KEYS with at(), so a key added to the table needs a check_row
  // call in one of the build methods. A key missing from the table throws while the window is
  // being built.
  for (const auto& [field, k] : CHECK_KEYS)
    if (std::string_view(k) == key) return check((*T)(text), w_.checks[key] = bool_var(opened_.*field), parent);
  throw std::invalid_argument(std::string("no check box for ") + key);
}

// ---- language, view, look ----

void SettingsDialog::build_language() {
  const SettingsForm& o = opened_;
  section((*T)("sec_lang"));
  const std::string ui_row = row();
  row_label(ui_row, (*T)("ui_lang"));
  w_.ui_var = text_var(o.ui_lang);
  // The language in the form has to be in NATIVE: the result of find_name is dereferenced
  // unchecked.
  w_.ui_name_var = text_var(std::string(*find_name(NATIVE, o.ui_lang)));
  std::vector<std::string> names;
  for (const auto& [code, name] : NATIVE) names.emplace_back(name);
  // The button shows the name while read_form takes the code from ui_var, so a pick has to set
  // both. NATIVE and UI_LANGS must spell a name alike, or the shown name would change without the
  // code.
  w_.ui_menu = option_menu(ui_row, w_.ui_name_var, names, true, [t = &tk, var = w_.ui_var](const std::string& name) {
    for (const auto& [code, native] : UI_LANGS)
      if (native == name) {
        t->call({"set", var, std::string(code)});
        return;
      }
  });
  tk.call({"pack", w_.ui_menu, "-side", "left", "-padx", 6});

  const std::string my_row = row(tcl_list({"4", "0"}));
  row_label(my_row, (*T)("my_lang"));
  // The variable holds the label, not a code. The options that pair the two travel in the form, as
  // read_form starts from a copy of opened_.
  w_.my_var = text_var(o.my_label);
  std::vector<std::string> labels;
  for (const auto& [code, label] : o.my_options) labels.push_back(label);
  w_.my_menu = option_menu(my_row, w_.my_var, labels, true);
  tk.call({"pack", w_.my_menu, "-side", "left", "-padx", 6});
}

void SettingsDialog::build_view() {
  const SettingsForm& o = opened_;
  section((*T)("sec_view"));
  w_.mode_var = text_var(o.mode);
  radio((*T)("view_full"), w_.mode_var, "full");
  radio((*T)("view_compact"), w_.mode_var, "compact");

  // One width for both labels, so that the font menu and the size slider start at the same place.
  const int label_w = label_width({(*T)("font_family"), (*T)("font_size")}, VIEW_LABELS);
  const std::string font_row = row(tcl_list({"4", "0"}));
  row_label(font_row, (*T)("font_family"), label_w);
  std::vector<std::string> installed;
  try {
    for (const std::string& fam : tk.call_list({"font", "families", "-displayof", window()}))
      installed.push_back(py_lower(fam));
  } catch (const TclError&) {
    // font_choices still runs without the installed fonts, so the row appears with what it offers
    // for an empty list.
    installed.clear();
  }
  const std::vector<std::string> families = font_choices(o.font_family, installed);
  // Needs at least one name from font_choices, and the first is the one shown as chosen.
  w_.font_var = text_var(families.front());
  w_.font_menu = option_menu(font_row, w_.font_var, families, false);
  for (std::size_t i = 0; i < families.size(); ++i) {
    // Caught per entry, so that a family Tk refuses does not cost the others their preview.
    try {
      tk.call({w_.font_menu + ".m", "entryconfigure", static_cast<long long>(i), "-font",
               tcl_list({families[i], "10"})});
    } catch (const TclError&) {
      // This entry keeps the menu's font.
    }
  }
  tk.call({"pack", w_.font_menu, "-side", "left"});

  const std::string fs_row = row(tcl_list({"2", "0"}));
  row_label(fs_row, (*T)("font_size"), label_w);
  Slider::Options so;
  so.font_family = family;
  so.takes_wheel = slider_takes_wheel();
  fs_.emplace(tk, fs_row, 9, 20, static_cast<int>(o.font_size), so);
  tk.call({"pack", fs_->path(), "-side", "left"});

  check_row("locked", "lock_opt");
  note((*T)("tabs_note"));
}

void SettingsDialog::build_look() {
  const SettingsForm& o = opened_;
  section((*T)("sec_look"));
  // A working copy that the swatches and sliders change; the form in opened_ keeps the look from
  // the opening.
  look_ = o.look;
  look_[SEL_KEY] = o.sel;

  const std::vector<std::pair<std::string, std::string>> rows{
      {"panel", (*T)("look_panel")}, {"feed", (*T)("look_feed")}, {SEL_KEY, (*T)("look_sel")}};
  std::vector<std::string> texts;
  for (const auto& r : rows) texts.push_back(r.second);
  const int width = label_width(texts, LOOK_LABELS);

  for (const auto& look_row : rows) {
    // A named copy: a lambda cannot capture a structured binding before C++20's fix reached clang.
    const auto r = look_row.first;
    const auto& text = look_row.second;
    const std::string line = row(tcl_list({"2", "0"}));
    row_label(line, text, width);
    const std::string border = new_child(tk, line, "swb");
    // The frame's one pixel of padding shows as an outline, without which a swatch in the panel's
    // own colour could not be seen.
    tk.call({"frame", border, "-bg", "#c9c9c9", "-padx", 1, "-pady", 1});
    tk.call({"pack", border, "-side", "left", "-padx", tcl_list({"0", "10"})});
    const std::string sw = new_child(tk, border, "sw");
    tk.call({"label", sw, "-text", "      ", "-bg", json_str(look_[r], "color"), "-cursor", "hand2", "-bd", 0});
    tk.call({"pack", sw, "-ipady", 2});
    tk.bind(sw, "<Button-1>", guard<SettingsDialog>([r](SettingsDialog& self) { self._pick_look_color(r); }));
    w_.look_sw[r] = sw;
    Slider::Options so;
    so.length = 170;
    so.suffix = " %";
    so.font_family = family;
    so.takes_wheel = slider_takes_wheel();
    so.command = guard<SettingsDialog, int>([r](SettingsDialog& self, int v) { self._look_changed(r, v); });
    // The slider is moved into the map, and the reference is to the stored one, which read_form
    // asks for its value later.
    const Slider& s = look_scales_.emplace(r, Slider(tk, line, 0, 100, static_cast<int>(json_int(look_[r], "op")), so))
                          .first->second;
    tk.call({"pack", s.path(), "-side", "left"});
  }
  note((*T)("look_note"));
  const std::string reset_row = row(tcl_list({"6", "0"}));
  w_.look_reset = wow_button(tk, reset_row, (*T)("look_reset"),
                             guard<SettingsDialog>([](SettingsDialog& self) { self._reset_look_colors(); }), f, 10, 2);
  tk.call({"pack", w_.look_reset, "-side", "left"});
}

// ---- translation and back-ends ----

void SettingsDialog::build_translation() {
  const SettingsForm& o = opened_;
  const Settings& s = host.settings();
  const std::string stored = host.stored_translator();
  section((*T)("sec_tr"));
  w_.trk_var = text_var(o.translator);
  radio((*T)("tr_none_opt"), w_.trk_var, "none");
  radio((*T)("tr_cloud_opt"), w_.trk_var, "cloud");

  // Typed like the key fields, masked: the code is a credential as much as a key.
  w_.cloud_code = entry_row(d, (*T)("cloud_code"), 22, true, "");
  const std::string enc = setting_str(s, "cloud_code_enc");
  // A stored code that unprotect turns into an empty string is reported like a missing one. The
  // box above starts empty either way, and the note shows a masked form of the code.
  const std::string code = enc.empty() ? std::string() : host.unprotect(enc);
  const std::string head = code.empty() ? (*T)("key_none") : (*T)("cloud_saved", {{"code", masked_code(code)}});
  w_.cloud_note = small_note(d, head + " " + (*T)("cloud_note"));

  // Made before its heading but left unpacked: set_adv places it under adv_lbl when it is opened.
  w_.adv = new_child(tk, d, "adv");
  tk.call({"frame", w_.adv, "-bg", PANEL});
  w_.adv_lbl = new_child(tk, d, "advlbl");
  tk.call({"label", w_.adv_lbl, "-text", "", "-bg", PANEL, "-fg", GOLD_DIM, "-font", tcl_list({family, "9"}),
           "-cursor", "hand2", "-anchor", "w"});
  tk.call({"pack", w_.adv_lbl, "-fill", "x", "-padx", 24, "-pady", tcl_list({"4", "0"})});
  tk.bind(w_.adv_lbl, "<Button-1>", guard<SettingsDialog>([](SettingsDialog& self) { self.set_adv(!self.adv_opened_); }));
  tk.bind(w_.adv_lbl, "<Enter>", [t = &tk, l = w_.adv_lbl] { t->call({l, "configure", "-fg", ACCENT}); });
  tk.bind(w_.adv_lbl, "<Leave>", [t = &tk, l = w_.adv_lbl] { t->call({l, "configure", "-fg", GOLD_DIM}); });

  w_.cloud_url = entry_row(w_.adv, (*T)("cloud_url"), 30, false, o.cloud_url);

  w_.ollama_block = new_child(tk, w_.adv, "ollama");
  tk.call({"frame", w_.ollama_block, "-bg", PANEL});
  // The block is built even when it is not shown, because read_form reads the model entry in it
  // whatever the back-end.
  if (shows_ollama(s, stored, host.ollama_switch())) tk.call({"pack", w_.ollama_block, "-fill", "x"});
  tk.call({"pack", radio((*T)("tr_ollama_opt"), w_.trk_var, "ollama", w_.ollama_block), "-fill", "x", "-padx", 24});
  w_.model = entry_row(w_.ollama_block, (*T)("model"), 22, false, o.ollama_model);

  // The back-end buttons share trk_var, including those inside the folding block, so choosing one
  // clears the others and folding the block does not change the choice.
  tk.call({"pack", radio((*T)("tr_claude_opt"), w_.trk_var, "claude", w_.adv), "-fill", "x", "-padx", 24});
  w_.key = entry_row(w_.adv, (*T)("api_key"), 30, true, "");
  w_.cmodel = entry_row(w_.adv, (*T)("model"), 22, false, o.claude_model);
  const bool has_key = !setting_str(s, "claude_key_enc").empty();
  w_.key_note = small_note(w_.adv, (*T)(has_key ? "key_saved" : "key_none") + " " + (*T)("key_note"));

  tk.call({"pack", radio((*T)("tr_oa_opt"), w_.trk_var, "openai", w_.adv), "-fill", "x", "-padx", 24});
  w_.oa_key = entry_row(w_.adv, (*T)("api_key"), 30, true, "");
  w_.oa_model = entry_row(w_.adv, (*T)("model"), 22, false, o.openai_model);
  w_.oa_url = entry_row(w_.adv, (*T)("api_url"), 30, false, o.openai_url);
  const bool has_oa_key = !setting_str(s, "openai_key_enc").empty();
  w_.oa_note = small_note(w_.adv, (*T)(has_oa_key ? "key_saved" : "key_none") + " " + (*T)("oa_note"));

  // Comes last because it needs both the block and its heading, whose text is empty until this
  // call.
  set_adv(advanced_open(stored));
}

void SettingsDialog::set_adv(bool opened) {
  tk.call({w_.adv_lbl, "configure", "-text", (*T)(opened ? "adv_open" : "adv_closed")});
  if (opened)
    tk.call({"pack", w_.adv, "-fill", "x", "-after", w_.adv_lbl});
  else
    tk.call({"pack", "forget", w_.adv});
  adv_opened_ = opened;
}

// ---- translation rules, reply and window options ----

void SettingsDialog::build_rules() {
  const SettingsForm& o = opened_;
  check_row("skip_mine", "skip_mine");
  check_row("afk_pause", "afk_pause_opt");

  const std::string cap_row = row();
  row_label(cap_row, (*T)("pub_cap_lbl"));
  w_.pub_cap_var = text_var(o.pub_cap);
  w_.cap_spin = new_child(tk, cap_row, "cap");
  tk.call({"spinbox", w_.cap_spin, "-values", tcl_list(cap_labels(*T)), "-textvariable", w_.pub_cap_var, "-width", 6,
           "-bg", BG, "-fg", TEXT, "-buttonbackground", PANEL, "-insertbackground", TEXT, "-relief", "flat", "-font", f,
           "-state", "readonly", "-readonlybackground", BG});
  // A spin box with a value list shows its first value when it is made.
  tk.call({"set", w_.pub_cap_var, o.pub_cap});
  tk.call({"pack", w_.cap_spin, "-side", "left", "-padx", tcl_list({"6", "0"})});

  check_row("pub_click", "pub_click_opt");

  const std::string always = row(tcl_list({"2", "0"}));
  row_label(always, (*T)("always_lbl"));
  for (const auto& [key, text] : {std::pair{"always_whisper", "always_w"}, std::pair{"always_group", "always_g"},
                                  std::pair{"always_guild", "always_gu"}})
    tk.call({"pack", check_row(key, text, always), "-side", "left", "-padx", tcl_list({"6", "0"})});

  check_row("afk_guild", "afk_guild_opt");

  *tr_off_ = o.tr_off;
  const std::string chan_row = row(tcl_list({"4", "0"}));
  w_.channels_btn = wow_button(tk, chan_row, (*T)("tr_channels_btn"), guard<SettingsDialog>([](SettingsDialog& self) {
                                 TrChannelsDialog::open(self.host, self.tr_off_);
                               }),
                               f, 10, 2);
  tk.call({"pack", w_.channels_btn, "-side", "left"});

  const int ctx_w = label_width({(*T)("ctx_chan"), (*T)("ctx_dm")}, CONTEXT_LABELS);
  auto ctx_row = [&](const std::string& pady, const char* label, int hi, long long value) {
    const std::string r = row(pady);
    row_label(r, (*T)(label), ctx_w);
    Slider::Options so;
    so.length = 150;
    so.font_family = family;
    so.takes_wheel = slider_takes_wheel();
    // Holds its own reference to the translations, as the slider calls this after ctx_row has
    // returned.
    so.fmt = [tr = T](int v) { return ctx_label(v, *tr); };
    so.snap = ctx_snap;
    Slider s(tk, r, 0, hi, static_cast<int>(value), so);
    tk.call({"pack", s.path(), "-side", "left"});
    // Returned by value and moved into ctx_chan_ or ctx_dm_; the Tk widget, packed already, is
    // known by its path and is unaffected.
    return s;
  };
  ctx_chan_.emplace(ctx_row(tcl_list({"4", "0"}), "ctx_chan", 30, o.ctx_chan));
  ctx_dm_.emplace(ctx_row("", "ctx_dm", 50, o.ctx_dm));
  note((*T)("ctx_note"));
  note((*T)("ctx_pub_note"));

  section((*T)("sec_reply"));
  check_row("suggest", "suggest_opt");
  check_row("reply_prefix", "prefix_opt");
  check_row("show_entry", "entry_opt");

  section((*T)("sec_window"));
  check_row("frame", "frame_opt");
  check_row("exclude_capture", "excl_opt");
  check_row("no_focus", "nofocus_opt");
  check_row("beep", "beep_opt");

  const std::string mon_row = row(tcl_list({"4", "0"}));
  row_label(mon_row, (*T)("monitor"));
  w_.mon = new_child(tk, mon_row, "mon");
  tk.call({"spinbox", w_.mon, "-from", 1, "-to", 4, "-width", 3, "-bg", BG, "-fg", TEXT, "-buttonbackground", PANEL,
           "-bd", 0, "-font", f, "-insertbackground", TEXT});
  // A spin box with a range starts out showing its lowest value. Without the delete, inserting 2
  // in front of that 1 would read 21.
  tk.call({w_.mon, "delete", 0, "end"});
  tk.call({w_.mon, "insert", 0, o.monitor});
  tk.call({"pack", w_.mon, "-side", "left", "-padx", 6});
}

// ---- the look preview ----

void SettingsDialog::_preview() {
  Json look = Json::object();
  for (std::string_view key : LOOK_KEYS) look[std::string(key)] = look_[std::string(key)];
  // A failed preview is logged and goes no further, so the window stays usable and the choice
  // remains in look_.
  try {
    host.preview_look(look, look_[SEL_KEY]);
  } catch (...) {
    host.log_error(exception_trace("SettingsDialog._preview", std::current_exception()));
  }
}

void SettingsDialog::_pick_look_color(const std::string& r) {
  if (closed() || !look_.contains(r)) return;
  // The chooser runs its own event loop: the window may be gone by the time it returns.
  const std::string picked = tk.call({"tk_chooseColor", "-initialcolor", json_str(look_[r], "color"), "-parent",
                                      window(), "-title", (*T)("sec_look")});
  // An empty answer means the chooser was cancelled.
  if (picked.empty() || closed()) return;
  look_[r]["color"] = py_lower(picked);
  tk.call({w_.look_sw.at(r), "configure", "-bg", picked});
  _preview();
}

void SettingsDialog::_reset_look_colors() {
  // Resets the colours alone: the op values and their sliders stay as set. The three changes share
  // one preview, and nothing is stored until Save.
  for (const auto& [r, color] : {std::pair{"panel", PANEL}, std::pair{"feed", BG}, std::pair{SEL_KEY, SEL}}) {
    look_[r]["color"] = color;
    if (const auto it = w_.look_sw.find(r); it != w_.look_sw.end()) tk.call({it->second, "configure", "-bg", color});
  }
  _preview();
}

void SettingsDialog::_look_changed(const std::string& r, int v) {
  if (!look_.contains(r)) return;
  // Kept for the preview; read_form asks the slider itself for the value to save.
  look_[r]["op"] = v;
  _preview();
}

void SettingsDialog::_cancel() {
  if (closed()) return;
  // After a successful save the new look is the one in force, so there is nothing to take back.
  if (!saved_) {
    try {
      host.restore_look();
    } catch (...) {
      // The window closes all the same.
    }
  }
  close();
}

// ---- Save ----

SettingsForm SettingsDialog::read_form() const {
  // Starting from the opening form keeps the fields that have no widget, such as my_options. This
  // local f hides the member of that name, the font.
  SettingsForm f = opened_;
  // A NUL cannot be typed, only pasted (a chat line copied in the program may hold one): no setting
  // has a use for it, and a key, address or model name holding one would fail far from here.
  auto entry = [this](const std::string& e) {
    std::string text = tk.call({e, "get"});
    std::erase(text, '\0');
    return text;
  };
  f.ui_lang = text_value(w_.ui_var);
  f.my_label = text_value(w_.my_var);
  f.mode = text_value(w_.mode_var);
  f.font_family = text_value(w_.font_var);
  for (std::string_view key : LOOK_KEYS) {
    const std::string k(key);
    // The colour comes from look_, where the chooser and the reset put it, and the number from the
    // slider. The list of two named pairs becomes a JSON object.
    f.look[k] = {{"color", json_str(look_[k], "color")}, {"op", look_scales_.at(k).get()}};
  }
  f.sel = {{"color", json_str(look_[SEL_KEY], "color")}, {"op", look_scales_.at(SEL_KEY).get()}};
  f.font_size = fs_->get();
  f.translator = text_value(w_.trk_var);
  f.cloud_code = entry(w_.cloud_code);
  f.cloud_url = entry(w_.cloud_url);
  f.ollama_model = entry(w_.model);
  f.claude_key = entry(w_.key);
  f.claude_model = entry(w_.cmodel);
  f.openai_key = entry(w_.oa_key);
  f.openai_model = entry(w_.oa_model);
  f.openai_url = entry(w_.oa_url);
  f.pub_cap = text_value(w_.pub_cap_var);
  f.tr_off = *tr_off_;
  f.ctx_chan = ctx_chan_->get();
  f.ctx_dm = ctx_dm_->get();
  for (const auto& [field, key] : CHECK_KEYS) f.*field = bool_value(w_.checks.at(key));
  f.monitor = entry(w_.mon);
  return f;
}

void SettingsDialog::save() {
  // saving_ stops a second Save that arrives while the first is still being applied.
  if (closed() || saving_) return;
  // Applying may rebuild the main window and so destroy this one (and let go of this object):
  // everything is read before, and after it only closed() is asked.
  const std::shared_ptr<Dialog> keep = shared_from_this();
  saving_ = true;
  // Clears the flag on every way out, the early returns included. It is declared after keep and so
  // destroyed before it, which means that the flag still exists when it is cleared.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{saving_};

  const SettingsUpdateResult r = settings_update(read_form(), opened_, host.settings(),
                                                 [this](std::string_view text) { return host.protect(text); });
  // If even one secret could not be protected, nothing is applied: the window stays open with its
  // message and the typed text is still in the entries.
  if (!r.unprotected.empty()) {
    show_message((*T)("key_protect_failed"));
    return;
  }
  try {
    host.apply_settings(r.update);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    host.log_error(exception_trace("SettingsDialog.save", error));
    // The window may have been destroyed before the failure, and then there is no label to write
    // to. If it is still there, saved_ remains false, so Cancel goes on to restore the look.
    if (!closed()) show_message((*T)("apply_failed", {{"e", failure_text(error)}}));
    return;
  }
  saved_ = true;
  close();
}

void SettingsDialog::show_message(const std::string& text) {
  tk.call({w_.message, "configure", "-text", text});
  // Packed at the first message and merely given new text after that; placed after the body, it
  // sits directly under the columns.
  if (tk.call({"winfo", "manager", w_.message}).empty())
    tk.call({"pack", w_.message, "-fill", "x", "-padx", 24, "-pady", tcl_list({"8", "0"}), "-after", w_.body});
  // The message changes the footer and not the columns, so their Configure event would not bring
  // about a new fit.
  fit_later();
}

std::string SettingsDialog::message() const {
  // Once the window is closed the label is gone, and asking it for its text would be a Tcl error.
  if (closed()) return {};
  return tk.call({w_.message, "cget", "-text"});
}

}  // namespace qm
