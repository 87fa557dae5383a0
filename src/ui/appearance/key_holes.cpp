#include "ui/appearance/key_holes.h"

#include "tk/tk.h"
#include "ui/appearance/back_windows.h"

namespace qm {

struct KeyHoleCuts::State {
  State(Tk& t, Platform& p, Scheduler a, std::string top)
      : tk(t), platform(p), after(std::move(a)), toplevel(std::move(top)) {}
  Tk& tk;
  Platform& platform;
  Scheduler after;
  std::string toplevel;
  bool layered = false;
  bool cut_once = false;  // a hole was asked for since the last reset of the shape
  long long cuts = 0;
  TimerHandle idle;
  AppTimer tick;

  void cut() {
    if (!layered) return;
    try {
      // Geometry settled at idle may have asked for redraws of its own; they come first.
      tk.call({"update", "idletasks"});
      ++cuts;
      cut_once = true;
      platform.cut_key_holes(tk, toplevel, clear_key_rgb());
    } catch (...) {
      // The window is gone or not on the screen yet; the next request or tick tries again.
    }
  }

  // The tick holds the state weakly: it ends with its owner.
  static void arm_tick(const std::shared_ptr<State>& s) {
    std::weak_ptr<State> weak = s;
    s->tick = s->after(kTickMs, [weak] {
      auto live = weak.lock();
      if (!live || !live->layered) return;
      live->cut();
      arm_tick(live);
    }, "key hole tick");
  }
};

KeyHoleCuts::KeyHoleCuts(Tk& tk, Platform& platform, Scheduler after, std::string toplevel)
    : st_(std::make_shared<State>(tk, platform, std::move(after), std::move(toplevel))) {}

KeyHoleCuts::~KeyHoleCuts() {
  st_->idle.cancel();
  st_->tick.cancel();
}

bool KeyHoleCuts::layered() const { return st_->layered; }
long long KeyHoleCuts::cuts() const { return st_->cuts; }

void KeyHoleCuts::set_layered(bool on) {
  State& s = *st_;
  if (on == s.layered) {
    request_cut();
    return;
  }
  s.layered = on;
  if (!on) {
    s.idle.cancel();
    s.tick.cancel();
    if (s.cut_once) {
      s.cut_once = false;
      try {
        s.platform.clear_key_holes(s.tk, s.toplevel);
      } catch (...) {
        // A window that is gone has no shape to reset.
      }
    }
    return;
  }
  request_cut();
  State::arm_tick(st_);
}

void KeyHoleCuts::request_cut() {
  State& s = *st_;
  if (!s.layered || s.idle.pending()) return;
  std::weak_ptr<State> weak = st_;
  s.idle = s.tk.after_idle([weak] {
    if (auto live = weak.lock()) live->cut();
  }, "key hole cut");
}

}  // namespace qm
