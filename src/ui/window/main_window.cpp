// The window's frames are thrown away and made again on every build rather than updated in place:
// a language, look or font change then needs no code of its own to reach each widget.
#include <filesystem>

#include "ui/window/main_window.h"

#include "base/pytext.h"
#include "settings/tables.h"
#include "ui/window/colors.h"
#include "ui/window/interface_font.h"
#include "ui/window/update_check.h"
#include "settings/languages.h"
#include "ui/window/placement.h"
#include "ui/window/widgets.h"
#include "ui/window/wrap_lengths.h"

namespace qm {

namespace {

int to_int(const std::string& s) { return static_cast<int>(py_int(s).value_or(0)); }

// Runs an action the parts above gave, when they gave one.
template <class F, class... A>
void act(const F& action, A... args) {
  if (action) action(args...);
}

}  // namespace

MainWindow::MainWindow(Tk& tk, ChatPipeline& pipeline, Scheduler after)
    : tk_(tk), pipeline_(pipeline), after_(std::move(after)) {}

MainWindow::~MainWindow() = default;

std::string MainWindow::region_bg(Region region) const {
  // The appearance owns the looks; before it is wired the window has the program's own colours.
  return region_bg_ ? region_bg_(region) : std::string(BG);
}

void MainWindow::_place_window() {
  Tk& tk = tk_;
  const int sw = static_cast<int>(tk.call_int({"winfo", "screenwidth", "."}));
  const int sh = static_cast<int>(tk.call_int({"winfo", "screenheight", "."}));
  std::vector<ScreenRect> monitors;
  try {
    if (std::unique_ptr<CaptureContext> cap = pipeline_.platform().open_capture()) {
      monitors = cap->monitors();
      if (!monitors.empty()) monitors.erase(monitors.begin());  // the bounding box of all
    }
  } catch (...) {
    monitors.clear();  // the screen itself stands in
  }
  const Settings& s = pipeline_.settings();
  const Json saved = s.contains("geometry") ? s["geometry"] : Json();
  tk.call({"wm", "geometry", ".", place_window_geometry(saved, sw, sh, monitors)});
}

void MainWindow::build_all() {
  Tk& tk = tk_;
  // Timers of the old widgets must not reach the new ones (or the destroyed ones).
  ++build_count_;
  onboard_job_.cancel();
  onboard_job_ = AppTimer();
  for (const std::string& child : tk.call_list({"winfo", "children", "."})) tk.call({"destroy", child});

  _build_ui();
  if (!setting_bool(pipeline_.settings(), "onboarded", false))
    onboard_job_ = after_(400, [this] { _show_onboarding(); }, "_show_onboarding");
}

void MainWindow::_build_ui() {
  Tk& tk = tk_;
  const std::string p = ".qm" + std::to_string(build_count_);  // fresh names: no stale path matches

  // Two nested one-pixel frames draw the double border of an undecorated window.
  w_.border = p;
  tk.call({"frame", w_.border, "-bg", FRAME_OUT});
  tk.call({"pack", w_.border, "-fill", "both", "-expand", 1});
  w_.inner = w_.border + ".in";
  tk.call({"frame", w_.inner, "-bg", FRAME_IN});
  tk.call({"pack", w_.inner, "-fill", "both", "-expand", 1, "-padx", 1, "-pady", 1});
  w_.wrap = w_.inner + ".wrap";
  tk.call({"frame", w_.wrap, "-bg", BG});
  tk.call({"pack", w_.wrap, "-fill", "both", "-expand", 1, "-padx", 1, "-pady", 1});

  tk.bind(".", "<Configure>", [this] {
    if (actions_.configure) actions_.configure();
  });

  // Header.
  w_.head = w_.wrap + ".head";
  tk.call({"frame", w_.head, "-bg", PANEL});
  tk.call({"pack", w_.head, "-fill", "x"});
  w_.handle = w_.head + ".handle";
  tk.call({"label", w_.handle, "-text", "⠿", "-bg", PANEL, "-fg", MUTED, "-cursor", "fleur", "-padx", 6});
  tk.call({"pack", w_.handle, "-side", "left"});
  w_.dot = w_.head + ".dot";
  tk.call({"label", w_.dot, "-text", "●", "-bg", PANEL, "-fg", MUTED});
  tk.call({"pack", w_.dot, "-side", "left", "-padx", tcl_list({"2", "4"})});
  w_.title = w_.head + ".title";
  tk.call({"label", w_.title, "-text", " Quillmot Ruvi", "-bg", PANEL, "-fg", ACCENT});
  tk.call({"pack", w_.title, "-side", "left"});
  try {
    const std::string img = tk.call(
        {"image", "create", "photo", "-file", (pipeline_.options().paths.icons_dir / "quillmot-20.png").string()});
    tk.call({w_.title, "configure", "-image", img, "-compound", "left"});
    if (!title_icon_.empty()) tk.call({"image", "delete", title_icon_});
    title_icon_ = img;
  } catch (...) {
    // A missing or broken icon is no reason to fail the build: the text alone will do.
  }
  const std::string close = wow_close_button(tk, w_.head, [this] { act(actions_.quit); });
  tk.call({"pack", close, "-side", "right", "-padx", tcl_list({"2", "5"})});
  w_.btn_collapse = flat_button(tk, w_.head, collapsed_ ? "▢" : "—", [this] { act(actions_.toggle_collapse); }, PANEL, MUTED, TEXT,
                             {"-padx", "8"});
  tk.call({"pack", w_.btn_collapse, "-side", "right"});
  const std::string settings_btn =
      flat_button(tk, w_.head, "⚙", [this] { act(actions_.open_settings); }, PANEL, MUTED, TEXT, {"-padx", "8"});
  tk.call({"pack", settings_btn, "-side", "right"});
  w_.btn_lock = flat_button(tk, w_.head, "⚓", [this] { toggle_lock(); }, PANEL, MUTED, TEXT, {"-padx", "8"});
  tk.call({"pack", w_.btn_lock, "-side", "right"});
  w_.btn_mode = flat_button(tk, w_.head, "", [this] { act(actions_.toggle_mode); }, PANEL, MUTED, TEXT, {"-padx", "8"});
  tk.call({"pack", w_.btn_mode, "-side", "right"});
  tk.bind(w_.handle, "<ButtonPress-1>", [this](const Args& a) { act(actions_.drag_start, to_int(a[0]), to_int(a[1])); },
          {"%X", "%Y"});
  tk.bind(w_.handle, "<B1-Motion>", [this](const Args& a) { act(actions_.drag_move, to_int(a[0]), to_int(a[1])); }, {"%X", "%Y"});
  tk.bind(w_.handle, "<ButtonRelease-1>", [this] { act(actions_.remember_geometry); });
  _tip(w_.handle, pipeline_.t("tip_drag"));
  _tip(close, pipeline_.t("tip_close"));
  _tip(w_.btn_collapse, pipeline_.t("tip_collapse"));
  _tip(settings_btn, pipeline_.t("tip_settings"));
  _tip(w_.btn_mode, pipeline_.t("tip_mode"));

  // Chat area: the frames are the window's, what they show is the chat view's.
  const std::string fbg = region_bg(Region::feed);
  w_.tabbar = w_.wrap + ".tabbar";
  tk.call({"frame", w_.tabbar, "-bg", fbg});
  w_.tabline = w_.wrap + ".tabline";
  tk.call({"frame", w_.tabline, "-bg", GOLD_EDGE, "-height", 1});
  w_.body = w_.wrap + ".body";
  tk.call({"frame", w_.body, "-bg", fbg});
  w_.onboard.clear();

  // Reply area: its rows are the reply composer's; the pause notice's row waits below them.
  w_.rep = w_.wrap + ".rep";
  tk.call({"frame", w_.rep, "-bg", PANEL});
  if (actions_.build_reply) actions_.build_reply(w_.rep);
  w_.pause_row = w_.rep + ".pause";
  tk.call({"frame", w_.pause_row, "-bg", PANEL});

  // Status bar.
  w_.status_bar = w_.wrap + ".statusbar";
  tk.call({"frame", w_.status_bar, "-bg", BG});
  w_.grip = w_.status_bar + ".grip";
  tk.call({"label", w_.grip, "-text", "◢", "-bg", BG, "-fg", MUTED, "-font",
           tcl_list({interface_font(), "11"})});
  tk.call({"pack", w_.grip, "-side", "right", "-padx", tcl_list({"2", "3"})});
  tk.bind(w_.grip, "<ButtonPress-1>", [this](const Args& a) { act(actions_.resize_start, to_int(a[0]), to_int(a[1])); },
          {"%X", "%Y"});
  tk.bind(w_.grip, "<B1-Motion>", [this](const Args& a) { act(actions_.resize_move, to_int(a[0]), to_int(a[1])); }, {"%X", "%Y"});
  tk.bind(w_.grip, "<ButtonRelease-1>", [this] { act(actions_.remember_geometry); });
  _tip(w_.grip, pipeline_.t("tip_resize"));
  w_.upd = w_.status_bar + ".upd";
  tk.call({"label", w_.upd, "-text", "", "-bg", BG, "-fg", ACCENT, "-cursor", "hand2"});
  tk.bind(w_.upd, "<Button-1>", [this] { _open_update(); });
  if (actions_.build_view) actions_.build_view(ViewFrames{w_.tabbar, w_.body, w_.status_bar});

  // Banner bar, hidden until a notice falls due.
  w_.banner = w_.wrap + ".banner";
  tk.call({"frame", w_.banner, "-bg", PANEL, "-highlightthickness", 1, "-highlightbackground", GOLD_DIM});
  w_.banner_x = w_.banner + ".x";
  tk.call({"label", w_.banner_x, "-text", "×", "-bg", PANEL, "-fg", MUTED, "-cursor", "hand2", "-font",
           tcl_list({interface_font(), "12"})});
  tk.call({"pack", w_.banner_x, "-side", "right", "-padx", tcl_list({"4", "8"})});
  tk.bind(w_.banner_x, "<Button-1>", [this] { _hide_banner(); });
  w_.banner_link = w_.banner + ".link";
  tk.call({"label", w_.banner_link, "-text", "", "-bg", PANEL, "-fg", ACCENT, "-cursor", "hand2"});
  tk.bind(w_.banner_link, "<Button-1>", [this] { _banner_open(); });
  w_.banner_text = w_.banner + ".text";
  tk.call({"label", w_.banner_text, "-text", "", "-bg", PANEL, "-fg", TEXT, "-anchor", "w", "-justify", "left"});
  tk.call({"pack", w_.banner_text, "-side", "left", "-fill", "x", "-expand", 1, "-padx", tcl_list({"10", "4"}),
           "-pady", 6});
  tk.bind(w_.banner_text, "<Configure>", [this](const Args& a) {
    tk_.call({w_.banner_text, "configure", "-wraplength", banner_wraplength(to_int(a[0]))});
  }, {"%w"});
  banner_url_.reset();
  banner_held_ = false;  // the banner of an earlier build is gone

  if (!collapsed_) pack_regions();
}

void MainWindow::pack_regions() {
  Tk& tk = tk_;
  // The packer hands out room in packing order and squeezes whatever comes last. The status bar
  // and the reply area come from the bottom first, so that a small window takes its room from
  // the chat area and the grip stays in the window down to the minimum size.
  tk.call({"pack", w_.status_bar, "-side", "bottom", "-fill", "x", "-after", w_.head});
  tk.call({"pack", w_.rep, "-side", "bottom", "-fill", "x", "-after", w_.status_bar});
  tk.call({"pack", w_.tabbar, "-fill", "x", "-after", w_.rep});
  tk.call({"pack", w_.tabline, "-fill", "x", "-after", w_.tabbar});
  tk.call({"pack", w_.body, "-fill", "both", "-expand", 1, "-after", w_.tabline});
}

}  // namespace qm
