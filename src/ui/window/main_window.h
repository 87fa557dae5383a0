// The main window: its place on the screen, its frame and regions (header, tab bar and chat area,
// reply area, status bar, banner bar), hover hints, scrolling, the first-run panel, the update
// check, the banner notices and the pause notice. The parts above it draw into its regions and
// give it the actions of its header buttons.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/chat_pipeline.h"
#include "app/timers.h"
#include "tk/tk.h"

namespace qm {

class UpdateSlot;

// What the window's buttons and frame ask of the parts above it; App fills these in.
struct WindowActions {
  std::function<void()> quit, toggle_collapse, toggle_lock, toggle_mode, open_settings;
  std::function<void(int x_root, int y_root)> drag_start, drag_move, resize_start, resize_move;
  std::function<void()> remember_geometry;
  std::function<void()> configure;                       // the root window moved or changed size
  std::function<void(const std::string& rep)> build_reply;  // fills the reply area
  std::function<void()> hint_changed;                    // the hover hint changed
};

// The widgets of one build, for the parts that draw into them or style them.
struct WindowWidgets {
  std::string border, inner, wrap, head, handle, dot, title;
  std::string btn_collapse, btn_lock, btn_mode, tabbar, tabline, body, text, rep, pause_row;
  std::string status_bar, grip, upd, status, banner, banner_x, banner_link, banner_text;
};

// Tk's native id of a window (`winfo id`); 0 when it has none.
unsigned long window_id(Tk& tk, const std::string& window);

class MainWindow {
 public:
  MainWindow(Tk& tk, ChatPipeline& pipeline, Scheduler after);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  void set_actions(WindowActions actions) { actions_ = std::move(actions); }
  // The background a region's widgets are made with ("head", "feed", "foot"), as the appearance
  // paints the region; until one is given, the feed's look colour.
  void set_region_bg(std::function<std::string(std::string_view region)> fn) { region_bg_ = std::move(fn); }
  std::string region_bg(std::string_view region) const;
  const WindowWidgets& widgets() const { return w_; }

  void _place_window();
  // Destroys every widget of the window and builds them anew.
  void build_all();
  void set_window_icon(const std::string& window);
  void dark_title_bar(const std::string& window);
  bool wheel_ok() const { return wheel_ok_; }

  // ---- hover hints ----
  // The hint shows while the pointer is over widget, and goes with the widget.
  void _tip(const std::string& widget, const std::string& text);
  // owner: the widget whose hint it is, if any.
  void _set_hint(const std::string& text, const std::string& owner = "");
  const std::string& hover_hint() const { return hover_hint_; }

  // ---- scrolling ----
  std::string _wheel(long long delta);
  bool follow() const { return follow_; }
  void set_follow(bool on) { follow_ = on; }

  // ---- collapse: the regions below the header are taken away ----
  bool collapsed() const { return collapsed_; }
  // Collapsing takes the regions below the header away, the banner bar with them; expanding packs
  // them again and brings back a banner that was showing, as a banner that was seen once never
  // falls due again.
  void set_collapsed(bool on);

  // ---- notices ----
  // Starts the update check (outside demo mode): the request runs on its own thread.
  void _check_update();
  std::string donate_url() const;
  void _check_banners();
  void _update_pause_bar();
  // Set at most once by the update check's thread.
  const std::shared_ptr<UpdateSlot>& update_info() const { return update_info_; }

 private:
  friend struct MainWindowTestAccess;

  bool wheel_hover_enabled();
  // Tk's %W %X %Y %b %D of a wheel event anywhere in the program.
  std::string _wheel_anywhere(const Args& e);
  // follow = the chat view's bottom edge shows the end (the second yview fraction above 0.995).
  void _upd_follow();
  void _show_onboarding();
  void _open_update();
  void show_banner(const std::string& text, const std::string& link = "", const std::string& url = "");
  void _hide_banner();
  bool banner_shown() const;
  void _banner_open();
  void _build_ui();
  std::string _round_arrow(const std::string& parent, const std::string& kind);
  void follow_later(int ms);
  // The regions below the header, in their places.
  void pack_regions();
  void pack_banner();

  Tk& tk_;
  ChatPipeline& pipeline_;
  Scheduler after_;
  WindowActions actions_;
  std::function<std::string(std::string_view)> region_bg_;
  WindowWidgets w_;
  std::string title_icon_;
  int build_count_ = 0;
  bool wheel_ok_ = true;
  bool follow_ = true;
  bool collapsed_ = false;
  bool banner_held_ = false;  // a banner was showing when the window collapsed
  std::string hover_hint_;
  std::string hint_owner_;
  std::optional<std::string> banner_url_;
  std::shared_ptr<UpdateSlot> update_info_;
  AppTimer onboard_job_;
};

}  // namespace qm
