#include "ui/window/slider_math.h"

#include <algorithm>
#include <cmath>

#include "base/pytext.h"

namespace qm {

SliderModel::SliderModel(int lo, int hi, int value, int length, std::function<int(int)> snap)
    : lo_(lo), hi_(hi), length_(length), v_(value), snap_(std::move(snap)) {}

double SliderModel::knob_x() const {
  // The operands' order matches the drawing code's: division first, then the track length.
  return kX0 + static_cast<double>(v_ - lo_) / (hi_ - lo_) * length_;
}

long long SliderModel::value_at(double x) const {
  // The whole sum is rounded: with an odd lo, lo + round(r) and round(lo + r) differ at halves.
  return py_round_int(lo_ + (x - kX0) / length_ * (static_cast<double>(hi_) - lo_));
}

bool SliderModel::set(double v) {
  // Clamping before the cut keeps huge or infinite inputs away from the integer conversion; with
  // whole-number bounds the result is the same as cutting first.
  const double c = std::isnan(v) ? lo_ : std::clamp(v, static_cast<double>(lo_), static_cast<double>(hi_));
  int next = static_cast<int>(std::trunc(c));
  if (snap_) next = snap_(next);
  const bool changed = next != v_;
  v_ = next;
  return changed;
}

std::string SliderModel::label(const std::function<std::string(int)>& fmt, const std::string& suffix) const {
  return fmt ? fmt(v_) : std::to_string(v_) + suffix;
}

}  // namespace qm
