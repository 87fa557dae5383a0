// The colour-key cut runs at idle after every change of the main window's content or size and on
// the 250 ms tick, so it has to stay well inside one frame. A 480x400 window on an X server of its
// own (Xvfb, with and without xcompmgr) over a full-screen game window: an opaque title strip and
// reply strip around a chat view in the colour key, full of chat lines, as a translucent feed is
// drawn (about 14000 rectangles of kept pixels). Without a compositing manager the server also
// paints the background of the windows below into every piece a cut uncovers, so a window below
// with a background of its own costs far more there (tens to hundreds of milliseconds); a
// translucent feed needs a compositing manager anyway.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/x11/x11_platform.h"
#include "support/private_x.h"
#include "tk/tk.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>

namespace {

constexpr std::uint32_t kKey = 0x010203;

struct Scene {
  qm::test::PrivateX x;
  std::unique_ptr<qm::Tk> tk;
  std::shared_ptr<qm::Platform> platform = qm::make_x11_platform();
  int lines = 0;

  Scene() {
    if (!x.ok()) return;
    tk = std::make_unique<qm::Tk>();
    qm::Tk& t = *tk;
    // The game below, a client of its own: a window that draws itself, with no background for
    // the server to paint into what the holes uncover.
    Display* d = x.probe();
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixmap = None;
    const Window game = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1280, 800, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWOverrideRedirect | CWBackPixmap, &attrs);
    XMapWindow(d, game);
    XSync(d, False);
    t.call({"wm", "overrideredirect", ".", true});
    t.call({"wm", "geometry", ".", "480x400+100+100"});
    t.call({".", "configure", "-background", "#010203"});
    t.call({"frame", ".head", "-background", "#1a1a1a", "-height", 26});
    t.call({"pack", ".head", "-fill", "x"});
    t.call({"label", ".head.title", "-text", "Quillmot Ruvi", "-fg", "#e0e0e0", "-bg", "#1a1a1a"});
    t.call({"pack", ".head.title", "-side", "left"});
    t.call({"frame", ".foot", "-background", "#1a1a1a", "-height", 60});
    t.call({"pack", ".foot", "-side", "bottom", "-fill", "x"});
    t.call({"entry", ".foot.e", "-bg", "#2a2a2a", "-fg", "white"});
    t.call({"pack", ".foot.e", "-fill", "x", "-padx", 6, "-pady", 6});
    t.call({"text", ".feed", "-background", "#010203", "-foreground", "#f0f0f0", "-borderwidth", 0,
            "-highlightthickness", 0, "-wrap", "word", "-font", "Helvetica 10"});
    t.call({"pack", ".feed", "-fill", "both", "-expand", true});
    for (int i = 0; i < 40; ++i) add_line();
    t.update();
    t.call({"raise", "."});
    t.update();
    XSync(d, False);
  }

  void add_line() {
    ++lines;
    tk->call({".feed", "insert", "end",
              "[12:" + std::to_string(10 + lines % 50) + "] Player" + std::to_string(lines % 17) +
                  ": Suche Gruppe für [Die Todesminen], wer hat Lust? " + std::to_string(lines) + "\n"});
    tk->call({".feed", "see", "end"});
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

bool ready(benchmark::State& state, bool compositor) {
  Scene& s = scene();
  if (!s.tk) {
    state.SkipWithError("Xvfb did not start");
    return false;
  }
  if (compositor && !s.x.compositor_owner() && !s.x.start_compositor()) {
    state.SkipWithError("xcompmgr did not start");
    return false;
  }
  if (!compositor && s.x.compositor_owner()) s.x.stop_compositor();
  s.tk->update();
  if (!s.platform->cut_key_holes(*s.tk, ".", kKey)) {
    state.SkipWithError("the window cannot be cut");
    return false;
  }
  return true;
}

// A new chat line drawn, then the cut: what the idle re-cut after a content change costs.
void BM_ShapeRecut(benchmark::State& state) {
  const bool compositor = state.range(0) != 0;
  if (!ready(state, compositor)) return;
  Scene& s = scene();
  for (auto _ : state) {
    state.PauseTiming();
    s.add_line();
    s.tk->update();
    state.ResumeTiming();
    benchmark::DoNotOptimize(s.platform->cut_key_holes(*s.tk, ".", kKey));
  }
  state.SetLabel(compositor ? "xcompmgr" : "no compositor");
}
BENCHMARK(BM_ShapeRecut)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The tick's cut of a window that has not changed: read and compare, nothing sent.
void BM_ShapeRecutUnchanged(benchmark::State& state) {
  const bool compositor = state.range(0) != 0;
  if (!ready(state, compositor)) return;
  Scene& s = scene();
  for (auto _ : state) benchmark::DoNotOptimize(s.platform->cut_key_holes(*s.tk, ".", kKey));
  state.SetLabel(compositor ? "xcompmgr" : "no compositor");
}
BENCHMARK(BM_ShapeRecutUnchanged)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
