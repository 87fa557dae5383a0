// Everything about how the main window looks and sits on the screen, kept apart from what it shows:
// fonts, colours and see-through regions, window-manager styles, the frame's own controls and the
// addon's hide and show.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/chat_pipeline.h"
#include "app/timers.h"
#include "tk/tk.h"
#include "ui/appearance/back_windows.h"
#include "ui/appearance/font_rules.h"
#include "ui/appearance/frame_math.h"
#include "ui/appearance/key_holes.h"
#include "ui/appearance/looks.h"
#include "ui/appearance/overlay_state.h"
#include "ui/reply/reply_composer.h"
#include "ui/view/chat_view.h"
#include "ui/view/render_requests.h"
#include "ui/window/main_window.h"

namespace qm {

class Appearance {
 public:
  Appearance(Tk& tk, ChatPipeline& pipeline, MainWindow& window, ChatView& view, ReplyComposer& reply,
             RenderRequests& renders, Scheduler after);
  ~Appearance();

  // Adds the program's own font files; runs before the toolkit starts.
  static void load_bundled_fonts(Platform& platform, const ProgramPaths& paths);

  // ---- fonts ----
  // Picks FONT from the families Tk knows; a wanted family that is not there goes to the error log,
  // since it would otherwise fall back without a trace.
  void _resolve_font();
  void _apply_fonts();
  // What _apply_fonts hands out, for parts that build widgets later.
  WindowFonts fonts() const;

  // ---- region looks ----
  std::string _region_bg(Region r);
  void _apply_look();
  // Repaints everything colour-dependent from the settings as they stand, so a settings window's
  // preview shows at once.
  void show_look();

  // ---- back windows and colour-key holes ----
  void _sync_backs(bool force = false);
  void destroy_backs();
  // Asked after a redraw or a resize: the holes are cut at idle, once for a burst of requests.
  void request_hole_cut();
  // Any <Configure> inside the main window may move a region, so the back windows and holes follow.
  void _configured();
  // Polled by the status tick: a compositing manager that came or went changes what a translucent
  // look can show, and nothing else would tell us.
  void _check_compositor();
  const KeyHoleCuts& holes() const { return *holes_; }

  // ---- window styles ----
  void _set_noactivate(bool on);
  void _exclude_from_capture();
  // The window manager may lower us at any time, so this runs on every status tick and whenever
  // one of our toplevels appears; our dialogs and menus end up above the main window. Skipped
  // while hidden, and while a menu posted from the main window holds the grab.
  void _keep_on_top();
  // Deferred while the hide has withdrawn the main window: Tk would withdraw the dialog too.
  void make_transient(const std::string& window);

  // ---- the window frame ----
  void _update_mode_btn();
  void toggle_mode();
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
  // Called from the poll so a hide the addon never takes back does not last forever.
  void _overlay_poll();
  // While true, frame changes must not map the window, or they would undo the hide.
  bool overlay_withdrawn() const { return overlay_.withdrawn(); }

 private:
  friend struct AppearanceTestAccess;

  // ---- region looks ----
  // Kept from the last _apply_look; only _check_compositor updates it in between.
  LayerSupport layer_support();
  Look _look(Region r);
  bool _layered();
  void _apply_sel();

  // ---- back windows and window styles ----
  bool has_backs() const { return !backs_->empty(); }
  // A click that fell through a hole onto the feed's back window must act like one on the text.
  void _back_click(int x_root, int y_root);
  std::optional<unsigned long> _hwnd();
  void _click_through(bool on);
  // A new dialog should not wait for the next tick to come above the main window.
  void _toplevel_mapped(const std::string& window);

  ColorNameLookup color_lookup();
  // What _keep_on_top must stack: dialogs above the main window, back windows right below it.
  OwnWindows own_windows();
  // Tk withdraws transients with their master; a hide must not take the open dialogs with it.
  void unlink_transients();
  void relink_transients();
  void run_overlay_steps(const std::vector<OverlayStep>& steps);
  void overlay_step(OverlayStep step);
  void make_layers();

  Tk& tk_;
  ChatPipeline& pipeline_;
  MainWindow& window_;
  ChatView& view_;
  ReplyComposer& reply_;
  RenderRequests& renders_;
  Scheduler after_;
  std::unique_ptr<BackWindows> backs_;
  std::unique_ptr<KeyHoleCuts> holes_;
  std::optional<LayerSupport> layers_;
  std::optional<BackgroundFamily> bg_family_;
  bool noactivate_ = false;
  DragAnchor drag_;
  ResizeAnchor resize_;
  CollapseState collapse_;
  OverlayVisibility overlay_;
  std::vector<std::string> unlinked_transients_;
};

}  // namespace qm
