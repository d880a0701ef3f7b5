// What the plot keeps of a run, against RK4 written out here, step by step.
#include "odesolve/solver/plot_trace.h"

#include "odesolve/run/accuracy.h"
#include "odesolve/solver/rk4.h"
#include "odesolve/run/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace odesolve {

namespace {

using Slopes = std::vector<double>; // [1..numEq]
using System = Slopes (*)(const TStateVector&);

// The classical fourth-order step, every operation in the stated order.
std::vector<TStateVector> EveryState(System f, int numEq, const TStateVector& init, double lo, double hi, int n)
{
    // The step is negative when hi lies below lo, so a backward run needs no separate path: 2 to
    // -1 in 77 steps gives h = -3/77.
    const double h = (hi - lo) / n;
    std::vector<TStateVector> states{init};
    TStateVector cur = init;
    for (int step = 0; step < n; ++step) {
        // Returns h * f(v), so k1 to k4 below are already increments of y and are not multiplied
        // by h again.
        auto slopes = [&](const TStateVector& v) {
            Slopes k = f(v);
            for (int i = 1; i <= numEq; ++i) k[i] = h * k[i];
            return k;
        };
        // Copying cur carries the components above numEq into every stage unchanged.
        TStateVector s = cur;
        const Slopes k1 = slopes(cur);
        s[0] = cur[0] + h / 2;
        for (int i = 1; i <= numEq; ++i) s[i] = cur[i] + 0.5 * k1[i];
        const Slopes k2 = slopes(s);
        // s[0] still holds the midpoint x set for k2, which k3 shares, so only the y components
        // are rewritten.
        for (int i = 1; i <= numEq; ++i) s[i] = cur[i] + 0.5 * k2[i];
        const Slopes k3 = slopes(s);
        s[0] = cur[0] + h;
        for (int i = 1; i <= numEq; ++i) s[i] = cur[i] + k3[i];
        const Slopes k4 = slopes(s);
        TStateVector next = cur;
        // x grows by repeated addition. Computing lo + (step + 1) * h would round differently, and
        // the tests compare x with exact equality.
        next[0] = cur[0] + h;
        for (int i = 1; i <= numEq; ++i) next[i] = cur[i] + (k1[i] + 2.0 * k2[i] + 2.0 * k3[i] + k4[i]) / 6.0;
        states.push_back(next);
        cur = next;
    }
    return states;
}

// Element 0 is padding so that slopes share the indices of the state. The vector ends at index 3,
// so numEq must not exceed 3 here.
Slopes Model(const TStateVector& v)
{
    const double d1 = ((1.0 - v[3]) * 0.135 - v[1]) / 1.2;
    return {0, d1, (d1 * 1.0 + v[1] - v[2]) / 0.5, v[2]};
}

Slopes Oscillator(const TStateVector& v) { return {0, v[2], -v[1]}; }

// A narrow pulse up and straight back down at x = 0.5, a step or two wide
// for kPulseSteps steps on [0, 1], riding on an oscillation.
constexpr int kPulseSteps = 200003;
// Equals one step of the run on [0, 1], so each half of the pulse is exactly as wide as a step.
constexpr double kPulse = 1.0 / kPulseSteps;
// The upward half has an area of 1e9 / 200003, about 5000, and the downward half takes the same
// area away again. A plot that kept only every few steps could miss the peak entirely.
double Pulse(double x) { return x >= 0.5 && x < 0.5 + kPulse ? 1e9 : x >= 0.5 + kPulse && x < 0.5 + 2 * kPulse ? -1e9 : 0.0; }
// y1 and y2 swing at 20 radians per unit of x, while y3 depends on x alone and simply integrates
// the pulse.
Slopes Spiky(const TStateVector& v) { return {0, v[2], -400 * v[1], Pulse(v[0])}; }

// The same right-hand sides as a table, for the solver's own template.
double OscY1(const TStateVector& v) { return Oscillator(v)[1]; }
double OscY2(const TStateVector& v) { return Oscillator(v)[2]; }
double SpikyY1(const TStateVector& v) { return Spiky(v)[1]; }
double SpikyY2(const TStateVector& v) { return Spiky(v)[2]; }
double SpikyY3(const TStateVector& v) { return Spiky(v)[3]; }
// Fills the slots beyond the system's own equations, so that every table entry can be called.
double Nothing(const TStateVector&) { return 0.0; }

// The slope of y1 goes to slot 0, that of y2 to slot 1 and so on, one below the index used in the
// state. The list must not be longer than the table.
TDerivTable TableOf(std::initializer_list<TDerivFunc> entries)
{
    TDerivTable t;
    t.fill(Nothing);
    std::copy(entries.begin(), entries.end(), t.begin());
    return t;
}

// Runs the solver's template directly with a trace attached and no run control. NumReturn is held
// to the smaller of n and 50, because the rows asked for may exceed neither the number of steps
// nor what the matrix offers. The check on the code is an EXPECT because a fatal assertion cannot
// be used in a function that returns a value.
PlotTrace TraceOf(const TDerivTable& table, int numEq, const TStateVector& init, double lo, double hi, int n,
                  TSolutionMatrix& rows)
{
    PlotTrace trace;
    std::uint8_t code = 0xFF;
    SolveRK4With(TableEval{table}, EqCount{numEq}, init, std::min(n, 50), lo, hi, n, rows, code, nullptr, &trace);
    EXPECT_EQ(code, kSolveOk);
    return trace;
}

struct WholeCase {
    const char* name;
    System f;
    TDerivTable table; // the same system; empty: the built-in model through the session
    int numEq;
    TStateVector init;
    double lo, hi;
    int n;
};

void PrintTo(const WholeCase& c, std::ostream* os) { *os << c.name; }

class TraceBelowTheCap : public ::testing::TestWithParam<WholeCase> {};

// Solves the system twice, once by EveryState and once by the solver, and compares the points with
// exact equality, so the two must do the same operations in the same order.
TEST_P(TraceBelowTheCap, KeepsTheStateOfEveryStep)
{
    const WholeCase& c = GetParam();
    const std::vector<TStateVector> expected = EveryState(c.f, c.numEq, c.init, c.lo, c.hi, c.n);
    TSolutionMatrix rows{};
    PlotTrace trace;
    // A table given as {} has an empty first entry, which selects the run through the session.
    if (c.table[0]) {
        trace = TraceOf(c.table, c.numEq, c.init, c.lo, c.hi, c.n, rows);
    } else {
        IntegratorSession s;
        // The reset comes first, since the fields set after it are meant to replace what it
        // leaves.
        s.ResetInputs();
        s.NumEq = c.numEq;
        s.NumIntervals = c.n;
        s.NumReturn = std::min(c.n, 50);
        s.LowLimit = c.lo;
        s.UpperLimit = c.hi;
        s.InitialValues = c.init;
        s.Solve(nullptr, &trace);
    }
    ASSERT_TRUE(trace.Whole());
    for (int e = 1; e <= c.numEq; ++e) {
        const PlotTrace::Points points = trace.AgainstX(e);
        // The start counts as a state, so 1000 steps give 1001 points. The size is asserted before
        // the loop indexes into points.
        ASSERT_EQ(points.size(), expected.size()) << "y" << e;
        for (std::size_t n = 0; n < expected.size(); ++n)
            ASSERT_EQ(points[n], (std::pair{expected[n][0], expected[n][e]})) << "y" << e << " at step " << n;
    }
    // Against another component: every state too.
    const PlotTrace::Points phase = trace.Against(1, c.numEq);
    ASSERT_EQ(phase.size(), expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n)
        ASSERT_EQ(phase[n], (std::pair{expected[n][1], expected[n][c.numEq]})) << "step " << n;
}

// Element 0 is x and y1 follows at 1, so Start({2, 0, 1}) means x = 2, y1 = 0, y2 = 1. Elements
// not listed are zero.
TStateVector Start(std::initializer_list<double> values)
{
    TStateVector v{};
    std::copy(values.begin(), values.end(), v.begin());
    return v;
}

// Each init begins with the same x as lo. The last case takes exactly kWholeSteps steps, the
// boundary at which the trace must still be whole.
INSTANTIATE_TEST_SUITE_P(Table, TraceBelowTheCap, ::testing::Values(
    WholeCase{"oscillator", Oscillator, TableOf({OscY1, OscY2}), 2, Start({0, 1, 0}), 0, 6.283185307179586, 1000},
    WholeCase{"backwards", Oscillator, TableOf({OscY1, OscY2}), 2, Start({2, 0, 1}), 2, -1, 77},
    WholeCase{"one step", Oscillator, TableOf({OscY1, OscY2}), 2, Start({0, 1, 0}), 0, 1, 1},
    WholeCase{"model at the cap", Model, {}, 3, Start({0}), 0, 10, static_cast<int>(PlotTrace::kWholeSteps)}));

TEST(TraceAboveTheCap, KeepsEveryComponentsExtremesAndABoundedNumberOfPoints)
{
    constexpr int n = kPulseSteps;
    const TStateVector init = Start({0, 0, 1, 0});
    const std::vector<TStateVector> states = EveryState(Spiky, 3, init, 0, 1, n);
    TSolutionMatrix rows{};
    const PlotTrace trace = TraceOf(TableOf({SpikyY1, SpikyY2, SpikyY3}), 3, init, 0, 1, n, rows);
    ASSERT_FALSE(trace.Whole());
    for (int e = 1; e <= 3; ++e) {
        // On ties minmax_element gives the first smallest and the last largest state. The searches
        // below look for exactly those (x, y) pairs, so the trace must keep x along with the
        // extreme value.
        const auto [lo, hi] = std::minmax_element(states.begin(), states.end(),
                                                  [e](const auto& a, const auto& b) { return a[e] < b[e]; });
        const PlotTrace::Points points = trace.AgainstX(e);
        // The bound depends on the number of buckets and not on the 200003 steps.
        EXPECT_LE(points.size(), 4 * static_cast<std::size_t>(PlotTrace::kBuckets));
        EXPECT_NE(std::find(points.begin(), points.end(), std::pair{(*lo)[0], (*lo)[e]}), points.end()) << "y" << e;
        EXPECT_NE(std::find(points.begin(), points.end(), std::pair{(*hi)[0], (*hi)[e]}), points.end()) << "y" << e;
        EXPECT_EQ(points.front(), (std::pair{states.front()[0], states.front()[e]}));
        EXPECT_EQ(points.back(), (std::pair{states.back()[0], states.back()[e]}));
        // A curve against x, so in the order of x.
        EXPECT_TRUE(std::is_sorted(points.begin(), points.end(),
                                   [](const auto& a, const auto& b) { return a.first < b.first; }));
        for (const auto& p : points) EXPECT_GE(p.second, (*lo)[e]);
    }
    // The pulse is one or two steps high out of 200003, and shows.
    EXPECT_GT(std::max_element(states.begin(), states.end(), [](auto& a, auto& b) { return a[3] < b[3]; })->at(3), 0.5);

    // For a phase plot: states spread evenly over the run, its first and its last.
    const PlotTrace::Points phase = trace.Against(1, 2);
    // The upper bound leaves room for two points beyond kWholeSteps, as the first and last states
    // are kept besides the evenly spread ones.
    EXPECT_GE(phase.size(), static_cast<std::size_t>(PlotTrace::kWholeSteps) / 2);
    EXPECT_LE(phase.size(), static_cast<std::size_t>(PlotTrace::kWholeSteps) + 2);
    EXPECT_EQ(phase.front(), (std::pair{states.front()[1], states.front()[2]}));
    EXPECT_EQ(phase.back(), (std::pair{states.back()[1], states.back()[2]}));
    // A sorted set keeps each lookup logarithmic; scanning 200004 states for every phase point
    // would be slow. Membership is exact, so an interpolated point would fail.
    std::set<std::pair<double, double>> visited;
    for (const TStateVector& s : states) visited.emplace(s[1], s[2]);
    for (const auto& p : phase) ASSERT_TRUE(visited.count(p)) << p.first << ", " << p.second;
}

TEST(TraceOfASession, LeavesTheRowsTheMemoAndTheCheckBitForBit)
{
    struct Run {
        TEquationTexts formulas;
        std::array<std::string, 5> inputs;
    } runs[] = {
        {BuiltInFormulas("."), {"0", "10", "5000", "50", "3"}},
        {BuiltInFormulas("."), {"0", "10", "100000", "37", "3"}},
        {{"y2", "-y1"}, {"0", "6.283185307179586", "1000", "10", "2"}},
        {{"y2", "-y1"}, {"0", "62.83185307179586", "40000", "50", "2"}},
    };
    for (const Run& run : runs) {
        TEquationTexts starts = BuiltInStartingValues(".");
        starts[0] = "1";
        IntegratorSession plain;
        plain.ResetInputs();
        plain.ReadInputs(run.inputs, ".");
        plain.ReadEquations(run.formulas, starts, ".");
        // The copy is taken after the inputs are read and before either session solves, so the two
        // runs differ only in the trace.
        IntegratorSession traced = plain;
        plain.Solve();
        PlotTrace trace;
        traced.Solve(nullptr, &trace);
        // Comparing bytes is stricter than ==, since it also tells -0.0 from 0.0.
        EXPECT_EQ(std::memcmp(&plain.Solution, &traced.Solution, sizeof plain.Solution), 0) << run.inputs[2];
        EXPECT_EQ(plain.ResultText("."), traced.ResultText("."));
        EXPECT_EQ(AccuracyText(RunAccuracyCheck(plain), "."), AccuracyText(RunAccuracyCheck(traced), "."));
        EXPECT_EQ(trace.NumEq(), plain.NumEq);
    }
}

} // namespace

} // namespace odesolve
