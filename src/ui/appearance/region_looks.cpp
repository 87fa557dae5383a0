// The looks worked out in looks.h handed to the parts that own the widgets; each part repaints
// its own.
#include "base/pytext.h"
#include "settings/tables.h"
#include "ui/appearance/appearance.h"

namespace qm {

ColorNameLookup Appearance::color_lookup() {
  return [this](std::string_view name) -> std::optional<Rgb> {
    try {
      const std::vector<std::string> rgb = tk_.call_list({"winfo", "rgb", ".", name});
      if (rgb.size() != 3) return std::nullopt;
      // Tk answers 16 bits a channel; the looks work in 8.
      Rgb c;
      c.r = static_cast<int>(py_int(rgb[0]).value_or(0) >> 8);
      c.g = static_cast<int>(py_int(rgb[1]).value_or(0) >> 8);
      c.b = static_cast<int>(py_int(rgb[2]).value_or(0) >> 8);
      return c;
    } catch (const TclError&) {
      return std::nullopt;
    }
  };
}

LayerSupport Appearance::layer_support() {
  if (!layers_) {
    Platform& p = pipeline_.platform();
    layers_ = LayerSupport{p.layers_supported(tk_), p.compositor_present(tk_).value_or(false)};
  }
  return *layers_;
}

Look Appearance::_look(Region r) { return region_look(pipeline_.settings(), r, color_lookup()); }

std::string Appearance::_region_bg(Region r) { return region_bg(_look(r), layer_support()); }

bool Appearance::_layered() { return is_layered(pipeline_.settings(), layer_support(), color_lookup()); }

void Appearance::_apply_sel() {
  const ColorNameLookup lookup = color_lookup();
  view_.set_selected_fill(
      selected_fill(selection_look(pipeline_.settings(), lookup), region_look(pipeline_.settings(), Region::feed, lookup)));
}

void Appearance::_apply_look() {
  const ColorNameLookup lookup = color_lookup();
  if (!bg_family_) bg_family_.emplace();
  for (std::string_view key : LOOK_KEYS) bg_family_->add(stored_look(pipeline_.settings(), key, lookup).color);
  layers_.reset();  // a compositing manager may have come or gone since
  const bool layered = _layered();
  auto paint = [this](Region r) { return RegionPaint{_region_bg(r), *bg_family_}; };
  const WindowLook look{layered, paint(Region::head), paint(Region::feed), paint(Region::foot)};
  window_.restyle(look);
  view_.restyle(ViewLook{look.feed, look.foot});
  reply_.restyle(look.foot);
  // The holes are cut at idle, after the repaint above has drawn CLEAR_KEY.
  holes_->set_layered(layered);
  backs_->_update_backs(region_looks(pipeline_.settings(), lookup), layer_support());
}

void Appearance::show_look() {
  _apply_look();
  _apply_sel();
  view_.rebuild_tabs();
}

}  // namespace qm
