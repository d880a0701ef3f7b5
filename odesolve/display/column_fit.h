#pragma once
// How the solution table fits its columns into the room it has: when the
// values at full length do not all fit, each column gives up digits (to no
// fewer than a least number) rather than going out of view. No widgets:
// widths are pixels measured by the caller.

#include <functional>
#include <string>
#include <vector>

namespace odesolve {

// Significant digits a cell keeps before the table would rather scroll.
inline constexpr int kLeastShownDigits = 7;

// Widths for columns in `room` pixels, using it to the pixel. When their
// natural widths all fit, each column gets its natural width and an equal
// share of what is left; when only their least widths fit, every column gets
// an equal share, none below its least width nor above its natural one; when
// not even the least widths fit, natural widths (the grid scrolls, as it does
// for any wide table).
std::vector<int> FitColumnWidths(const std::vector<int>& natural, const std::vector<int>& least, int room);

// The texts a cell may show for `value`, most digits first: its whole text
// (the fewest digits that read back to it), then the value rounded to fewer
// significant digits, down to `fewestDigits`, each text once, none beyond the
// largest double. Zero and values that are not finite have only their whole
// text ("-0" stays "-0").
std::vector<std::string> CellTexts(double value, const std::string& decimalSeparator, int fewestDigits);

// The first of CellTexts(value, decimalSeparator, 1) that `fits`; the whole
// text again when not even one digit does, for the view to cut.
std::string FittedNumberText(double value, const std::string& decimalSeparator,
                             const std::function<bool(const std::string&)>& fits);

} // namespace odesolve
