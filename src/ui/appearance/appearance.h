// The window's appearance and overlay behaviour: fonts, region looks, window styles, the window
// frame (drag, resize, lock, mode, collapse, quit) and hiding on the addon's request.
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
  // FONT from the font_family setting and the families Tk knows; a missing family is logged.
  void _resolve_font();
  void _apply_fonts();
  // The window's fonts from FONT and the font_size setting, as _apply_fonts gives them.
  WindowFonts fonts() const;

  // ---- region looks ----
  std::string _region_bg(Region r);
  void _apply_look();
  // The look and selection the settings hold now (a settings window's preview among them) shown
  // on every region, the selection fill and the tab bar.
  void show_look();

  // ---- back windows and colour-key holes ----
  void _sync_backs(bool force = false);
  void destroy_backs();
  // The main window was drawn anew or changed its size: the holes follow at idle.
  void request_hole_cut();
  // <Configure> inside the main window: the back windows and the holes follow.
  void _configured();
  // Run by the once-a-second tick: a compositing manager that came or went since the looks
  // were applied changes what a translucent look can show, so they are applied again.
  void _check_compositor();
  const KeyHoleCuts& holes() const { return *holes_; }

  // ---- window styles ----
  void _set_noactivate(bool on);
  void _exclude_from_capture();
  // One step of staying above other windows, for the once-a-second tick and whenever another
  // toplevel of the program appears: the program's dialogs and menus stay above the main window.
  // Nothing while hidden or while the main window holds the pointer grab (a posted menu of it).
  void _keep_on_top();
  // Makes a dialog window transient for the main window; while the hide has withdrawn the main
  // window, only once it shows again (Tk would withdraw the dialog with it).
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
  // Run by every poll: the automatic show 20 s after a hide.
  void _overlay_poll();
  // Hidden by withdrawing the window: nothing may map it again (a change of the frame) until shown.
  bool overlay_withdrawn() const { return overlay_.withdrawn(); }

 private:
  friend struct AppearanceTestAccess;

  // ---- region looks ----
  // What the window system offers for see-through regions, as the last _apply_look found it.
  LayerSupport layer_support();
  Look _look(Region r);
  bool _layered();
  void _apply_sel();

  // ---- back windows and window styles ----
  bool has_backs() const { return !backs_->empty(); }
  // Button 1 on the feed's back window: the message under the pointer, as a click on its text
  // in the chat view would select it.
  void _back_click(int x_root, int y_root);
  std::optional<unsigned long> _hwnd();
  void _click_through(bool on);
  // <Map> of any widget: a toplevel of the program that appears (a dialog) is kept above the main
  // window at once.
  void _toplevel_mapped(const std::string& window);

  ColorNameLookup color_lookup();
  // The program's other toplevels: the mapped ones stay above the main window, the back windows
  // directly below it.
  OwnWindows own_windows();
  // The dialogs transient for the main window are let go of it while the hide has withdrawn it,
  // so that Tk leaves them on the screen, and linked again when it shows.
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
