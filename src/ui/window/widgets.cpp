#include "ui/window/widgets.h"

#include <cmath>

#include "ui/window/interface_font.h"
#include "ui/window/lang_labels.h"
#include "ui/window/shapes.h"
#include "ui/window/wheel.h"

namespace qm {

bool widget_exists(Tk& tk, const std::string& path) {
  return !path.empty() && tk.call_int({"winfo", "exists", path}) != 0;
}

namespace {

// Resting colours of the flat buttons live in one Tcl array of the interpreter, so that they go
// with the Tk object and an owner can change them from anywhere.
constexpr char kFgArray[] = "::qm_flat_fg";

std::string fg_var(const std::string& button) { return std::string(kFgArray) + "(" + button + ")"; }

void add_words(Words& w, const std::vector<std::string>& extra) {
  for (const std::string& e : extra) w.emplace_back(e);
}

}  // namespace

std::string new_child(Tk& tk, const std::string& parent, const std::string& stem) {
  const long long n = tk.call_int({"incr", "::qm_widget_seq"});
  return (parent == "." ? std::string() : parent) + "." + stem + std::to_string(n);
}

std::string flat_button(Tk& tk, const std::string& parent, const std::string& text, std::function<void()> cmd,
                        const std::string& bg, const std::string& fg, const std::string& hover,
                        const std::vector<std::string>& extra) {
  const std::string w = new_child(tk, parent, "fb");
  Words words{"label", w, "-text", text, "-bg", bg, "-fg", fg, "-cursor", "hand2"};
  add_words(words, extra);
  tk.call(words);
  tk.bind(w, "<Button-1>", [cmd = std::move(cmd)] {
    if (cmd) cmd();
  });
  tk.bind(w, "<Enter>", [&tk, w, hover] { tk.call({w, "configure", "-fg", hover}); });
  tk.bind(w, "<Leave>", [&tk, w] { tk.call({w, "configure", "-fg", flat_button_fg(tk, w)}); });
  tk.bind(w, "<Destroy>", [&tk, w] { tk.call({"unset", "-nocomplain", fg_var(w)}); }, {}, true);
  tk.call({"set", fg_var(w), fg});
  return w;
}

std::string flat_button_fg(Tk& tk, const std::string& button) {
  try {
    return tk.call({"set", fg_var(button)});
  } catch (const TclError&) {
    return MUTED;
  }
}

void set_flat_button_fg(Tk& tk, const std::string& button, const std::string& fg) {
  tk.call({button, "configure", "-fg", fg});
  tk.call({"set", fg_var(button), fg});
}

std::string wow_button(Tk& tk, const std::string& parent, const std::string& text, std::function<void()> cmd,
                       const std::string& font, int padx, int pady) {
  const std::string w = new_child(tk, parent, "wb");
  tk.call({"label", w, "-text", text, "-bg", BTN_BG, "-fg", BTN_FG, "-cursor", "hand2", "-padx", padx, "-pady", pady,
           "-highlightthickness", 1, "-highlightbackground", BTN_EDGE, "-highlightcolor", BTN_EDGE});
  if (!font.empty()) tk.call({w, "configure", "-font", font});
  tk.bind(w, "<Button-1>", [cmd = std::move(cmd)] {
    if (cmd) cmd();
  });
  tk.bind(w, "<Enter>", [&tk, w] { tk.call({w, "configure", "-bg", BTN_HOVER}); });
  tk.bind(w, "<Leave>", [&tk, w] { tk.call({w, "configure", "-bg", BTN_BG}); });
  return w;
}

std::string wow_close_button(Tk& tk, const std::string& parent, std::function<void()> cmd, int d) {
  const std::string w = new_child(tk, parent, "close");
  const std::string bg = tk.call({parent, "cget", "-bg"});
  tk.call({"canvas", w, "-width", d, "-height", d, "-bg", bg, "-highlightthickness", 0, "-bd", 0, "-cursor", "hand2"});
  const CloseButtonShape sh = close_button_shape(d);
  const std::string ring = tk.call({w, "create", "oval", sh.ring[0], sh.ring[1], sh.ring[2], sh.ring[3], "-fill",
                                    BTN_BG, "-outline", GOLD_DIM, "-width", 2});
  for (const auto& l : {sh.stroke1, sh.stroke2})
    tk.call({w, "create", "line", l[0], l[1], l[2], l[3], "-fill", TEXT, "-width", 2});
  tk.bind(w, "<Button-1>", [cmd = std::move(cmd)] {
    if (cmd) cmd();
  });
  tk.bind(w, "<Enter>", [&tk, w, ring] { tk.call({w, "itemconfigure", ring, "-fill", BTN_HOVER}); });
  tk.bind(w, "<Leave>", [&tk, w, ring] { tk.call({w, "itemconfigure", ring, "-fill", BTN_BG}); });
  return w;
}

std::string color_swatch(Tk& tk, const std::string& parent, const std::string& hexcol) {
  const std::string outer = new_child(tk, parent, "sw");
  tk.call({"frame", outer, "-bg", "#c9c9c9", "-width", 14, "-height", 14});
  tk.call({"pack", "propagate", outer, 0});
  const std::string inner = outer + ".c";
  tk.call({"frame", inner, "-bg", hexcol, "-width", 12, "-height", 12});
  tk.call({"pack", inner, "-padx", 1, "-pady", 1});
  return outer;
}

std::vector<std::pair<std::string, std::string>> lang_labels(Tk& tk, const std::vector<std::string>& codes,
                                                             const std::string& ui, const std::string& font) {
  std::string measuring = font;
  try {
    tk.call({"font", "actual", font});
  } catch (const TclError&) {
    measuring = "TkMenuFont";
  }
  MeasureText measure = [&tk, measuring](const std::string& s) {
    return static_cast<int>(tk.call_int({"font", "measure", measuring, s}));
  };
  return lang_label_texts(codes, ui, measure);
}

// ---- Slider ----

struct Slider::State {
  Tk& tk;
  std::string path;
  SliderModel model;
  Options opt;
  State(Tk& t, std::string p, SliderModel m, Options o)
      : tk(t), path(std::move(p)), model(std::move(m)), opt(std::move(o)) {}

  void draw() {
    tk.call({path, "delete", "all"});
    const int x0 = SliderModel::kX0, L = model.length();
    const double x = model.knob_x();
    tk.call({path, "create", "line", x0, 12, x0 + L, 12, "-fill", "#4a4337", "-width", 6, "-capstyle", "round"});
    tk.call({path, "create", "line", x0, 12, x, 12, "-fill", GOLD_DIM, "-width", 6, "-capstyle", "round"});
    tk.call({path, "create", "oval", x - 8, 4, x + 8, 20, "-fill", ACCENT, "-outline", GOLD_EDGE, "-width", 2});
    tk.call({path, "create", "text", model.text_x(), 12, "-anchor", "w", "-fill", TEXT, "-font",
             tcl_list({opt.font_family.empty() ? interface_font() : opt.font_family, "10"}), "-text",
             model.label(opt.fmt, opt.suffix)});
  }
  void set(double v) {
    const bool changed = model.set(v);
    draw();
    if (changed && opt.command) opt.command(model.value());
  }
};

Slider::Slider(Tk& tk, const std::string& parent, int lo, int hi, int value, Options options) {
  const std::string w = new_child(tk, parent, "slider");
  SliderModel model(lo, hi, value, options.length, options.snap);
  const std::string bg = tk.call({parent, "cget", "-bg"});
  tk.call({"canvas", w, "-width", model.canvas_width(), "-height", SliderModel::kHeight, "-bg", bg,
           "-highlightthickness", 0, "-bd", 0, "-cursor", "hand2"});
  st_ = std::make_shared<State>(tk, w, std::move(model), std::move(options));
  // The bindings own the state; they go with the Canvas.
  auto from_mouse = [st = st_](const Args& a) {
    if (a.empty()) return;
    try {
      st->set(static_cast<double>(st->model.value_at(std::stod(a[0]))));
    } catch (const std::logic_error&) {
    }
  };
  tk.bind(w, "<Button-1>", from_mouse, {"%x"});
  tk.bind(w, "<B1-Motion>", from_mouse, {"%x"});
  auto wheel = [st = st_](long long delta) {
    if (st->opt.takes_wheel && !st->opt.takes_wheel()) return;
    st->set(st->model.value() + slider_wheel_step(delta));
  };
  tk.bind(w, "<MouseWheel>", [wheel](const Args& a) { wheel(a.empty() ? 0 : wheel_event_delta("", a[0])); }, {"%D"});
  tk.bind(w, "<Button-4>", [wheel] { wheel(kWheelNotch); });
  tk.bind(w, "<Button-5>", [wheel] { wheel(-kWheelNotch); });
  st_->draw();
}

const std::string& Slider::path() const { return st_->path; }
void Slider::set(double v) { st_->set(v); }
int Slider::get() const { return st_->model.value(); }
double Slider::_x() const { return st_->model.knob_x(); }
void Slider::_draw() { st_->draw(); }

}  // namespace qm
