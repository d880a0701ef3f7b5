#include "odesolve/run/accuracy.h"

#include "platform/errors.h"
#include "platform/floatconv.h"
#include "platform/fpfault.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

std::optional<std::int32_t> DoubledIntervals(std::int32_t n)
{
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

// The largest |a[i] - b[i]| and |b[i]| over y1..y<numEq>, each difference checked.
std::pair<double, double> LargestChange(const TStateVector& a, const TStateVector& b, int numEq,
                                        std::vector<double>* each = nullptr)
{
    double change = 0, size = 0;
    for (int e = 1; e <= std::clamp(numEq, 0, kMaxEquations); ++e) {
        const auto i = static_cast<std::size_t>(e);
        const double diff = std::fabs(CheckedArith::Sub(a[i], b[i]));
        if (each) each->push_back(CheckedArith::Div(diff, 15));
        change = std::max(change, diff);
        size = std::max(size, std::fabs(b[i]));
    }
    return {change, size};
}

// Differences below this many units of the last place of the values are
// round-off, not the method's error.
constexpr double kRoundOffUlps = 1000;

} // namespace

AccuracyEstimate EstimateAccuracy(const TStateVector& last, const TStateVector& lastOfDoubled, int numEq)
{
    platform::fp::FaultScope scope;
    AccuracyEstimate estimate;
    const auto [change, size] = LargestChange(last, lastOfDoubled, numEq, &estimate.errors);
    estimate.settled = change == 0 || change < CheckedArith::Mul(kSettledShare, size);
    return estimate;
}

void EstimateOrder(AccuracyEstimate& estimate, const TStateVector& last, const TStateVector& lastOfDoubled,
                   const TStateVector& lastOfQuadrupled, int numEq)
{
    platform::fp::FaultScope scope;
    const double coarse = LargestChange(last, lastOfDoubled, numEq).first;
    const auto [fine, size] = LargestChange(lastOfDoubled, lastOfQuadrupled, numEq);
    const double roundOff =
        CheckedArith::Mul(kRoundOffUlps * std::numeric_limits<double>::epsilon(), std::max(size, 1e-300));
    estimate.order.reset();
    if (coarse == 0 || fine == 0)
        estimate.orderNote = "The observed order cannot be estimated: halving the step changed nothing "
                             "(the step may be too small to change x).";
    else if (fine <= roundOff)
        estimate.orderNote = "The observed order cannot be trusted: the differences are at round-off level.";
    else if (fine >= coarse)
        estimate.orderNote = "The observed order cannot be trusted: the differences do not shrink with the step.";
    else {
        estimate.order = std::log2(coarse) - std::log2(fine); // no quotient to overflow
        estimate.orderNote.clear();
    }
}

std::string AccuracyText(const AccuracyEstimate& estimate, const std::string& sep)
{
    std::string text;
    text += "Estimated error of the last row:\n";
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
    if (estimate.order) {
        text += "Observed order of convergence: ";
        text += platform::FloatToStr(std::round(*estimate.order * 100) / 100, sep);
        text += " (about 4 for a smooth problem).\n";
    } else if (!estimate.orderNote.empty()) {
        text += estimate.orderNote;
        text += '\n';
    }
    if (estimate.numIntervals > 0) {
        text += "For the last run: ";
        text += std::to_string(estimate.numIntervals);
        text += " steps over [";
        text += platform::FloatToStr(estimate.lowLimit, sep);
        text += sep == "," ? "; " : ", ";
        text += platform::FloatToStr(estimate.upperLimit, sep);
        text += "].\n";
    }
    if (estimate.boxesDiffer) text += "The boxes now differ from that run.\n";
    return text;
}

bool BoxesDiffer(const IntegratorSession& run, const std::array<std::string, 5>& inputs,
                 const TEquationTexts& formulas, const TEquationTexts& startingValues, const std::string& sep)
{
    IntegratorSession now;
    try {
        platform::fp::FaultScope scope; // a box that overflows is a difference, not a fault
        now.ResetInputs();
        now.ReadInputs(inputs, sep);
        now.ReadEquations(formulas, startingValues, sep);
    } catch (const platform::Error&) {
        return true;
    }
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (!same(now.LowLimit, run.LowLimit) || !same(now.UpperLimit, run.UpperLimit)
        || now.NumIntervals != run.NumIntervals || now.NumReturn != run.NumReturn || now.NumEq != run.NumEq)
        return true;
    for (int i = 1; i <= kMaxEquations; ++i)
        if (!same(now.InitialValues[static_cast<std::size_t>(i)], run.InitialValues[static_cast<std::size_t>(i)]))
            return true;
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
    bool Continue(std::int64_t done, std::int64_t) override { return whole_.Continue(before_ + done, total_); }

private:
    TRunControl& whole_;
    std::int64_t before_, total_;
};

// One of the check's runs, its progress a part of the whole check's.
void SolvePart(IntegratorSession& s, TRunControl* control, std::int64_t before, std::int64_t total)
{
    if (!control) return s.Solve();
    PartOfCheck part(*control, before, total);
    s.Solve(&part);
}

} // namespace

std::int64_t AccuracyCheckSteps(std::int32_t n)
{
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
    const auto last = static_cast<std::size_t>(std::clamp(run.NumReturn, 0, kMaxReturn));
    AccuracyEstimate estimate = EstimateAccuracy(run.Solution[last], fine.Solution[last], run.NumEq);
    estimate.numIntervals = run.NumIntervals;
    estimate.lowLimit = run.LowLimit;
    estimate.upperLimit = run.UpperLimit;
    if (!quadrupled) {
        estimate.orderNote = "The observed order needs four times the steps, more than the largest count.";
        return estimate;
    }
    IntegratorSession finer = run;
    finer.NumIntervals = *quadrupled;
    SolvePart(finer, control, *doubled, total);
    EstimateOrder(estimate, run.Solution[last], fine.Solution[last], finer.Solution[last], run.NumEq);
    return estimate;
}
