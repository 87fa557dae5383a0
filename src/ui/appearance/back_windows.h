// A colour key can only make a pixel fully clear or fully drawn. For a tinted, half see-through
// region the region is cut out and a plain window of its colour and opacity is kept right under it;
// the text stays on the main window, opaque. Input that falls through the cut lands on that window
// and is passed on from here, and layers.log records where the windows are, for bug reports.
//
// BackPlanner holds the decisions so they can be tested without a display; BackWindows carries
// them out through Tk and the platform layer. Both live on the GUI thread.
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
  bool set_up = false;             // false until its set-up succeeded; only then placed
  bool lost = false;               // destroyed from outside; the next sync makes a new one
  std::optional<ScreenRect> rect;  // where it was placed last; nullopt: not placed, or hidden
  bool operator==(const BackRecord&) const = default;
};

enum class BackAction {
  create,    // made 1x1 off screen, so nothing flashes before its set-up 50 ms later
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

// CLEAR_KEY in the form the platform layer takes (0xRRGGBB).
std::uint32_t clear_key_rgb();

RegionLooks region_looks(const Settings& s, const ColorNameLookup& lookup = {});

// The bounding box of a region's mapped parts on the screen; nullopt when nothing is mapped, and
// for a sliver under 2 pixels, which is not worth a window.
std::optional<ScreenRect> region_rect(const std::vector<ScreenRect>& mapped_roots);

class BackPlanner {
 public:
  // Brings the set of windows in line with the looks. While the overlay is hidden the windows get
  // alpha 0 but keep the wanted one for the show. New windows go last in backs().
  std::vector<BackStep> update(const RegionLooks& looks, LayerSupport support, bool overlay_hidden);
  // True when the 250 ms tick should be armed now; never twice for one run of ticks.
  bool arm_tick();
  // The alpha for a set-up that is due; nullopt when its window went away meanwhile, which is
  // normal after quick look changes and not an error.
  std::optional<double> setup_alpha(BackId id, bool overlay_hidden) const;
  // A window whose set-up failed stays off screen, where it was made, for good.
  void setup_done(BackId id, bool ok);
  // Moves a window only when its region moved; force restacks the others as well, in case some
  // other window came between.
  std::vector<BackStep> sync(const RegionRects& rects, bool force);
  // nullopt ends the ticking (no window left). Every fourth tick is forced, which catches windows
  // that slipped in between without moving anything.
  std::optional<std::vector<BackStep>> tick(const RegionRects& rects);
  // Hiding zeroes the shown alpha only; the wanted one stays for the show.
  std::vector<BackStep> overlay_alpha(bool hidden) const;
  // For a rebuild of the main window and for quitting.
  std::vector<BackStep> destroy_all();
  // Another X client or Tk's teardown may destroy a window under us; its region still needs one.
  void lost(BackId id);
  // Replacements for lost windows: the old colour and alpha, under fresh ids.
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

// The message a click through the feed's hole hits. It must match what a click on the text
// itself would pick, so it follows Tk's rules: the nearest character counts, even past a short
// line's end, but the padding and the space below the last line hit nothing.
std::optional<long long> back_click_message(const BackClickProbe& probe);

// What the main window would have done with the input: scroll anywhere, act on a message in the
// feed, drag by the header. wheel gets +120 a notch up and returns its Tcl result ("break" ends
// the event).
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

// A header line with the time (as errors.log writes it) and the main window's id, then one line
// per back window in order:
//   --- <date time>  main=<id>
//   <region>: hwnd=<id> visible=<1|0> rect=(<left>,<top>,<right>,<bottom>) op=<wanted alpha>
//   <region>: no hwnd                        (not set up)
std::string layers_block(const LocalTime& t, unsigned long main_handle, const std::vector<LayerLine>& lines);
// Never throws: the log is a diagnostic and must not break what it describes.
bool append_layers_log(const std::filesystem::path& path, const std::string& block) noexcept;

// ---- the executor ----

struct BackWindowHooks {
  std::string main = ".";  // the main window
  // Where the parts of a region show on the screen now; together they make its rectangle.
  std::function<std::vector<ScreenRect>(Region)> region_areas;
  std::function<bool()> overlay_hidden;
  std::function<bool()> exclude_capture;
  // Only failed set-ups are reported; every other failure is passed over.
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

  void _update_backs(const RegionLooks& looks, LayerSupport support);
  // Delayed so that Tk has made the native window; one destroyed meanwhile is no error.
  void _setup_back(BackId id);
  // Failures are passed over: the next sync or tick tries again.
  void _sync_backs(bool force = false);
  // Catches what no event reports, like the window manager restacking us.
  void _sync_tick();
  // nullopt while the main window is not viewable.
  std::optional<ScreenRect> _region_rect(Region r);
  // One block per set-up, for reports of see-through trouble.
  void _log_layers();

  void set_overlay_alpha(bool hidden);
  // Remembered, so that windows set up later pass input through as well. False when one refused.
  bool set_click_through(bool on);
  void destroy_all();
  // For a withdrawn main window; the next sync that sees the region again puts its window back.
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
