#pragma once
// How accurate the last row of a run is: the same inputs run again with
// twice the steps, and for each component |y(N) - y(2N)| / 15, the error
// estimate of a fourth-order method; a third run with four times the steps
// gives the observed order of convergence. No widgets.

#include "odesolve/solver/initval.h"
#include "odesolve/run/session.h"

#include <array>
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
    // The run it refers to (no line about it while numIntervals is 0).
    std::int32_t numIntervals = 0;
    double lowLimit = 0.0, upperLimit = 0.0;
    bool boxesDiffer = false; // the window's boxes no longer hold that run's inputs
    // log2(|y(N) - y(2N)| / |y(2N) - y(4N)|), largest components, where it can be trusted...
    std::optional<double> order{};
    // ...and otherwise why not ("" when no third run was made).
    std::string orderNote{};
};

inline constexpr double kSettledShare = 1e-10;

// last: the run's last row; lastOfDoubled: the last row with twice the steps.
// Every operation is checked as the run's are (an overflowing difference is a
// platform::FloatError); the caller's status flags are left as they were.
AccuracyEstimate EstimateAccuracy(const TStateVector& last, const TStateVector& lastOfDoubled, int numEq);

// Adds the observed order from the last row with four times the steps.
void EstimateOrder(AccuracyEstimate& estimate, const TStateVector& last, const TStateVector& lastOfDoubled,
                   const TStateVector& lastOfQuadrupled, int numEq);

// One line per component ("y1: 1.5E-9"), plain sentences, then the run it
// refers to ("For the last run: 1000 steps over [0, 10]."), lines ended by a
// line feed.
std::string AccuracyText(const AccuracyEstimate& estimate, const std::string& decimalSeparator);

// Whether the boxes' texts now read as other inputs than `run`'s (or not at all).
bool BoxesDiffer(const IntegratorSession& run, const std::array<std::string, 5>& inputs,
                 const TEquationTexts& formulas, const TEquationTexts& startingValues,
                 const std::string& decimalSeparator);

// Runs `run`'s inputs again with twice and four times its steps (copies:
// `run` is left as it is) and compares the last rows; the second run is left
// out when four times the steps do not fit the count. Throws platform::Error
// when twice the steps do not fit, and whatever a run throws. control sees
// the steps of both runs as one count.
AccuracyEstimate RunAccuracyCheck(const IntegratorSession& run, TRunControl* control = nullptr);

// The steps RunAccuracyCheck makes for a run of n steps.
std::int64_t AccuracyCheckSteps(std::int32_t n);
