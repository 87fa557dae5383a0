// How chat gets out of the game: the addon paints each line as coloured squares along a screen
// edge, and this module reads them back from grabs of the edges, off the GUI thread and without Tk.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/queue.h"
#include "platform/platform.h"

namespace qm {

// ---- Band image, strip position, decoded frame ----

// Leaves bytes uninitialised on resize, so that a buffer about to be overwritten whole is not
// cleared first (the capture thread makes one a cycle).
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  using std::allocator<T>::allocator;
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// Packed R, G, B bytes, top row first. Bands of the left and right edges arrive turned, so that
// the strip always runs along a row and the decoder reads memory in order.
struct BandImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>> rgb;  // width * height * 3 bytes

  BandImage() = default;
  BandImage(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3, 0) {}  // black
  // Pixels left undefined, for a caller that writes every one.
  static BandImage uninitialized(int w, int h) {
    BandImage img;
    img.width = w;
    img.height = h;
    img.rgb.resize(static_cast<std::size_t>(w) * h * 3);
    return img;
  }
  const std::uint8_t* px(int y, int x) const { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
  std::uint8_t* px(int y, int x) { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
};

// The strip's place in one band image. `block` is the size guessed from the header; the decoder may
// read a frame with a corrected size, but never stores that here.
struct StripPos {
  int x0 = 0;
  int y = 0;
  double block = 0.0;
  bool operator==(const StripPos&) const = default;
};

// One line read off the strip. Lines from the demo feed have no position or seq, so nothing
// downstream may rely on more than code, sender and text.
struct ChatFrame {
  StripPos pos;
  std::uint16_t seq = 0;
  std::uint8_t code = 0;
  std::string sender;
  std::string text;
};

// Whatever keeps a band from yielding a frame. what() is a short Russian text, kept only as the
// capture thread's last_error for diagnosis.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- Frame decoder ----

inline constexpr int HEADER_BLOCKS = 19;  // start, green, 16 ramp steps, separator
inline constexpr int MAX_PAYLOAD = 600;
inline constexpr int MIN_PAYLOAD = 2;

// cal[level][channel]: what each of the 16 grey steps measured on this screen, per R, G, B. Data
// blocks are read against these, so that gamma or colour filters of the game cancel out.
using Calibration = std::array<std::array<double, 3>, 16>;

// Reads one frame. hint, the position of the previous frame of this band, saves the full search
// while it still checks out. A band that holds no readable frame throws DecodeError and nothing
// else, and no pixel outside img is read, whatever the band holds.
ChatFrame decode(const BandImage& img, const std::optional<StripPos>& hint = std::nullopt);

// nbytes_total bytes (0: the 5 header bytes) from the first data block on, at this block size;
// DecodeError when a block falls off the image.
std::vector<std::uint8_t> _decode_with(const BandImage& img, int y, int x0, double block, const Calibration& cal,
                                       int nbytes_total = 0);

// The colour of block i, averaged over its middle only, since block edges blur. A square partly
// off the image averages what is left; one wholly off throws DecodeError.
std::array<double, 3> _sample(const BandImage& img, int y, int x0, double block, int i);

// Fletcher-16 over data: (first sum, second sum), each 0..254.
std::pair<int, int> _fletcher16(std::span<const std::uint8_t> data);

// ---- Strip finder ----

inline bool _is_magenta(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return r > 170 && b > 170 && g < 90; }
inline bool _is_magenta(const std::uint8_t* rgb) { return _is_magenta(rgb[0], rgb[1], rgb[2]); }
// One flag per pixel of the rows [row, row + rows), all columns, row by row.
std::vector<std::uint8_t> _mask_magenta(const BandImage& img, int row = 0, int rows = 1);

bool _is_green(const std::array<double, 3>& rgb);
// ramp: the grey of each ramp step (mean of its three channels), darkest first.
bool _ramp_ok(const std::array<double, 16>& ramp);

// Whether a strip really starts there at that block size: the green marker, then a ramp that
// climbs at every step. A block off the image means no; never throws.
bool _check_header(const BandImage& img, int y, int x0, double block);

// The search a good hint saves; the first good header from the top left is taken.
// DecodeError when there is none, or when so much magenta is about that the search gives up.
StripPos find_strip(const BandImage& img, int search_w = 100000, int search_h = 80);

// ---- Capture thread ----

struct Band {
  std::string name;  // "top", "left", "bottom", "right"
  ScreenRect region;
  bool transpose = false;
};

// Watches the edges of one monitor for the strip and queues each frame once, however many grabs
// show it. The thread holds its own share of the state, so this object may go away mid-cycle:
// dropping it only asks the thread to stop, and nothing waits for it.
class CaptureThread {
 public:
  static constexpr int BAND = 80;

  // monitor indexes the platform's list (0: the box around all screens, 1: the first monitor);
  // one that names no monitor means the first. fps: grabs a second while locked on (<= 0: 40).
  CaptureThread(std::shared_ptr<Queue<ChatFrame>> out_queue, std::shared_ptr<Platform> platform, int monitor = 1,
                double fps = 40.0, std::shared_ptr<Clock> clock = nullptr);
  ~CaptureThread();
  CaptureThread(const CaptureThread&) = delete;
  CaptureThread& operator=(const CaptureThread&) = delete;

  // Runs `run` on a new detached thread; later calls do nothing.
  void start();
  // Asks the thread to stop before its next cycle; does not wait.
  void stop();
  // The thread body; tests may call it on their own thread.
  void run();

  // When a frame was last read (wall clock, seconds), 0.0 before any. Atomic: the GUI thread
  // reads it for the link state while the capture thread writes it.
  double last_ok() const;
  // Waits until `run` has returned; false when the time ran out. For tests and orderly shutdown.
  bool wait_ended(double seconds) const;

  // Diagnostics the thread keeps for itself; safe to read from any thread.
  std::string last_error() const;
  std::optional<std::string> band_name() const;
  std::optional<std::pair<int, int>> screen_size() const;

  int monitor() const;
  double period() const;

  static std::vector<Band> _bands(const ScreenRect& mon);
  // One band through the capture context as an RGB band image; transposed for vertical bands.
  static BandImage _grab(CaptureContext& ctx, const ScreenRect& region, bool transpose);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// ---- Chat markup ----

// Link name -> "#rrggbb". A list, not a map: the names keep the order in which they first appear.
using LinkColors = std::vector<std::pair<std::string, std::string>>;

// Item-quality digit -> colour.
extern const std::array<std::pair<std::string_view, std::string_view>, 9> QUALITY;

// What the player sees of a chat line: link names stay, colour codes and inline pictures go.
std::string clean(std::string_view text);
// The colour the game gives each link name, so that the chat view can colour it the same way;
// links without a colour are left out.
LinkColors link_colors(std::string_view text);

}  // namespace qm
