#pragma once
// How accurate the last row of a run is: the same inputs run again with
// twice the steps, and for each component |y(N) - y(2N)| / 15, the error
// estimate of a fourth-order method. No widgets.

#include "odesolve/initval.h"
#include "odesolve/session.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Twice n when that still fits a 32-bit count.
std::optional<std::int32_t> DoubledIntervals(std::int32_t n);

// Why a run of n steps cannot be checked.
std::string TooManyStepsText(std::int32_t n);

struct AccuracyEstimate {
    std::vector<double> errors; // y1..y<numEq>
    bool settled = false;       // the last row changed by less than 1E-10 of its size
};

inline constexpr double kSettledShare = 1e-10;

// last: the run's last row; lastOfDoubled: the last row with twice the steps.
AccuracyEstimate EstimateAccuracy(const TStateVector& last, const TStateVector& lastOfDoubled, int numEq);

// One line per component ("y1: 1.5E-9") and a plain sentence, lines ended by
// a line feed.
std::string AccuracyText(const AccuracyEstimate& estimate, const std::string& decimalSeparator);

// Runs `run`'s inputs again with twice its steps (a copy: `run` is left as it
// is) and compares the last rows. Throws platform::Error when twice the
// steps do not fit the count, and whatever the doubled run throws.
AccuracyEstimate CheckAccuracy(const IntegratorSession& run, TRunControl* control = nullptr);
