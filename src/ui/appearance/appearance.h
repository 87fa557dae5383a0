// The window's appearance and overlay behaviour: fonts, region looks, window styles, the window
// frame (drag, resize, lock, mode, collapse, quit) and hiding on the addon's request.
#pragma once
#include <map>
#include <string>
#include <utility>

#include "app/chat_pipeline.h"
#include "app/timers.h"
#include "tk/tk.h"
#include "ui/reply/reply_composer.h"
#include "ui/view/chat_view.h"
#include "ui/window/main_window.h"

namespace qm {

// The translucent window behind one window region.
struct BackWindow {
  std::string path;
};

class Appearance {
 public:
  Appearance(Tk& tk, ChatPipeline& pipeline, MainWindow& window, ChatView& view, ReplyComposer& reply,
             Scheduler after);

  // Adds the program's own font files; runs before the toolkit starts.
  static void load_bundled_fonts(Platform& platform, const ProgramPaths& paths);

  // ---- fonts and looks ----
  void _resolve_font();
  void _apply_fonts();
  void _apply_sel();
  void _apply_look();

  // ---- back windows ----
  void _sync_backs(bool force = false);
  bool has_backs() const { return !backs_.empty(); }
  void destroy_backs();

  // ---- window styles ----
  void _set_noactivate(bool on);
  void _exclude_from_capture();

  // ---- the window frame ----
  void _apply_lock();
  void _update_mode_btn();
  void toggle_mode();
  void toggle_lock();
  void toggle_collapse();
  void _drag_start(int x_root, int y_root);
  void _drag_move(int x_root, int y_root);
  void _resize_start(int x_root, int y_root);
  void _resize_move(int x_root, int y_root);
  void _remember_geometry();
  void quit();

  // ---- overlay hide and show ----
  void _overlay_hide();
  void _overlay_show();
  bool overlay_hidden() const { return overlay_hidden_; }

 private:
  Tk& tk_;
  ChatPipeline& pipeline_;
  MainWindow& window_;
  ChatView& view_;
  ReplyComposer& reply_;
  Scheduler after_;
  std::map<std::string, BackWindow> backs_;
  std::pair<int, int> drag_off_{0, 0};
  int resize_x_ = 0, resize_y_ = 0, resize_w_ = 0, resize_h_ = 0;  // where a resize started
  std::string collapse_geometry_;
  bool overlay_hidden_ = false;
  AppTimer overlay_job_;
};

}  // namespace qm
