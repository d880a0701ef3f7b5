/*
 * Estimates the error of a finished run's last row by solving the same inputs again with finer
 * steps and comparing where the runs end. RunAccuracyCheck works on copies of the session: the run
 * with twice the steps goes to EstimateAccuracy, and the one with four times the steps, when that
 * count fits, to EstimateOrder, which builds on the estimate already filled. Both measure with
 * LargestChange, and Explain picks the reason when the differences do not shrink as they should.
 * AccuracyText turns the estimate into text, while BoxesDiffer separately tells whether a set of
 * input texts still reads as that run's.
 */
#include "odesolve/run/accuracy.h"

#include "platform/errors.h"
#include "platform/floatconv.h"
#include "platform/fpfault.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace odesolve {

std::optional<std::int32_t> DoubledIntervals(std::int32_t n)
{
    // Halving the limit instead of doubling n keeps the test itself from overflowing: 1073741823
    // passes and gives 2147483646, while 1073741824 gives no value.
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

namespace {

using platform::fp::CheckedArith;

// The largest |a[i] - b[i]| and |b[i]| over y1..y<numEq>, each difference
// checked; each, if asked, gets 16/15 of each difference.
std::pair<double, double> LargestChange(const TStateVector& a, const TStateVector& b, int numEq,
                                        std::vector<double>* each = nullptr)
{
    // Both maxima start at zero, so a numEq of 0 or less returns {0, 0} and adds nothing to each.
    // Index 0 of a state holds x, which is why the loop starts at 1.
    double change = 0, size = 0;
    for (int e = 1; e <= std::clamp(numEq, 0, kMaxEquations); ++e) {
        const auto i = static_cast<std::size_t>(e);
        // Subtracting the two relations below gives diff = 15/16 C h^4, hence the factor 16/15: a
        // difference of 1.5E-9 becomes an error of 1.6E-9. The division comes first, so the
        // product overflows only if the error itself does.
        const double diff = std::fabs(CheckedArith::Sub(a[i], b[i]));
        // The error of the run of N steps: y(N) - y = C h^4, y(2N) - y = C h^4 / 16.
        if (each) each->push_back(CheckedArith::Mul(CheckedArith::Div(diff, 15), 16));
        change = std::max(change, diff);
        // The size comes from b, the run with more steps, and is the largest over the components,
        // so a small component's change is judged against the largest value and not against its
        // own.
        size = std::max(size, std::fabs(b[i]));
    }
    return {change, size};
}

// Differences below this many units of the last place of the values are
// round-off, not the method's error, whatever the order.
constexpr double kRoundOffUlps = 16;
// Beyond the band, differences below this many units of the last place per
// step of the longest run may well be its rounding: each step's rounding is
// about a unit of the last place of the state, and they add up.
constexpr double kRoundOffUlpsPerStep = 1;
// A change of this share of the values or more is no small error: the step
// does not resolve the problem.
constexpr double kRoughShare = 1e-2;

double Ulps(double count, double size)
{
    // With count 16 and size 1 this is about 3.6E-15. The floor of 1e-300 keeps the threshold
    // above zero when the values are all zero.
    return CheckedArith::Mul(CheckedArith::Mul(count, std::numeric_limits<double>::epsilon()),
                             std::max(size, 1e-300));
}

const char* const kRoundOffNote =
    "Rounding rules the differences: the runs with twice and four times the steps differ by no more "
    "than their rounding errors can, so more NumIntervals will not make the result better.";
const char* const kWhollyNote = "The step is too large for this problem: the results change wholly when it "
                                "is halved. Try more NumIntervals.";
const char* const kRoughNote = "The step is too large for this problem: the error does not yet fall as the "
                               "fourth power of the step. Try more NumIntervals.";
const char* const kNotSmoothNote =
    "The problem may not be smooth (a kink, a jump or a singularity in the formulas or their solution): "
    "the error falls more slowly than the fourth power of the step, and more NumIntervals help less than "
    "usual.";

// Why differences that do not shrink as h^4 do so. coarse = |y(N) - y(2N)|,
// fine = |y(2N) - y(4N)|; size2N is the size of y(2N), size the larger of
// y(2N) and y(4N); order, if any, log2(coarse / fine).
std::pair<EstimateVerdict, const char*> Explain(double coarse, double fine, double size2N, double size,
                                                std::optional<double> order, std::int32_t numIntervals)
{
    // The longest run has four times the steps; the product is taken in double, so a large count
    // cannot overflow. For 1000 intervals and values near 1 the rounding limit below is 4000
    // units, about 8.9E-13.
    const double steps = 4 * static_cast<double>(std::max(numIntervals, 1));
    // The tests go from the most to the least certain cause, and the first that holds wins.
    // Rounding comes first because differences this small say nothing about the step.
    if (fine <= Ulps(CheckedArith::Mul(kRoundOffUlpsPerStep, steps), size))
        return {EstimateVerdict::RoundOff, kRoundOffNote};
    // A change as large as the values themselves means the two runs share no digits worth
    // comparing.
    if (coarse >= std::max(size2N, 1e-300)) return {EstimateVerdict::StepTooLarge, kWhollyNote};
    // The order is absent when the differences did not shrink, and then the sizes alone decide.
    if (order && *order > kMostTrustedOrder) return {EstimateVerdict::StepTooLarge, kRoughNote};
    if (coarse >= CheckedArith::Mul(kRoughShare, size2N)) return {EstimateVerdict::StepTooLarge, kRoughNote};
    // What is left is a small error, above rounding, that falls too slowly.
    return {EstimateVerdict::NotSmooth, kNotSmoothNote};
}

} // namespace

AccuracyEstimate EstimateAccuracy(const TStateVector& last, const TStateVector& lastOfDoubled, int numEq)
{
    platform::fp::FaultScope scope;
    AccuracyEstimate estimate;
    const auto [change, size] = LargestChange(last, lastOfDoubled, numEq, &estimate.errors);
    // The separate test for zero is needed when the row is all zeros, since 0 < 0 would call an
    // unchanged row unsettled. With a largest value of 2, a change below 2E-10 counts as settled.
    estimate.settled = change == 0 || change < CheckedArith::Mul(kSettledShare, size);
    return estimate;
}

void EstimateOrder(AccuracyEstimate& estimate, const TStateVector& last, const TStateVector& lastOfDoubled,
                   const TStateVector& lastOfQuadrupled, int numEq, std::int32_t numIntervals)
{
    platform::fp::FaultScope scope;
    // Named copies, not bindings: a lambda below captures them (clang 14
    // does not capture structured bindings).
    const auto coarseChange = LargestChange(last, lastOfDoubled, numEq);
    const auto fineChange = LargestChange(lastOfDoubled, lastOfQuadrupled, numEq);
    const double coarse = coarseChange.first, size2N = coarseChange.second;
    const double fine = fineChange.first, size4N = fineChange.second;
    const double size = std::max(size2N, size4N);
    // Clears what an earlier call may have left, since the branches below fill only some of these
    // fields. The errors and the settled flag from EstimateAccuracy stay as they are.
    estimate.order.reset();
    estimate.extrapolated.clear();
    estimate.orderNote.clear();
    // Reads estimate.order at the moment of the call, so the last branch must store the order
    // before calling it. The text passed in says what was seen, and the note added after it says
    // why.
    const auto explain = [&](const char* why) {
        const auto [verdict, note] = Explain(coarse, fine, size2N, size, estimate.order, numIntervals);
        estimate.verdict = verdict;
        estimate.orderNote = why;
        estimate.orderNote += note;
    };
    // The order of these branches protects the logarithms: a zero fine difference ends here or in
    // the round-off branch, and one not below coarse in the third, so the last branch has coarse >
    // fine > 0 and a positive order.
    if (coarse == 0 && fine == 0) {
        estimate.verdict = EstimateVerdict::Unchanged;
        estimate.orderNote = "Halving the step, and halving it again, did not change the last row at all: "
                             "this problem is solved exactly at this step.";
    } else if (fine <= Ulps(kRoundOffUlps, size)) {
        estimate.verdict = EstimateVerdict::RoundOff;
        estimate.orderNote = "The differences are at round-off level, so the estimate is unreliable. ";
        estimate.orderNote += kRoundOffNote;
    } else if (fine >= coarse) {
        explain("The differences do not shrink when the step is halved, so the estimate is unreliable. ");
    } else {
        estimate.order = std::log2(coarse) - std::log2(fine); // no quotient to overflow
        // The band of 3.5 to 4.5 means that halving the step must shrink the difference by a
        // factor of about 11.3 to 22.6. A fall from 1.6E-8 to 1E-9 is a factor of 16, order 4, and
        // is trusted; a factor of 4 gives order 2 and is not.
        if (*estimate.order >= kLeastTrustedOrder && *estimate.order <= kMostTrustedOrder) {
            estimate.verdict = EstimateVerdict::Trusted;
            // x is copied as it is, so the entry for y1 sits at index 1, as in a solution row.
            estimate.extrapolated.push_back(last[0]);
            for (int e = 1; e <= std::clamp(numEq, 0, kMaxEquations); ++e) {
                const auto i = static_cast<std::size_t>(e);
                // y(2N) - y(N) is -15/16 C h^4, so a fifteenth of it cancels the C h^4 / 16 left
                // in y(2N). With y(N) = 1.0016 and y(2N) = 1.0001 the sum is 1.0001 - 0.0001 = 1.
                estimate.extrapolated.push_back(CheckedArith::Add(
                    lastOfDoubled[i], CheckedArith::Div(CheckedArith::Sub(lastOfDoubled[i], last[i]), 15)));
            }
        } else {
            explain("The observed order is far from 4, so the estimate is unreliable. ");
        }
    }
}

std::string AccuracyText(const AccuracyEstimate& estimate, const std::string& sep)
{
    // Unchecked counts as unreliable here too; its reason is the note RunAccuracyCheck stores when
    // it stops after the second run.
    const bool trusted =
        estimate.verdict == EstimateVerdict::Trusted || estimate.verdict == EstimateVerdict::Unchanged;
    std::string text;
    text += trusted ? "Estimated error of the last row" : "Estimated error of the last row (unreliable, see below)";
    text += ", 16/15 of |y(N) - y(2N)| for this fourth-order method:\n";
    for (std::size_t i = 0; i < estimate.errors.size(); ++i) {
        text += 'y';
        text += std::to_string(i + 1);
        text += ": ";
        text += platform::FloatToStrDigits(estimate.errors[i], 3, sep);
        text += '\n';
    }
    // Left out for Unchanged, whose note already says that the row did not move.
    if (estimate.verdict != EstimateVerdict::Unchanged)
        text += estimate.settled ? "Halving the step changed the last row by less than 1E-10 of its size.\n"
                                 : "Halving the step changed the last row by 1E-10 of its size or more: "
                                   "more NumIntervals would change the result.\n";
    if (estimate.order) {
        text += "Observed order of convergence: ";
        // Rounded to two decimals for reading only: 3.9874 is shown as 3.99, while the verdict was
        // taken from the full value.
        text += platform::FloatToStr(std::round(*estimate.order * 100) / 100, sep);
        text += estimate.verdict == EstimateVerdict::Trusted ? " (about 4 for a smooth problem).\n" : ".\n";
    }
    if (!estimate.orderNote.empty()) {
        text += estimate.orderNote;
        text += '\n';
    }
    if (!estimate.extrapolated.empty()) {
        text += "Extrapolated last row, y(2N) + (y(2N) - y(N)) / 15, nearer the solution than the run's "
                "(x, then y1 to y";
        // The first entry is x, so the number of equations is one less than the size; the test for
        // empty above keeps this from wrapping below zero.
        text += std::to_string(estimate.extrapolated.size() - 1);
        text += "):\n";
        for (std::size_t i = 0; i < estimate.extrapolated.size(); ++i) {
            if (i) text += '\t';
            text += platform::FloatToStr(estimate.extrapolated[i], sep);
        }
        text += '\n';
    }
    if (estimate.numIntervals > 0) {
        text += "For the last run: ";
        text += std::to_string(estimate.numIntervals);
        text += " steps over [";
        text += platform::FloatToStr(estimate.lowLimit, sep);
        // With a decimal comma the limits are parted by a semicolon, as in [0,5; 10], so that the
        // two kinds of comma cannot be confused.
        text += sep == "," ? "; " : ", ";
        text += platform::FloatToStr(estimate.upperLimit, sep);
        text += "].\n";
    }
    if (estimate.boxesDiffer) text += "The boxes now differ from that run.\n";
    return text;
}

bool BoxesDiffer(const IntegratorSession& run, const std::array<std::string, 5>& inputs,
                 const TEquationTexts& formulas, const TEquationTexts& startingValues, const std::string& sep,
                 const TParameterTexts& parameters)
{
    IntegratorSession now;
    now.LastChecked = run.Typed; // the same formulas need no checking again
    try {
        platform::fp::FaultScope scope; // a box that overflows is a difference, not a fault
        // ReadInputs must come before ReadEquations, which needs NumEq. ResetInputs leaves
        // LastChecked alone, so the system handed over above survives it.
        now.ResetInputs();
        now.ReadInputs(inputs, sep);
        now.ReadEquations(formulas, startingValues, parameters, sep);
    } catch (const platform::Error&) {
        // A text that cannot be read cannot be the run's input.
        return true;
    }
    // Values are compared by their bits, not as texts, so another spelling of the same number is
    // no difference, while 0 and -0 are.
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (!same(now.LowLimit, run.LowLimit) || !same(now.UpperLimit, run.UpperLimit)
        || now.NumIntervals != run.NumIntervals || now.NumReturn != run.NumReturn || now.NumEq != run.NumEq)
        return true;
    // Goes past NumEq because formulas can see the starting values of the equations above it.
    // Index 0 is skipped: it repeats LowLimit, compared above.
    for (int i = 1; i <= kMaxEquations; ++i)
        if (!same(now.InitialValues[static_cast<std::size_t>(i)], run.InitialValues[static_cast<std::size_t>(i)]))
            return true;
    // A parameter's range moves its slider only.
    if (now.Parameters.size() != run.Parameters.size()) return true;
    for (std::size_t i = 0; i < now.Parameters.size(); ++i)
        if (now.Parameters[i].Name != run.Parameters[i].Name
            || !same(now.ParameterValues[i], run.ParameterValues[i]))
            return true;
    // Formulas are compared as texts, so even an added space counts as a difference.
    return now.FormulaTexts != run.FormulaTexts;
}

namespace {

// Hands the steps of one of several runs on as a part of their total.
class PartOfCheck : public TRunControl {
public:
    PartOfCheck(TRunControl& whole, std::int64_t before, std::int64_t total)
        : whole_(whole), before_(before), total_(total)
    {
    }
    // The part's own total is ignored, and the answer of the whole goes back unchanged, so a stop
    // asked for there stops this run. In the second run of a check of 1000 intervals, step 500 is
    // reported as 2500 of 6000.
    bool Continue(std::int64_t done, std::int64_t) override { return whole_.Continue(before_ + done, total_); }

private:
    TRunControl& whole_;
    std::int64_t before_, total_;
};

// One of the check's runs, its progress a part of the whole check's.
void SolvePart(IntegratorSession& s, TRunControl* control, std::int64_t before, std::int64_t total)
{
    if (!control) return s.Solve();
    // The wrapper lives on the stack, which is enough because it is used only during this Solve.
    PartOfCheck part(*control, before, total);
    s.Solve(&part);
}

} // namespace

std::int64_t AccuracyCheckSteps(std::int32_t n)
{
    // Widened before doubling, so the sum of both runs fits: 1000 intervals give 2000 + 4000 =
    // 6000. The second test below doubles n in 32 bits, which the first has already shown to fit.
    // For 600000000 only the doubled run fits, and the total is 1200000000.
    const std::int64_t twice = 2 * static_cast<std::int64_t>(n);
    return DoubledIntervals(n) && DoubledIntervals(2 * n) ? 3 * twice : twice;
}

AccuracyEstimate RunAccuracyCheck(const IntegratorSession& run, TRunControl* control)
{
    const std::optional<std::int32_t> doubled = DoubledIntervals(run.NumIntervals);
    if (!doubled) throw platform::Error(TooManyStepsText(run.NumIntervals));
    const std::optional<std::int32_t> quadrupled = DoubledIntervals(*doubled);
    const std::int64_t total = AccuracyCheckSteps(run.NumIntervals);

    IntegratorSession fine = run;
    fine.NumIntervals = *doubled;
    SolvePart(fine, control, 0, total);
    // NumReturn stays the same in all the copies, so one index picks the last row of each run.
    const auto last = static_cast<std::size_t>(std::clamp(run.NumReturn, 0, kMaxReturn));
    AccuracyEstimate estimate = EstimateAccuracy(run.Solution[last], fine.Solution[last], run.NumEq);
    // Filled before the early return below, so an unchecked estimate also names its run.
    estimate.numIntervals = run.NumIntervals;
    estimate.lowLimit = run.LowLimit;
    estimate.upperLimit = run.UpperLimit;
    if (!quadrupled) {
        estimate.orderNote = "The observed order needs four times the steps, more than the largest count, so "
                             "the estimate is unchecked.";
        return estimate;
    }
    IntegratorSession finer = run;
    finer.NumIntervals = *quadrupled;
    // The steps of the second run are already done, so progress continues from there instead of
    // starting again.
    SolvePart(finer, control, *doubled, total);
    EstimateOrder(estimate, run.Solution[last], fine.Solution[last], finer.Solution[last], run.NumEq,
                  run.NumIntervals);
    return estimate;
}

} // namespace odesolve
