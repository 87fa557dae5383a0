// The main window owns the frame of every region but not what the other parts put inside: it
// hands them empty frames at each build and reaches them only through WindowActions, so it can be
// built and tested without them. What it shows of its own: header, grip, hints and notices.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/chat_pipeline.h"
#include "app/timers.h"
#include "platform/platform.h"
#include "tk/tk.h"
#include "ui/window/regions.h"
#include "ui/window/window_look.h"

namespace qm {

class UpdateSlot;

// The frames the chat view fills at each build. The status bar is shared: its right end stays
// the window's, for the grip and the update link.
struct ViewFrames {
  std::string tabbar, body, status_bar;
};

// What the window's buttons and frame ask of the parts above it; App fills these in.
struct WindowActions {
  std::function<void()> quit, toggle_collapse, toggle_mode, open_settings;
  std::function<void(int x_root, int y_root)> drag_start, drag_move, resize_start, resize_move;
  std::function<void()> remember_geometry;
  std::function<void()> configure;                       // the root window moved or changed size
  std::function<void(const std::string& rep)> build_reply;  // fills the reply area
  std::function<void(const ViewFrames& frames)> build_view;  // fills the chat area and the status bar
  std::function<int()> chat_width;                       // the chat text's width now
  std::function<void(const std::string& hint)> show_hint;  // the hover hint, empty: none
};

// Tk's native id of a window (`winfo id`); 0 when it has none.
unsigned long window_id(Tk& tk, const std::string& window);
// Where the mapped ones of the widgets are on the screen; those not mapped, or gone, are left out.
std::vector<ScreenRect> mapped_areas(Tk& tk, const std::vector<std::string>& widgets);

class MainWindow {
 public:
  MainWindow(Tk& tk, ChatPipeline& pipeline, Scheduler after);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  void set_actions(WindowActions actions) { actions_ = std::move(actions); }
  // The background a region's widgets are made with, as the appearance paints the region; BG
  // until the appearance gives one.
  void set_region_bg(std::function<std::string(Region region)> fn) { region_bg_ = std::move(fn); }
  std::string region_bg(Region region) const;

  void _place_window();
  // Destroys every widget of the window and builds them anew.
  void build_all();
  void set_window_icon(const std::string& window);
  void dark_title_bar(const std::string& window);

  // ---- what the appearance works out, on the window's own widgets ----
  void restyle(const WindowLook& look);
  void set_title_font(const std::string& font);
  void show_mode(const std::string& text, const std::string& font);
  void show_collapse_glyph(std::string_view glyph);
  // The header's own height, which a collapsed window keeps.
  int header_height();
  // Where a region's frames are on the screen now.
  std::vector<ScreenRect> region_areas(Region r);

  // ---- hover hints ----
  // Also clears the hint when the widget dies under the pointer, as no <Leave> comes then.
  void _tip(const std::string& widget, const std::string& text);
  // The header's dot in the colour of the addon link.
  void show_link_color(const std::string& color);

  // ---- lock: the window stays where it is ----
  void toggle_lock();
  // The lock button, the drag handle and the grip as the setting says.
  void _apply_lock();

  // ---- collapse ----
  bool collapsed() const { return collapsed_; }
  // A banner hidden by collapsing is held and packed again on expanding: a notice is due only
  // once, so one lost here would never be seen.
  void set_collapsed(bool on);

  // ---- notices ----
  // The request runs off the GUI thread so that a slow server never stalls the window.
  void _check_update();
  std::string donate_url() const;
  void _check_banners();
  void _update_pause_bar();
  // Set at most once by the update check's thread.
  const std::shared_ptr<UpdateSlot>& update_info() const { return update_info_; }
  // A step of the once-a-second tick: once the check knows of a newer version, the link is packed
  // into the status bar, and left alone while it is shown.
  void _show_update_link();

 private:
  friend struct MainWindowTestAccess;

  // The widgets of one build.
  struct Widgets {
    std::string border, inner, wrap, head, handle, dot, title;
    std::string btn_collapse, btn_lock, btn_mode, tabbar, tabline, body, onboard, rep, pause_row;
    std::string status_bar, grip, upd, banner, banner_x, banner_link, banner_text;
  };

  // owner: the widget whose hint it is, remembered so that its destruction can clear the hint.
  void _set_hint(const std::string& text, const std::string& owner = "");
  void _show_onboarding();
  void _open_update();
  void show_banner(const std::string& text, const std::string& link = "", const std::string& url = "");
  void _hide_banner();
  bool banner_shown() const;
  void _banner_open();
  void _build_ui();
  bool exists(const std::string& widget);
  void pack_regions();
  void pack_banner();

  Tk& tk_;
  ChatPipeline& pipeline_;
  Scheduler after_;
  WindowActions actions_;
  std::function<std::string(Region)> region_bg_;
  Widgets w_;
  std::string title_icon_;
  int build_count_ = 0;
  bool collapsed_ = false;
  bool banner_held_ = false;  // a banner was showing when the window collapsed
  std::string hint_owner_;
  std::optional<std::string> banner_url_;
  std::shared_ptr<UpdateSlot> update_info_;
  AppTimer onboard_job_;
};

}  // namespace qm
