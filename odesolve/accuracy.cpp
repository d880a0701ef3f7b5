/*
 * Judges a finished run by solving a copy of its session with the step count doubled and comparing
 * the two last rows. CheckAccuracy leads: DoubledIntervals says whether the count can double, the
 * copy is solved, and EstimateAccuracy turns the two rows into errors and a verdict. AccuracyText
 * puts that result into words. The session handed in must already hold its rows, since only the
 * copy is solved here.
 */
#include "odesolve/accuracy.h"

#include "platform/errors.h"
#include "platform/floatconv.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::optional<std::int32_t> DoubledIntervals(std::int32_t n)
{
    // The limit is tested before multiplying, because signed overflow is undefined: 1073741823
    // still doubles to 2147483646, while 1073741824 gives nullopt.
    if (n < 1 || n > std::numeric_limits<std::int32_t>::max() / 2) return std::nullopt;
    return 2 * n;
}

std::string TooManyStepsText(std::int32_t n)
{
    std::string text = "Cannot check: twice ";
    text += std::to_string(n);
    text += " steps is more than the largest count, ";
    text += std::to_string(std::numeric_limits<std::int32_t>::max());
    text += '.';
    return text;
}

AccuracyEstimate EstimateAccuracy(const TStateVector& last, const TStateVector& lastOfDoubled, int numEq)
{
    AccuracyEstimate estimate;
    double change = 0, size = 0;
    for (int e = 1; e <= std::clamp(numEq, 0, kMaxEquations); ++e) {
        const auto i = static_cast<std::size_t>(e);
        const double diff = std::fabs(last[i] - lastOfDoubled[i]);
        // Halving the step of a fourth-order method divides its error by about 2^4 = 16, so the
        // two rows differ by about 15 times the error left in the doubled run.
        estimate.errors.push_back(diff / 15);
        change = std::max(change, diff);
        size = std::max(size, std::fabs(lastOfDoubled[i]));
    }
    // The largest change is held against the largest value over the components together, not one
    // by one. Rows of zeros need the first test, since 0 < 0 is false.
    estimate.settled = change == 0 || change < kSettledShare * size;
    return estimate;
}

std::string AccuracyText(const AccuracyEstimate& estimate, const std::string& sep)
{
    std::string text = "Estimated error of the last row:\n";
    for (std::size_t i = 0; i < estimate.errors.size(); ++i) {
        text += 'y';
        text += std::to_string(i + 1);
        text += ": ";
        text += platform::FloatToStr(estimate.errors[i], sep);
        text += '\n';
    }
    text += estimate.settled ? "Halving the step changed the last row by less than 1E-10 of its size.\n"
                             : "Halving the step changed the last row by 1E-10 of its size or more: "
                               "more NumIntervals would change the result.\n";
    return text;
}

AccuracyEstimate CheckAccuracy(const IntegratorSession& run, TRunControl* control)
{
    const std::optional<std::int32_t> doubled = DoubledIntervals(run.NumIntervals);
    if (!doubled) throw platform::Error(TooManyStepsText(run.NumIntervals));
    IntegratorSession fine = run;
    fine.NumIntervals = *doubled;
    fine.Solve(control);
    // Both sessions have the same NumReturn, so one index finds the last row in each.
    const auto last = static_cast<std::size_t>(std::clamp(run.NumReturn, 0, kMaxReturn));
    return EstimateAccuracy(run.Solution[last], fine.Solution[last], run.NumEq);
}
