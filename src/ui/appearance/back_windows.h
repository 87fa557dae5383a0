// Translucent back windows: a window region that is a colour-key hole gets a borderless window of
// its look's colour, at the look's opacity, stacked directly below the main window over the
// region's rectangle, so that the region shows a tinted see-through background while its text
// stays opaque. Also the input that lands on such a window and the diagnostic layers.log.
//
// BackPlanner decides, without widgets, what to do with the back windows; BackWindows carries it
// out with Tk and the platform layer. Both run on the GUI thread.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/timers.h"
#include "base/clock.h"
#include "platform/platform.h"
#include "ui/appearance/looks.h"
#include "ui/view/text_probe.h"

namespace qm {

class Tk;

// Tells back windows apart: a new window of a region never has the id of an earlier one, so a
// set-up or a tick meant for a window that is gone never reaches its successor.
using BackId = std::uint64_t;

// One back window as the planner knows it.
struct BackRecord {
  BackId id = 0;
  Region region = Region::head;
  std::string color;
  double op = 0.6;                 // the wanted alpha, 0.0 to 1.0; kept while the overlay is hidden
  bool set_up = false;             // its set-up found the native window; only then is it placed
  bool lost = false;               // destroyed by someone else: made anew at the next sync
  std::optional<ScreenRect> rect;  // where it was placed last; nullopt: not placed, or hidden
  bool operator==(const BackRecord&) const = default;
};

enum class BackAction {
  create,    // a toplevel without frame, 1x1 far off screen; its set-up follows 50 ms later
  recolour,  // background = color
  alpha,     // shown alpha = alpha
  destroy,
  place,     // move and size to rect, show, and stack directly below the main window
  restack,   // stack directly below the main window again, in place
  hide,
};

struct BackStep {
  BackAction action = BackAction::create;
  BackId id = 0;
  Region region = Region::head;
  std::string color;  // recolour
  double alpha = 0;   // alpha
  ScreenRect rect;    // place
  bool operator==(const BackStep&) const = default;
};

// By region (head, feed, foot, as kRegions): the looks, and the rectangles on the screen
// (nullopt: the region is not visible).
using RegionLooks = std::array<Look, 3>;
using RegionRects = std::array<std::optional<ScreenRect>, 3>;

// CLEAR_KEY as the platform layer's colour-key holes take it (0xRRGGBB).
std::uint32_t clear_key_rgb();

// The looks of the three regions from the settings.
RegionLooks region_looks(const Settings& s, const ColorNameLookup& lookup = {});

// The rectangle around the mapped roots of a region (each x, y, width, height on the screen);
// nullopt when none is mapped or the rectangle is under 2 pixels wide or high.
std::optional<ScreenRect> region_rect(const std::vector<ScreenRect>& mapped_roots);

class BackPlanner {
 public:
  // Makes, recolours or removes the back windows to match the looks, region by region: a region
  // that needs one (a hole with translucency, opacity 1..99) and has none gets one (create), one
  // that no longer needs it loses it (destroy); each needed one is recoloured and given its alpha,
  // 0 while the overlay is hidden (its wanted alpha is kept). New windows come last in backs().
  std::vector<BackStep> update(const RegionLooks& looks, LayerSupport support, bool overlay_hidden);
  // Whether the caller arms the 250 ms tick now: true once, until a tick finds no window.
  bool arm_tick();
  // The set-up of window id is due: the alpha to give it (0 while the overlay is hidden), or
  // nullopt when that window is gone, so there is nothing to set up and nothing to report.
  std::optional<double> setup_alpha(BackId id, bool overlay_hidden) const;
  // The set-up's result; a window whose set-up failed stays where it was made and is never placed.
  void setup_done(BackId id, bool ok);
  // Places, stacks or hides every set-up window for the regions' rectangles: a window is moved
  // only when its region's rectangle changed; force restacks the others in place.
  std::vector<BackStep> sync(const RegionRects& rects, bool force);
  // The tick: nullopt when no window is left (the tick stops and is not armed again); else the
  // sync of this tick, forced every fourth tick, and the tick is armed again.
  std::optional<std::vector<BackStep>> tick(const RegionRects& rects);
  // Overlay hide (every window's shown alpha 0) and show (its wanted alpha again).
  std::vector<BackStep> overlay_alpha(bool hidden) const;
  // Every window destroyed (a rebuild of the main window, quitting).
  std::vector<BackStep> destroy_all();
  // A window destroyed by someone else (another X client, Tk's own teardown): its region still
  // needs one, which the next sync makes.
  void lost(BackId id);
  // The windows that replace the lost ones, as update makes them: each a new id, last in backs(),
  // with the colour and the alpha of the one it replaces (0 while the overlay is hidden).
  std::vector<BackStep> remake(bool overlay_hidden);

  const std::vector<BackRecord>& backs() const { return backs_; }
  const BackRecord* find(BackId id) const;
  bool empty() const { return backs_.empty(); }
  bool ticking() const { return ticking_; }
  long long ticks() const { return tick_n_; }

 private:
  BackRecord* find_mut(BackId id);
  std::vector<BackRecord> backs_;  // in order of creation
  BackId next_id_ = 1;
  bool ticking_ = false;
  long long tick_n_ = 0;
};

// ---- input that reaches a back window ----

// The id of the message a click on the feed's back window selects: the first tag "m" + digits
// at the point, as the chat view's own bindings would find it. Those take the character nearest
// the point when it lies inside the text area, beside a short line's end too; in the padding and
// below the last display line they find no character and so no message.
std::optional<long long> back_click_message(const BackClickProbe& probe);

// The handlers bound on the back windows: the wheel on all of them, button 1 on the feed's, and
// press, drag and release on the head's. wheel gets the delta (+120 a notch up) and returns its
// Tcl result ("break" ends the event).
struct BackInput {
  std::function<std::string(long long delta)> wheel;
  std::function<void(int x_root, int y_root)> click;
  std::function<void(int x_root, int y_root)> drag_start, drag_move;
  std::function<void()> drag_end;
};
void bind_back(Tk& tk, const std::string& path, Region region, const BackInput& input);

// ---- the layer log ----

// One back window's line of a layers.log block.
struct LayerLine {
  Region region = Region::head;
  std::optional<WindowState> window;  // nullopt: not set up
  double op = 0.6;
};

// "--- <date time>  main=<main window handle>" and one line per back window, in order:
// "<region>: no hwnd", or "<region>: hwnd=<id> visible=<1|0> rect=(<left>,<top>,<right>,<bottom>)
// op=<wanted alpha>"; ids in decimal, the date and time as errors.log writes them, and a line end
// after every line.
std::string layers_block(const LocalTime& t, unsigned long main_handle, const std::vector<LayerLine>& lines);
// Appends a block to the log, creating it when missing; false on any failure.
bool append_layers_log(const std::filesystem::path& path, const std::string& block) noexcept;

// ---- the executor ----

struct BackWindowHooks {
  std::string main = ".";  // the main window
  // Where the parts of a region show on the screen now; together they make its rectangle.
  std::function<std::vector<ScreenRect>(Region)> region_areas;
  std::function<bool()> overlay_hidden;
  std::function<bool()> exclude_capture;
  // A failed set-up, with its trace.
  std::function<void(const std::string& trace)> log_error;
  BackInput input;
  std::filesystem::path layers_log;  // empty: no log
  Clock* clock = nullptr;            // the log's time; null: the system clock
};

// The back windows of one main window, made and moved through Tk and the platform layer. Must
// not outlive the Tk object; the Tk object may outlive it (its windows then do nothing more).
class BackWindows {
 public:
  BackWindows(Tk& tk, Platform& platform, Scheduler after, BackWindowHooks hooks);
  ~BackWindows();
  BackWindows(const BackWindows&) = delete;
  BackWindows& operator=(const BackWindows&) = delete;

  // Matches the back windows to the looks, syncs them and arms the tick.
  void _update_backs(const RegionLooks& looks, LayerSupport support);
  // The set-up 50 ms after a window was made (armed by _update_backs); a window destroyed
  // meanwhile is passed over without a word.
  void _setup_back(BackId id);
  // Places, restacks or hides the set-up windows; every failure is passed over.
  void _sync_backs(bool force = false);
  // The 250 ms tick.
  void _sync_tick();
  // The region's rectangle on the screen while the main window is viewable.
  std::optional<ScreenRect> _region_rect(Region r);
  // Appends a block describing the main window and every back window to the layer log.
  void _log_layers();

  // Overlay hide and show: every window at alpha 0, or back at its wanted alpha.
  void set_overlay_alpha(bool hidden);
  // Overlay hide and show: pointer input passes through every back window (and those set up
  // later), or reaches them again. False when a window refused.
  bool set_click_through(bool on);
  // Every window destroyed, failures passed over.
  void destroy_all();
  // Every placed window hidden (the main window was withdrawn); the next sync that finds its
  // region on the screen places it again.
  void hide_all();

  bool empty() const;
  const BackPlanner& plan() const;
  // The Tk path of a window; empty when it is gone.
  std::string path_of(BackId id) const;
  // The Tk paths of every window there is.
  std::vector<std::string> paths() const;

 private:
  struct State;
  void apply_looks(const std::vector<BackStep>& steps, bool quiet);
  void make_window(BackId id, Region region);
  void apply_sync(const std::vector<BackStep>& steps);
  void arm_tick();
  std::shared_ptr<State> st_;
};

}  // namespace qm
