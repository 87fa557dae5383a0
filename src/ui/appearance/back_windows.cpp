// BackPlanner's steps carried out on real windows.
#include "ui/appearance/back_windows.h"

#include <algorithm>
#include <exception>

#include "base/exception_trace.h"
#include "tk/tk.h"

namespace qm {

struct BackWindows::State {
  State(Tk& t, Platform& p, Scheduler a, BackWindowHooks h)
      : tk(t), platform(p), after(std::move(a)), hooks(std::move(h)) {}
  Tk& tk;
  Platform& platform;
  Scheduler after;
  BackWindowHooks hooks;
  BackPlanner plan;
  std::map<BackId, std::string> paths;
  std::map<BackId, AppTimer> setups;  // set-ups still to come
  AppTimer tick;
  bool click_through = false;

  bool overlay_hidden() const { return hooks.overlay_hidden && hooks.overlay_hidden(); }

  // A window that is gone: no set-up or sync reaches it again.
  void gone(BackId id) {
    paths.erase(id);
    if (auto it = setups.find(id); it != setups.end()) {
      it->second.cancel();
      setups.erase(it);
    }
  }
};

namespace {

// Runs one Tk call whose failure changes nothing worth reporting.
template <class F>
void quietly(F&& f) {
  try {
    f();
  } catch (...) {
    // Passed over: the next step and the next sync go on.
  }
}

std::string geometry(const ScreenRect& r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.left) + "+" +
         std::to_string(r.top);
}

}  // namespace

BackWindows::BackWindows(Tk& tk, Platform& platform, Scheduler after, BackWindowHooks hooks)
    : st_(std::make_shared<State>(tk, platform, std::move(after), std::move(hooks))) {}

BackWindows::~BackWindows() {
  for (auto& [id, timer] : st_->setups) timer.cancel();
  st_->tick.cancel();
}

bool BackWindows::empty() const { return st_->plan.empty(); }
const BackPlanner& BackWindows::plan() const { return st_->plan; }

std::string BackWindows::path_of(BackId id) const {
  const auto it = st_->paths.find(id);
  return it == st_->paths.end() ? std::string() : it->second;
}

std::vector<std::string> BackWindows::paths() const {
  std::vector<std::string> out;
  for (const auto& [id, path] : st_->paths) out.push_back(path);
  return out;
}

void BackWindows::_update_backs(const RegionLooks& looks, LayerSupport support) {
  State& s = *st_;
  apply_looks(s.plan.update(looks, support, s.overlay_hidden()), false);
  _sync_backs(false);
  if (s.plan.arm_tick()) arm_tick();
}

// Makes, recolours and removes windows; quiet: every failure is passed over.
void BackWindows::apply_looks(const std::vector<BackStep>& steps, bool quiet) {
  State& s = *st_;
  Tk& tk = s.tk;
  for (const BackStep& step : steps) {
    auto run = [&] {
      switch (step.action) {
        case BackAction::create: make_window(step.id, step.region); break;
        case BackAction::recolour: tk.call({path_of(step.id), "configure", "-background", step.color}); break;
        case BackAction::alpha:
          quietly([&] { tk.call({"wm", "attributes", path_of(step.id), "-alpha", step.alpha}); });
          break;
        case BackAction::destroy: {
          const std::string path = path_of(step.id);
          s.gone(step.id);
          quietly([&] { tk.call({"destroy", path}); });
          break;
        }
        default: break;
      }
    };
    if (quiet) {
      quietly(run);
    } else {
      run();
    }
  }
}

void BackWindows::make_window(BackId id, Region region) {
  State& s = *st_;
  Tk& tk = s.tk;
  const std::string path = ".qmback_" + std::string(region_name(region)) + std::to_string(id);
  s.paths[id] = path;
  tk.call({"toplevel", path, "-borderwidth", 0, "-highlightthickness", 0});
  tk.call({"wm", "geometry", path, "1x1+-32000+-32000"});
  tk.call({"wm", "overrideredirect", path, true});
  tk.call({"wm", "attributes", path, "-topmost", true});
  bind_back(tk, path, region, s.hooks.input);
  std::weak_ptr<State> weak = st_;
  // Our own destroys forget the window first; one that is still planned went from outside.
  tk.bind(path, "<Destroy>", [weak, id] {
    if (auto live = weak.lock(); live && live->paths.contains(id)) {
      live->gone(id);
      live->plan.lost(id);
    }
  });
  s.setups[id] = s.after(50, [this, weak, id] {
    if (weak.lock()) _setup_back(id);
  }, "_setup_back");
}

void BackWindows::arm_tick() {
  std::weak_ptr<State> weak = st_;
  st_->tick = st_->after(250, [this, weak] {
    if (weak.lock()) _sync_tick();
  }, "_sync_tick");
}

void BackWindows::_setup_back(BackId id) {
  State& s = *st_;
  s.setups.erase(id);
  // Destroyed before its set-up (a look changed quickly, a rebuild, another client): nothing to
  // do or report.
  if (!s.paths.contains(id)) return;
  const std::string path = path_of(id);
  bool ok = false;
  try {
    s.tk.call({"update", "idletasks"});
    if (!s.paths.contains(id)) return;
    if (!s.platform.window_handle(s.tk, path)) throw PlatformError("no native window for " + path);
    // The owner and the extended styles of a Windows window have no X11 form: a toplevel without
    // frame has no owner, takes no focus and has no taskbar entry already.
    const std::optional<double> alpha = s.plan.setup_alpha(id, s.overlay_hidden());
    s.tk.call({"wm", "attributes", path, "-alpha", alpha.value_or(0.6)});
    if (s.click_through) s.platform.set_click_through(s.tk, path, true);
    if (s.hooks.exclude_capture && s.hooks.exclude_capture()) s.platform.exclude_from_capture(s.tk, path);
    ok = true;
  } catch (...) {
    if (s.hooks.log_error) s.hooks.log_error(exception_trace("_setup_back", std::current_exception()));
  }
  s.plan.setup_done(id, ok);
  _sync_backs(false);
  _log_layers();
}

std::optional<ScreenRect> BackWindows::_region_rect(Region r) {
  State& s = *st_;
  if (!s.hooks.region_areas) return std::nullopt;
  return region_rect(s.hooks.region_areas(r));
}

namespace {

RegionRects measure(BackWindows& backs, Tk& tk, const std::string& main, const BackPlanner& plan) {
  RegionRects rects;
  bool viewable = false;
  try {
    viewable = tk.call({"winfo", "viewable", main}) == "1";
  } catch (const TclError&) {
    viewable = false;
  }
  if (!viewable) return rects;
  for (std::size_t i = 0; i < kRegions.size(); ++i) {
    const Region r = kRegions[i];
    const bool wanted = std::any_of(plan.backs().begin(), plan.backs().end(),
                                    [&](const BackRecord& b) { return b.region == r && b.set_up; });
    if (wanted) rects[i] = backs._region_rect(r);
  }
  return rects;
}

}  // namespace

// One window's failure must not keep the others from their places.
void BackWindows::apply_sync(const std::vector<BackStep>& steps) {
  State& s = *st_;
  Tk& tk = s.tk;
  std::vector<std::string> restack;
  bool moved = false;
  for (const BackStep& step : steps) {
    const std::string path = path_of(step.id);
    quietly([&] {
      switch (step.action) {
        case BackAction::place:
          tk.call({"wm", "geometry", path, geometry(step.rect)});
          if (tk.call({"wm", "state", path}) != "normal") tk.call({"wm", "deiconify", path});
          moved = true;
          restack.push_back(path);
          break;
        case BackAction::restack:
          restack.push_back(path);
          break;
        case BackAction::hide:
          tk.call({"wm", "withdraw", path});
          break;
        default:
          break;
      }
    });
  }
  // Tk moves a toplevel at idle. A restack before that makes the server report the old place,
  // which Tk then takes for a move by someone else and keeps, dropping the new one.
  if (moved) quietly([&] { tk.call({"update", "idletasks"}); });
  for (const std::string& path : restack) quietly([&] { s.platform.stack_below(tk, path, s.hooks.main); });
}

void BackWindows::_sync_backs(bool force) {
  State& s = *st_;
  apply_looks(s.plan.remake(s.overlay_hidden()), true);
  apply_sync(s.plan.sync(measure(*this, s.tk, s.hooks.main, s.plan), force));
}

void BackWindows::_sync_tick() {
  State& s = *st_;
  apply_looks(s.plan.remake(s.overlay_hidden()), true);
  const auto steps = s.plan.tick(measure(*this, s.tk, s.hooks.main, s.plan));
  if (!steps) return;  // no back window left: the tick ends here
  apply_sync(*steps);
  arm_tick();
}

void BackWindows::set_overlay_alpha(bool hidden) {
  State& s = *st_;
  for (const BackStep& step : s.plan.overlay_alpha(hidden))
    quietly([&] { s.tk.call({"wm", "attributes", path_of(step.id), "-alpha", step.alpha}); });
}

bool BackWindows::set_click_through(bool on) {
  State& s = *st_;
  s.click_through = on;
  bool ok = true;
  for (const BackRecord& b : s.plan.backs())
    if (b.set_up && !s.platform.set_click_through(s.tk, path_of(b.id), on)) ok = false;
  return ok;
}

void BackWindows::destroy_all() { apply_looks(st_->plan.destroy_all(), true); }

void BackWindows::hide_all() { apply_sync(st_->plan.sync(RegionRects{}, false)); }

void BackWindows::_log_layers() {
  State& s = *st_;
  if (s.hooks.layers_log.empty()) return;
  try {
    // Tk moves a toplevel at idle: the rectangles read below are those just given.
    s.tk.call({"update", "idletasks"});
    const auto main = s.platform.window_handle(s.tk, s.hooks.main);
    if (!main) return;
    std::vector<LayerLine> lines;
    for (const BackRecord& b : s.plan.backs()) {
      LayerLine l;
      l.region = b.region;
      l.op = b.op;
      if (b.set_up) {
        l.window = s.platform.window_state(s.tk, path_of(b.id));
        if (!l.window) return;  // the window system does not answer: no block at all
      }
      lines.push_back(l);
    }
    std::shared_ptr<Clock> fallback;
    Clock* clock = s.hooks.clock;
    if (!clock) {
      fallback = system_clock();
      clock = fallback.get();
    }
    append_layers_log(s.hooks.layers_log, layers_block(clock->local(clock->now()), *main, lines));
  } catch (...) {
    // A diagnostic that fails stays silent rather than add to the trouble.
  }
}

}  // namespace qm
