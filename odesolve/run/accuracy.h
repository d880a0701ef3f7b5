#pragma once
// How accurate the last row of a run is: the same inputs run again with
// twice the steps, and for each component 16/15 |y(N) - y(2N)|, the error of
// the run of N steps for a fourth-order method; a third run with four times
// the steps gives the observed order of convergence, which says whether that
// estimate can be trusted. No widgets.

#include "odesolve/solver/initval.h"
#include "odesolve/run/session.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace odesolve {

// Twice n when that still fits a 32-bit count.
std::optional<std::int32_t> DoubledIntervals(std::int32_t n);

// Why a run of n steps cannot be checked.
std::string TooManyStepsText(std::int32_t n);

// What the observed order says of the estimate.
enum class EstimateVerdict : std::uint8_t {
    Unchecked,    // no third run: four times the steps do not fit the count
    Trusted,      // the observed order lies within the trusted band
    Unchanged,    // the three runs end at the same last row: the problem is solved exactly
    StepTooLarge, // the results change wholly, or faster than the fourth power of the step
    RoundOff,     // the differences are no larger than rounding makes them
    NotSmooth,    // the differences shrink more slowly than the fourth power of the step
};

struct AccuracyEstimate {
    std::vector<double> errors; // y1..y<numEq>: 16/15 |y(N) - y(2N)|
    bool settled = false;       // the last row changed by less than 1E-10 of its size
    // The run it refers to (no line about it while numIntervals is 0).
    std::int32_t numIntervals = 0;
    double lowLimit = 0.0, upperLimit = 0.0;
    bool boxesDiffer = false; // the window's boxes no longer hold that run's inputs
    // log2(|y(N) - y(2N)| / |y(2N) - y(4N)|), largest components, where both
    // differences shrink and lie above round-off...
    std::optional<double> order{};
    EstimateVerdict verdict = EstimateVerdict::Unchecked;
    // ...and, unless Trusted, why the estimate cannot be trusted, in words a
    // user acts on ("" when no third run was made).
    std::string orderNote{};
    // While Trusted: x and y1..y<numEq> of y(2N) + (y(2N) - y(N)) / 15, the
    // better last row.
    std::vector<double> extrapolated{};
};

inline constexpr double kSettledShare = 1e-10;
// Observed orders within this band make the estimate trusted: the method's
// order is 4, and at a step where the error falls as h^4 a smooth problem
// shows 3.95 to 4.09 (the Hull-Enright-Fellen-Sedgwick set at 200 and 2000
// steps over [0, 20]).
inline constexpr double kLeastTrustedOrder = 3.5;
inline constexpr double kMostTrustedOrder = 4.5;

// last: the run's last row; lastOfDoubled: the last row with twice the steps.
// Every operation is checked as the run's are (an overflowing difference is a
// platform::FloatError); the caller's status flags are left as they were.
AccuracyEstimate EstimateAccuracy(const TStateVector& last, const TStateVector& lastOfDoubled, int numEq);

// Adds the observed order and the verdict from the last row with four times
// the steps, and the extrapolated row while Trusted; numIntervals is the
// checked run's (the rounding of the runs grows with their steps).
void EstimateOrder(AccuracyEstimate& estimate, const TStateVector& last, const TStateVector& lastOfDoubled,
                   const TStateVector& lastOfQuadrupled, int numEq, std::int32_t numIntervals);

// One line per component ("y1: 1.5E-9", three significant digits), plain
// sentences (the order and the verdict), the extrapolated row while Trusted
// (x and y1.. separated by tabs, 15 digits, ready to copy), then the run it
// refers to ("For the last run: 1000 steps over [0, 10]."), lines ended by a
// line feed.
std::string AccuracyText(const AccuracyEstimate& estimate, const std::string& decimalSeparator);

// Whether the boxes' texts now read as other inputs than `run`'s (or not at all).
bool BoxesDiffer(const IntegratorSession& run, const std::array<std::string, 5>& inputs,
                 const TEquationTexts& formulas, const TEquationTexts& startingValues,
                 const std::string& decimalSeparator, const TParameterTexts& parameters = {});

// Runs `run`'s inputs again with twice and four times its steps (copies:
// `run` is left as it is) and compares the last rows; the second run is left
// out when four times the steps do not fit the count. Throws platform::Error
// when twice the steps do not fit, and whatever a run throws. control sees
// the steps of both runs as one count.
AccuracyEstimate RunAccuracyCheck(const IntegratorSession& run, TRunControl* control = nullptr);

// The steps RunAccuracyCheck makes for a run of n steps.
std::int64_t AccuracyCheckSteps(std::int32_t n);

} // namespace odesolve
