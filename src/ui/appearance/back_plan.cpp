// The back windows' choices as plain data, so they can be tested without a display.
#include <algorithm>

#include "settings/tables.h"
#include "ui/appearance/back_windows.h"

namespace qm {
namespace {

std::size_t index_of(Region r) { return static_cast<std::size_t>(std::find(kRegions.begin(), kRegions.end(), r) - kRegions.begin()); }

BackStep step(BackAction action, const BackRecord& b) {
  BackStep s;
  s.action = action;
  s.id = b.id;
  s.region = b.region;
  return s;
}

// The recolour and alpha steps that give b its look.
void append_look(std::vector<BackStep>& out, const BackRecord& b, bool overlay_hidden) {
  BackStep recolour = step(BackAction::recolour, b);
  recolour.color = b.color;
  out.push_back(recolour);
  BackStep alpha = step(BackAction::alpha, b);
  alpha.alpha = overlay_hidden ? 0.0 : b.op;
  out.push_back(alpha);
}

// A new window for b: made, then given its look.
void append_made(std::vector<BackStep>& out, const BackRecord& b, bool overlay_hidden) {
  out.push_back(step(BackAction::create, b));
  append_look(out, b, overlay_hidden);
}

}  // namespace

std::uint32_t clear_key_rgb() {
  const Rgb c = hex_color_rgb(CLEAR_KEY).value_or(Rgb{1, 2, 3});
  return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | static_cast<std::uint32_t>(c.b);
}

RegionLooks region_looks(const Settings& s, const ColorNameLookup& lookup) {
  RegionLooks out;
  for (std::size_t i = 0; i < kRegions.size(); ++i) out[i] = region_look(s, kRegions[i], lookup);
  return out;
}

std::optional<ScreenRect> region_rect(const std::vector<ScreenRect>& mapped_roots) {
  if (mapped_roots.empty()) return std::nullopt;
  int x = mapped_roots.front().left, y = mapped_roots.front().top;
  int x2 = x + mapped_roots.front().width, y2 = y + mapped_roots.front().height;
  for (const ScreenRect& r : mapped_roots) {
    x = std::min(x, r.left);
    y = std::min(y, r.top);
    x2 = std::max(x2, r.left + r.width);
    y2 = std::max(y2, r.top + r.height);
  }
  if (x2 - x < 2 || y2 - y < 2) return std::nullopt;
  return ScreenRect{x, y, x2 - x, y2 - y};
}

std::vector<BackStep> BackPlanner::update(const RegionLooks& looks, LayerSupport support, bool overlay_hidden) {
  std::vector<BackStep> out;
  for (Region r : kRegions) {
    const Look& look = looks[index_of(r)];
    auto it = std::find_if(backs_.begin(), backs_.end(), [&](const BackRecord& b) { return b.region == r; });
    if (it != backs_.end() && it->lost) {
      // Its window is gone already; the look at hand decides whether a new one replaces it.
      backs_.erase(it);
      it = backs_.end();
    }
    if (!needs_back_window(look, support)) {
      if (it != backs_.end()) {
        out.push_back(step(BackAction::destroy, *it));
        backs_.erase(it);
      }
      continue;
    }
    const bool made = it == backs_.end();
    if (made) {
      BackRecord b;
      b.id = next_id_++;
      b.region = r;
      backs_.push_back(b);
      it = std::prev(backs_.end());
    }
    it->color = look.color;
    it->op = back_alpha(look);
    if (made) {
      append_made(out, *it, overlay_hidden);
    } else {
      append_look(out, *it, overlay_hidden);
    }
  }
  return out;
}

bool BackPlanner::arm_tick() {
  if (ticking_) return false;
  ticking_ = true;
  return true;
}

const BackRecord* BackPlanner::find(BackId id) const {
  const auto it = std::find_if(backs_.begin(), backs_.end(), [&](const BackRecord& b) { return b.id == id; });
  return it == backs_.end() ? nullptr : &*it;
}

BackRecord* BackPlanner::find_mut(BackId id) { return const_cast<BackRecord*>(find(id)); }

std::optional<double> BackPlanner::setup_alpha(BackId id, bool overlay_hidden) const {
  const BackRecord* b = find(id);
  if (!b || b->lost) return std::nullopt;
  return overlay_hidden ? 0.0 : b->op;
}

void BackPlanner::setup_done(BackId id, bool ok) {
  if (BackRecord* b = find_mut(id); b && ok && !b->lost) {
    b->set_up = true;
    b->rect.reset();
  }
}

std::vector<BackStep> BackPlanner::sync(const RegionRects& rects, bool force) {
  std::vector<BackStep> out;
  for (BackRecord& b : backs_) {
    if (!b.set_up) continue;
    const std::optional<ScreenRect>& rect = rects[index_of(b.region)];
    if (!rect) {
      if (b.rect) {
        out.push_back(step(BackAction::hide, b));
        b.rect.reset();
      }
    } else if (b.rect != rect) {
      BackStep place = step(BackAction::place, b);
      place.rect = *rect;
      out.push_back(place);
      b.rect = rect;
    } else if (force) {
      out.push_back(step(BackAction::restack, b));
    }
  }
  return out;
}

std::optional<std::vector<BackStep>> BackPlanner::tick(const RegionRects& rects) {
  if (backs_.empty()) {
    ticking_ = false;
    return std::nullopt;
  }
  ++tick_n_;
  return sync(rects, tick_n_ % 4 == 0);
}

std::vector<BackStep> BackPlanner::overlay_alpha(bool hidden) const {
  std::vector<BackStep> out;
  for (const BackRecord& b : backs_) {
    BackStep s = step(BackAction::alpha, b);
    s.alpha = hidden ? 0.0 : b.op;
    out.push_back(s);
  }
  return out;
}

std::vector<BackStep> BackPlanner::destroy_all() {
  std::vector<BackStep> out;
  for (const BackRecord& b : backs_) out.push_back(step(BackAction::destroy, b));
  backs_.clear();
  return out;
}

void BackPlanner::lost(BackId id) {
  if (BackRecord* b = find_mut(id)) {
    b->lost = true;
    b->set_up = false;
    b->rect.reset();
  }
}

std::vector<BackStep> BackPlanner::remake(bool overlay_hidden) {
  std::vector<BackStep> out;
  std::vector<BackRecord> made;
  std::erase_if(backs_, [&](const BackRecord& b) {
    if (!b.lost) return false;
    BackRecord fresh;
    fresh.id = next_id_++;
    fresh.region = b.region;
    fresh.color = b.color;
    fresh.op = b.op;
    made.push_back(fresh);
    return true;
  });
  for (const BackRecord& b : made) {
    backs_.push_back(b);
    append_made(out, b, overlay_hidden);
  }
  return out;
}

}  // namespace qm
