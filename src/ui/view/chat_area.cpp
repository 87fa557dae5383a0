// The view's widgets of one build: the chat text with its scroll arrows in the chat area, and the
// status line in the status bar; and what the appearance works out for them.
#include "base/pytext.h"
#include "settings/tables.h"
#include "ui/view/chat_view.h"
#include "ui/window/colors.h"
#include "ui/window/wheel.h"
#include "ui/window/widgets.h"

namespace qm {

bool ChatView::exists(const std::string& widget) { return widget_exists(tk_, widget); }

// Makes the view's widgets anew inside the lent frames. Widget paths are derived from the frames'
// paths, so the frames must exist already and must not hold children of the same names.
void ChatView::build(const ViewFrames& frames) {
  Tk& tk = tk_;
  ++build_;
  // The order must match the members of Widgets. All six are strings, so a swapped pair would
  // still compile and send commands to the wrong widget.
  w_ = Widgets{frames.tabbar, frames.body, frames.status_bar, frames.body + ".text", frames.body + ".arrows",
               frames.status_bar + ".status"};

  // Bound to Tk's "all" tag so the wheel is noticed over any widget of the program. X11
  // traditionally reports the wheel as buttons 4 (up) and 5 (down), other systems as MouseWheel
  // with a delta, so both the button number and the delta are passed.
  for (const char* seq : {"<MouseWheel>", "<Button-4>", "<Button-5>"})
    tk.bind("all", seq, [this](const Args& e) { return _wheel_anywhere(e); }, {"%W", "%X", "%Y", "%b", "%D"});

  const std::string fbg = _feed_bg();
  // The small height and width are only the requested size; packing with expand below gives the
  // text the space there is, and the text does not force the window to grow.
  tk.call({"text", w_.text, "-bg", fbg, "-fg", TEXT, "-bd", 0, "-highlightthickness", 0, "-wrap", "word", "-height", 1,
           "-width", 10, "-padx", 12, "-pady", 8, "-cursor", "arrow", "-insertwidth", 0, "-spacing1", 1,
           "-spacing3", 1, "-selectbackground", SEL});
  const std::string& arrows = w_.arrows;
  tk.call({"frame", arrows, "-bg", fbg});
  // Packed before the text because the packer hands out space in order: in a narrow window the
  // text gives way and the arrows stay visible.
  tk.call({"pack", arrows, "-side", "right", "-fill", "y", "-padx", tcl_list({"0", "4"}), "-pady", 4});
  // Takes up the spare height above the arrows, which pushes them to the bottom of the column.
  const std::string spacer = arrows + ".spacer";
  tk.call({"frame", spacer, "-bg", fbg});
  tk.call({"pack", spacer, "-side", "top", "-fill", "y", "-expand", 1});
  for (const auto& [kind, tip] : {std::pair{"up", "tip_up"}, {"down", "tip_down"}, {"bottom", "tip_bottom"}}) {
    const std::string b = _round_arrow(arrows, kind);
    tk.call({"pack", b, "-side", "top", "-pady", 1});
    window_._tip(b, pipeline_.t(tip));
  }
  tk.call({"pack", w_.text, "-side", "left", "-fill", "both", "-expand", 1});
  // A fresh text starts out following its end; the resize handler below reads this flag.
  follow_ = true;
  tk.bind(w_.text, "<MouseWheel>", [this](const Args& a) { return _wheel(wheel_event_delta("", a[0])); }, {"%D"});
  // Button events carry no delta, so one notch is given as 120 up or -120 down, the usual unit of
  // a wheel step.
  tk.bind(w_.text, "<Button-4>", [this] { return _wheel(120); });
  tk.bind(w_.text, "<Button-5>", [this] { return _wheel(-120); });
  // A new size wraps the lines differently and can move the newest one out of sight. The view
  // returns to the end only while following, so a reader who scrolled up is not pulled down.
  tk.bind(w_.text, "<Configure>", [this] {
    if (follow_) tk_.call({w_.text, "see", "end"});
  });

  // A requested width of one character keeps a long status text from widening the window; the fill
  // below stretches the label to the room available.
  tk.call({"label", w_.status, "-text", "", "-bg", BG, "-fg", MUTED, "-anchor", "w", "-width", 1});
  tk.call({"pack", w_.status, "-side", "left", "-fill", "x", "-expand", 1, "-padx", 10, "-pady", 3});
}

// Repaints what the view made and leaves the lent frames alone: for the tab bar it walks the
// children, not the bar itself. The bar is checked first because asking Tk for the children of a
// missing widget is an error.
void ChatView::restyle(const ViewLook& look) {
  Tk& tk = tk_;
  if (exists(w_.tabbar))
    for (const std::string& tab : tk.call_list({"winfo", "children", w_.tabbar})) repaint_tree(tk, tab, look.feed);
  // The chat area's frame is the window's; the text and the arrows beside it are the view's.
  repaint_tree(tk, w_.text, look.feed);
  repaint_tree(tk, w_.arrows, look.feed);
  repaint_widget(tk, w_.status, look.foot);
}

// Status line and chat text are checked separately, so either may be missing. Tk ranks tags by
// creation, a later one winning where options clash, so the order of fonts.tags matters the first
// time.
void ChatView::set_fonts(const ViewFonts& fonts) {
  Tk& tk = tk_;
  if (exists(w_.status)) tk.call({w_.status, "configure", "-font", fonts.status});
  if (!exists(w_.text)) return;
  for (const ChatTagLook& style : fonts.tags) {
    // Only options with a value are passed. Tk leaves the others as they are on the tag, so an
    // empty field does not reset an earlier font or colour.
    Words words{w_.text, "tag", "configure", style.tag};
    if (!style.font.empty()) {
      words.emplace_back("-font");
      words.emplace_back(style.font);
    }
    if (!style.foreground.empty()) {
      words.emplace_back("-foreground");
      words.emplace_back(style.foreground);
    }
    tk.call(words);
  }
}

// The layout puts the tag "selected" on all message runs of the reply target, so this one setting
// colours the whole message.
void ChatView::set_selected_fill(const std::string& fill) {
  if (exists(w_.text)) tk_.call({w_.text, "tag", "configure", "selected", "-background", fill});
}

std::optional<BackClickProbe> ChatView::probe_text(int x_root, int y_root) {
  return probe_back_click(tk_, w_.text, x_root, y_root);
}

// Gives 0 while there is no chat text, so callers must not take the result for a usable width
// unchecked.
int ChatView::chat_width() {
  return exists(w_.text) ? static_cast<int>(tk_.call_int({"winfo", "width", w_.text})) : 0;
}

}  // namespace qm
