// The input channel: the addon's strip of coloured squares at a screen edge, read from edge bands
// of one monitor on a background thread, decoded frame by frame; and the game's chat markup.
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

// H rows by W columns of pixels, three bytes each (R, G, B), rows from the top, contiguous.
// Bands from the left and right screen edges are transposed so that the strip runs along a row.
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

// Where a strip header lies in a band image. `block` is the header's estimate of the block size.
struct StripPos {
  int x0 = 0;
  int y = 0;
  double block = 0.0;
  bool operator==(const StripPos&) const = default;
};

// One decoded frame. The demo feed fills only code, sender and text.
struct ChatFrame {
  StripPos pos;
  std::uint16_t seq = 0;
  std::uint8_t code = 0;
  std::string sender;
  std::string text;
};

// The decoder's only error; the text is short and in Russian, as the status line expects.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- Frame decoder ----

inline constexpr int HEADER_BLOCKS = 19;  // blocks before the first data block
inline constexpr int MAX_PAYLOAD = 600;
inline constexpr int MIN_PAYLOAD = 2;

// cal[k][c]: mean of channel c (R, G, B) over ramp block 2 + k.
using Calibration = std::array<std::array<double, 3>, 16>;

// Returns the frame, or throws DecodeError; never anything else, and never reads outside img.
// hint: the position of the last frame decoded from the same band.
ChatFrame decode(const BandImage& img, const std::optional<StripPos>& hint = std::nullopt);

// nbytes_total bytes read from block 19 on (5, the header, when 0). Throws DecodeError when a
// block's sample lies outside the image.
std::vector<std::uint8_t> _decode_with(const BandImage& img, int y, int x0, double block, const Calibration& cal,
                                       int nbytes_total = 0);

// Mean R, G, B over the central square of block i; DecodeError when the square lies wholly outside.
std::array<double, 3> _sample(const BandImage& img, int y, int x0, double block, int i);

// Fletcher-16 over data: (first sum, second sum), each 0..254.
std::pair<int, int> _fletcher16(std::span<const std::uint8_t> data);

// ---- Strip finder ----

inline bool _is_magenta(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return r > 170 && b > 170 && g < 90; }
inline bool _is_magenta(const std::uint8_t* rgb) { return _is_magenta(rgb[0], rgb[1], rgb[2]); }
// One flag per pixel of the rows [row, row + rows), all columns, row by row.
std::vector<std::uint8_t> _mask_magenta(const BandImage& img, int row = 0, int rows = 1);

bool _is_green(const std::array<double, 3>& rgb);
// ramp[k]: grey value (mean of the three channel means) of ramp block 2 + k.
bool _ramp_ok(const std::array<double, 16>& ramp);

// True when block 1 at that place is green and blocks 2 to 17 form a rising ramp. Never throws.
bool _check_header(const BandImage& img, int y, int x0, double block);

// Full search of the band for a strip header. Throws DecodeError when none is found.
StripPos find_strip(const BandImage& img, int search_w = 100000, int search_h = 80);

// ---- Capture thread ----

struct Band {
  std::string name;  // "top", "left", "bottom", "right"
  ScreenRect region;
  bool transpose = false;
};

// Grabs 80-pixel bands at the edges of one monitor, decodes them and puts every new frame on the
// queue. The thread is a daemon: it owns what it uses, nothing waits for it, and dropping this
// object only asks it to stop.
class CaptureThread {
 public:
  static constexpr int BAND = 80;

  // monitor: entry of the monitor list (1 = first monitor, 0 = all screens); fps > 0.
  CaptureThread(std::shared_ptr<Queue<ChatFrame>> out_queue, std::shared_ptr<Platform> platform, int monitor = 1,
                double fps = 40.0, std::shared_ptr<Clock> clock = nullptr);
  ~CaptureThread();
  CaptureThread(const CaptureThread&) = delete;
  CaptureThread& operator=(const CaptureThread&) = delete;

  // Runs `run` on a new detached thread (once).
  void start();
  // Asks the thread to stop before its next cycle; does not wait.
  void stop();
  // The thread body; tests may call it on their own thread.
  void run();

  // Wall-clock time of the last decoded frame, 0.0 before the first. Any thread.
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

// Display text of a link -> "#rrggbb", in the order the names first occur.
using LinkColors = std::vector<std::pair<std::string, std::string>>;

// Item-quality digit -> colour.
extern const std::array<std::pair<std::string_view, std::string_view>, 9> QUALITY;

// The text without the game's colour, link and picture escapes.
std::string clean(std::string_view text);
// The colour in which each hyperlink's display text is drawn.
LinkColors link_colors(std::string_view text);

}  // namespace qm
