// Everything that shows the chat itself, plus the status line beside it. The view builds into
// frames the main window lends it at each build and reaches the window's own widgets only through
// its methods, so that neither needs to know how the other is laid out.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chat_pipeline.h"
#include "app/timers.h"
#include "settings/tables.h"
#include "tk/tk.h"
#include "ui/view/render_requests.h"
#include "ui/view/reply_target.h"
#include "ui/view/text_probe.h"
#include "ui/window/main_window.h"
#include "ui/window/repaint.h"

namespace qm {

struct TabView;
struct ViewState;

// The backgrounds of the view's widgets in the chat area and in the status bar.
struct ViewLook {
  RegionPaint feed, foot;
};

// One style of the chat text: a font (a named font or a description; empty: none of its own) and
// a text colour (empty: none of its own).
struct ChatTagLook {
  std::string tag, font, foreground;
};

// The view's fonts: the status line's, and the chat text's styles in the order they are made.
struct ViewFonts {
  std::string status;
  std::vector<ChatTagLook> tags;
};

class ChatView {
 public:
  ChatView(Tk& tk, ChatPipeline& pipeline, MainWindow& window, ReplyTarget& reply, RenderRequests& renders,
           Scheduler after);
  ~ChatView();
  ChatView(const ChatView&) = delete;
  ChatView& operator=(const ChatView&) = delete;

  // The tab editor on a tab index, or on a new tab.
  void set_tab_editor(std::function<void(std::optional<long long>)> open) { open_tab_editor_ = std::move(open); }

  // Builds the chat text, its scroll arrows and the status line into the frames of a new build.
  void build(const ViewFrames& frames);
  // Only the answer to RenderRequests calls this, so that many asks cost one redraw.
  void render();
  void rebuild_tabs();
  // Another tab became the active one: the view follows its newest line and draws it.
  void tab_selected();
  // For a font change: the next redraw configures the colour and link tags afresh.
  void forget_tag_looks();

  // ---- what the appearance works out, on the view's own widgets ----
  void restyle(const ViewLook& look);
  void set_fonts(const ViewFonts& fonts);
  // The selected message's background; empty: none.
  void set_selected_fill(const std::string& fill);
  // What the chat text shows at a point of the screen; nullopt outside it.
  std::optional<BackClickProbe> probe_text(int x_root, int y_root);
  int chat_width();

  // The wheel over the chat area, or over the window behind it.
  std::string _wheel(long long delta);

  // ---- status line ----
  // A step of the once-a-second tick: the addon link state worked out and shown.
  void _link_tick();
  // The status line has room for one text: a hint, while set, hides the link state.
  void show_hint(const std::string& hint);
  const std::string& hover_hint() const { return hover_hint_; }

 private:
  friend struct ChatViewTestAccess;

  // The widgets of one build: the frames handed in, and what the view made inside them.
  struct Widgets {
    std::string tabbar, body, status_bar, text, arrows, status;
  };

  bool exists(const std::string& widget);
  // ---- scrolling ----
  bool wheel_hover_enabled();
  // Tk's %W %X %Y %b %D of a wheel event anywhere in the program.
  std::string _wheel_anywhere(const Args& e);
  // follow = the chat view's bottom edge shows the end (the second yview fraction above 0.995).
  void _upd_follow();
  void follow_later(int ms);
  std::string _round_arrow(const std::string& parent, const std::string& kind);
  // ---- status line ----
  void _render_status();

  std::string _feed_bg() const { return window_.region_bg(Region::feed); }
  // x_root, y_root of the right click.
  void message_menu(const Args& xy, long long id);
  void _tab_menu(const Args& xy, long long index);
  // The next render writes the view and the tab bar afresh.
  void forget_drawn();
  std::string _tab_widget(const std::string& parent, const TabView& tab);
  // Posts menu at the screen position and leaves the pointer grab to Tk, which is what closes the
  // menu on a click outside it.
  void _popup(const std::string& menu, const Args& xy);

  Tk& tk_;
  ChatPipeline& pipeline_;
  MainWindow& window_;
  ReplyTarget& reply_;
  RenderRequests& renders_;
  Scheduler after_;
  Widgets w_;
  int build_ = 0;  // grows with every build; a timer of an earlier one does nothing
  bool follow_ = true;
  bool wheel_ok_ = true;
  std::function<void(std::optional<long long>)> open_tab_editor_;
  // What the chat view and the tab bar show now, and which message tags carry their bindings;
  // redraws compare against it instead of starting afresh.
  std::unique_ptr<ViewState> view_;
  // Colour and link tags configured in the chat view: tag name -> its colour.
  std::map<std::string, std::string> color_tags_, link_tags_;
  std::string msg_menu_, tab_menu_path_;
  std::string hover_hint_;
  std::string link_key_ = "st_wait";
  std::string link_col_ = MUTED;
  double seen_addon_ = 0.0;
};

}  // namespace qm
