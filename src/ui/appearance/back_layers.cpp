// The appearance's side of the see-through regions: it owns the back windows and the key holes
// and gives them what they need to know of the window, the view and the reply.
#include <algorithm>

#include "settings/tables.h"
#include "ui/appearance/appearance.h"

namespace qm {

void Appearance::make_layers() {
  BackWindowHooks hooks;
  hooks.region_areas = [this](Region r) { return window_.region_areas(r); };
  hooks.overlay_hidden = [this] { return overlay_.hidden(); };
  hooks.exclude_capture = [this] { return setting_bool(pipeline_.settings(), "exclude_capture"); };
  hooks.log_error = [this](const std::string& trace) { pipeline_._log_error(trace); };
  hooks.input.wheel = [this](long long delta) { return view_._wheel(delta); };
  hooks.input.click = [this](int x, int y) { _back_click(x, y); };
  hooks.input.drag_start = [this](int x, int y) { _drag_start(x, y); };
  hooks.input.drag_move = [this](int x, int y) { _drag_move(x, y); };
  hooks.input.drag_end = [this] { _remember_geometry(); };
  hooks.layers_log = pipeline_.options().paths.data_dir / "layers.log";
  hooks.clock = &pipeline_.clock();
  backs_ = std::make_unique<BackWindows>(tk_, pipeline_.platform(), after_, std::move(hooks));
  holes_ = std::make_unique<KeyHoleCuts>(tk_, pipeline_.platform(), after_);
}

void Appearance::_sync_backs(bool force) { backs_->_sync_backs(force); }

void Appearance::destroy_backs() { backs_->destroy_all(); }

void Appearance::request_hole_cut() { holes_->request_cut(); }

void Appearance::_configured() {
  if (has_backs()) _sync_backs();
  request_hole_cut();
}

void Appearance::_check_compositor() {
  if (!layers_ || !layers_->holes || overlay_.hidden()) return;
  bool present = false;
  try {
    present = pipeline_.platform().compositor_present(tk_).value_or(false);
  } catch (...) {
    return;
  }
  if (present == layers_->translucency) return;
  layers_->translucency = present;
  const RegionLooks looks = region_looks(pipeline_.settings(), color_lookup());
  // Fully clear and opaque regions look the same with or without a compositor.
  if (std::none_of(looks.begin(), looks.end(), [](const Look& l) { return l.op > 0 && l.op < 100; })) return;
  _apply_look();
  _apply_sel();
  view_.rebuild_tabs();
}

void Appearance::_back_click(int x_root, int y_root) {
  const std::optional<BackClickProbe> probe = view_.probe_text(x_root, y_root);
  if (!probe) return;
  const std::optional<long long> id = back_click_message(*probe);
  if (!id) return;
  if (MsgPtr m = pipeline_._find_msg(*id); m && !NO_REPLY.contains(m->code)) reply_.click_message(m);
}

}  // namespace qm
