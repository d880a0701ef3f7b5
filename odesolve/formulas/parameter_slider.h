#pragma once
// A parameter's slider: kSliderSteps equal steps over the row's range, each
// position's value a short decimal in the range's own digits (two more
// decimals than the range's ends have), so that a dragged value reads "0.3",
// never 0.30000000000000004. No widgets.

#include <string>

namespace odesolve {

inline constexpr int kSliderSteps = 100;

// The text of the value at `position` (0..kSliderSteps) of the range from..to,
// written as FloatToStr writes numbers, in decimalSeparator; the value a run
// uses is this text's. Ends of more than 17 significant digits fall back to
// FloatToStr of the nearest double.
std::string SliderValueText(double from, double to, int position, const std::string& decimalSeparator);

// The position nearest `value` (clamped to the slider; 0 for an empty range
// or a value that is no number).
int SliderPosition(double value, double from, double to);

} // namespace odesolve
