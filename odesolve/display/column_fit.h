#pragma once
// How the solution table fits its columns into the room it has: when the
// values at full length do not all fit, each column gives up digits (to no
// fewer than a least number) rather than going out of view. No widgets:
// widths are pixels measured by the caller.

#include <functional>
#include <string>
#include <vector>

// Significant digits a cell keeps before the table would rather scroll.
inline constexpr int kLeastShownDigits = 7;

// Widths for columns in `room` pixels. Each column's natural width when they
// all fit; when only their least widths fit, every column gets an equal share,
// none below its least width nor above its natural one, and the room is used
// to the pixel; when not even the least widths fit, natural widths (the
// grid scrolls, as it does for any wide table).
std::vector<int> FitColumnWidths(const std::vector<int>& natural, const std::vector<int>& least, int room);

// The value as the memo writes it when that `fits`; else rounded to as many
// significant digits as fit (13, 12, ...); the full text again when not even
// one digit does, for the view to cut.
std::string FittedNumberText(double value, const std::string& decimalSeparator,
                             const std::function<bool(const std::string&)>& fits);
