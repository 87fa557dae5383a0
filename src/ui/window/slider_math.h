// The canvas slider's arithmetic, apart from the canvas so its rounding and clamping can be tested
// on their own; the widget only draws what this computes.
#pragma once
#include <functional>
#include <string>

namespace qm {

class SliderModel {
 public:
  static constexpr int kX0 = 9;           // x of the track's left end
  static constexpr int kHeight = 24;      // canvas height; the track runs at y = 12
  static constexpr int kExtraWidth = 96;  // canvas width beyond the track
  static constexpr int kTextGap = 14;     // the value text starts this far right of the track

  // lo < hi and length > 0 are the caller's promise; the first value is kept as given (neither
  // clamped nor snapped) until the first set().
  SliderModel(int lo, int hi, int value, int length = 200, std::function<int(int)> snap = {});

  int lo() const { return lo_; }
  int hi() const { return hi_; }
  int length() const { return length_; }
  int value() const { return v_; }
  int canvas_width() const { return length_ + kExtraWidth; }
  int text_x() const { return kX0 + length_ + kTextGap; }

  // The knob's centre x in canvas pixels, unrounded.
  double knob_x() const;
  // The value a press or drag at canvas x asks for: rounded half to even, not yet clamped.
  long long value_at(double x) const;
  // Takes the whole part of v (toward zero), clamps it to lo..hi, then snaps it (the snapped value
  // is kept as returned). True when the stored value changed. NaN counts as lo.
  bool set(double v);

  // The text right of the track: fmt(v) when fmt is set, else the value followed by suffix.
  std::string label(const std::function<std::string(int)>& fmt, const std::string& suffix) const;

 private:
  int lo_, hi_, length_, v_;
  std::function<int(int)> snap_;
};

}  // namespace qm
