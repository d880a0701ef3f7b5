/*
 * Runs the two RK4 entries, SolveSystemRK4 with a table of slope functions and SolveModelRK4 with
 * the built-in model, and compares their rows with plain loops written out here or by hand. Most
 * comparisons are of raw bytes, so the order of the floating-point operations is part of what is
 * held fixed. Inputs are checked first and reported through a code; once they pass, a numeric
 * fault or a cancelled run ends in an exception while the code stays kSolveOk. Matrices are filled
 * with a marker value beforehand, so a row written by a refused, faulted or stopped run shows up.
 */
#include "odesolve/solver/initval.h"
#include "odesolve/solver/model.h"
#include "odesolve/solver/return_points.h"
#include "odesolve/solver/rk4.h"
#include "odesolve/solver/tests/model_by_hand.h"
#include "odesolve/solver/tests/raising_control.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <cfenv>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace odesolve {

using platform::FloatError;
using platform::FloatFault;

namespace {

// The stepping's own policies meet the contracts it states, and what is not
// an evaluator is refused by the compiler, not deep inside the stepping.
static_assert(Evaluator<TableEval>);
// A run control policy must not pass for an evaluator, or swapped template arguments would be
// diagnosed far from the call.
static_assert(!Evaluator<detail::NoControl>);
static_assert(SteppingControl<detail::NoControl> && SteppingControl<detail::ReportTo>);
static_assert(EquationCount<EqCount> && EquationCount<FixedEqCount<3>>);
static_assert(StateObserver<ReturnPoints>);

// The filler for unused slots. The solver calls entries above NumEq too, so each slot needs a
// callable function.
double Zero(const TStateVector&) { return 0.0; }
double One(const TStateVector&) { return 1.0; }
double X(const TStateVector& v) { return v[0]; }

// Slot 0 gives the slope of y1 and slot 1 that of y2; the rest are Zero, so they add no fault of
// their own.
TDerivTable TableOf(TDerivFunc first, TDerivFunc second = Zero)
{
    TDerivTable t;
    t.fill(Zero);
    t[0] = first;
    t[1] = second;
    return t;
}

// Gives every element a known value, so that a later comparison can tell whether a call wrote to
// the matrix.
TSolutionMatrix Filled(double value)
{
    TSolutionMatrix m;
    for (auto& row : m) row.fill(value);
    return m;
}

// Unlike ==, the byte comparison separates 0.0 from -0.0 and accepts a NaN that has the same bits.
bool SameBits(const TSolutionMatrix& a, const TSolutionMatrix& b)
{
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

// The algorithm written out plainly, the way it is usually stated: every state
// saved on a stack, the rows chosen by the floating-point comparison of
// Index / NumReturn with Term / NumIntervals while popping it.
void LiteralSolve(int NumEq, const TStateVector& init, int NumReturn, double L, double U, int N,
                  TSolutionMatrix& out, const TDerivTable& table)
{
    const double h = (U - L) / N;
    std::vector<TStateVector> stack;
    TStateVector cur = init;
    stack.push_back(cur);
    const double half = h / 2;
    // Calls all ten entries whatever NumEq is, and multiplies by h at once, so the k arrays hold
    // increments.
    auto eval = [&](const TStateVector& v, double* k) {
        for (int i = 1; i <= 10; ++i) k[i] = h * table[i - 1](v);
    };
    for (int n = 0; n < N; ++n) {
        double k1[11], k2[11], k3[11], k4[11];
        // Components above NumEq come along with the copy and keep their starting values in every
        // stage.
        TStateVector s = cur;
        eval(cur, k1);
        s[0] = cur[0] + half;
        for (int i = 1; i <= NumEq; ++i) s[i] = cur[i] + 0.5 * k1[i];
        eval(s, k2);
        // s[0] stays at the midpoint x for the third stage; only the y values change.
        for (int i = 1; i <= NumEq; ++i) s[i] = cur[i] + 0.5 * k2[i];
        eval(s, k3);
        s[0] = cur[0] + h;
        for (int i = 1; i <= NumEq; ++i) s[i] = cur[i] + k3[i];
        eval(s, k4);
        cur[0] = cur[0] + h;
        for (int i = 1; i <= NumEq; ++i) cur[i] = cur[i] + (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]) / 6;
        stack.push_back(cur);
    }
    // The stack holds N + 1 states, and after each pop the state in last is the one after step
    // Term + 1. For 5 steps and 3 returns, row 3 takes state 5. Row 2 takes state 4, as 2/3 is
    // above 3/5. Row 1 pops state 3, then also state 2, because 1/3 is not above 2/5. Row 0 ends
    // at state 0.
    int Term = N;
    for (int Index = NumReturn; Index >= 0; --Index) {
        TStateVector last = stack.back();
        stack.pop_back();
        --Term;
        // For row 0 the loop runs until Term is -1: state 0 has then been popped and the stack is
        // empty, so it must not go round again.
        while (double(Index) / NumReturn <= double(Term) / N && Term >= 0) {
            last = stack.back();
            stack.pop_back();
            --Term;
        }
        out[Index] = last;
    }
}

// steps[r] is the number of the step whose state belongs in row r, so it holds returns + 1 values.
struct Selection {
    int intervals, returns;
    std::vector<int> steps;
};

void PrintTo(const Selection& c, std::ostream* os) { *os << c.intervals << " steps, rows 0.." << c.returns; }

class SelectsRows : public ::testing::TestWithParam<Selection> {};

// The upper limit equals the number of intervals, which makes h exactly 1, so x counts the steps
// as well as y1 does.
TEST_P(SelectsRows, RowHoldsTheStateAfterTheCeilingStep)
{
    // y1' = 1 with h = 1: y1 counts the steps exactly.
    const Selection& c = GetParam();
    // No step count is negative, so -7.0 can only mean that a row was left alone.
    TSolutionMatrix sol = Filled(-7.0);
    std::uint8_t code = 99;
    TStateVector init{};
    SolveSystemRK4(1, init, c.returns, 0.0, c.intervals, c.intervals, sol, code, TableOf(One));
    ASSERT_EQ(code, kSolveOk);
    for (int r = 0; r <= c.returns; ++r) {
        EXPECT_EQ(sol[r][1], c.steps[r]) << "row " << r;
        EXPECT_EQ(sol[r][0], c.steps[r]) << "row " << r;
    }
    EXPECT_EQ(sol[c.returns + 1][1], -7.0) << "a row beyond NumReturn was written";
}

// Row r expects r * intervals / returns rounded up. With 7 steps and 3 returns, row 1 is 7/3 up to
// 3 and row 2 is 14/3 up to 5.
INSTANTIATE_TEST_SUITE_P(Table, SelectsRows, ::testing::Values(
    Selection{1, 1, {0, 1}},
    Selection{6, 6, {0, 1, 2, 3, 4, 5, 6}},
    Selection{4, 2, {0, 2, 4}},
    Selection{5, 3, {0, 2, 4, 5}},
    Selection{7, 3, {0, 3, 5, 7}},
    Selection{100, 3, {0, 34, 67, 100}}));

// Checks every pair of up to 300 steps and 50 returns against the popping loop, then two rows of
// the largest 32-bit step count. There 49 * 2147483647 / 50 is 2104533974.06, which rounds up to
// 2104533975.
TEST(ReturnPoints, AgreesWithTheFloatingPointSelection)
{
    for (int n = 1; n <= 300; ++n)
        for (int r = 1; r <= std::min(n, 50); ++r) {
            // The popping loop over Term of LiteralSolve, without the states.
            int term = n;
            for (int index = r; index >= 0; --index) {
                // Stands for the pop that every row makes before its comparison; without it two
                // rows could share a step.
                --term;
                while (double(index) / r <= double(term) / n && term >= 0) --term;
                // term is already one below the chosen step when the loop stops, hence the + 1.
                ASSERT_EQ(ReturnPoints::StepOfRow(index, n, r), term + 1) << n << "/" << r << " row " << index;
            }
        }
    // Index * NumIntervals beyond 32 bits.
    EXPECT_EQ(ReturnPoints::StepOfRow(49, 2147483647, 50), 2104533975);
    // The last row is the end of the run itself, with nothing to round.
    EXPECT_EQ(ReturnPoints::StepOfRow(50, 2147483647, 50), 2147483647);
}

TEST(SolveSystemRK4, BothEntriesMatchTheLiteralAlgorithmBitForBit)
{
    // Covers one step, even and uneven spacing of the rows, fewer equations than the model has,
    // and a backward run from 10 to 0.
    const struct { int n, r, eq; double lo, hi; } runs[] = {
        {1, 1, 3, 0, 1}, {4, 2, 3, 0, 10}, {5, 3, 3, 0, 10}, {37, 7, 2, -3, 5}, {200, 50, 3, 10, 0}, {9, 9, 1, 0, 2}};
    for (const auto& run : runs) {
        TStateVector init{};
        // x starts from init and not from the lower limit, so the two are set alike here.
        init[0] = run.lo;
        TSolutionMatrix table = Filled(0.0), model = Filled(0.0), literal = Filled(0.0);
        std::uint8_t c1 = 99, c2 = 99;
        SolveSystemRK4(run.eq, init, run.r, run.lo, run.hi, run.n, table, c1, ModelDerivTable());
        SolveModelRK4(run.eq, init, run.r, run.lo, run.hi, run.n, model, c2);
        ASSERT_EQ(c1, kSolveOk);
        ASSERT_EQ(c2, kSolveOk);
        LiteralSolve(run.eq, init, run.r, run.lo, run.hi, run.n, literal, ModelDerivTable());
        EXPECT_TRUE(SameBits(table, literal)) << "table entry, " << run.n << "/" << run.r;
        EXPECT_TRUE(SameBits(model, literal)) << "model entry, " << run.n << "/" << run.r;
    }
}

// One set of inputs and the code it must give. Several inputs may be wrong at once, which is how
// the order of the checks is pinned down.
struct Check {
    int eq, ret;
    double lo, hi;
    int intervals;
    std::uint8_t code;
};

void PrintTo(const Check& c, std::ostream* os)
{
    *os << "NumEq " << c.eq << " NumReturn " << c.ret << " [" << c.lo << "," << c.hi << "] N "
        << c.intervals << " -> " << int(c.code);
}

class ChecksInputs : public ::testing::TestWithParam<Check> {};

// When more than one check fails, the code of the later check stands. The code is filled with 99
// first and the rows with 3.25, so the test sees that the first is set and the second are not
// touched.
TEST_P(ChecksInputs, SetsTheLastFailingCodeAndWritesNothing)
{
    const Check& c = GetParam();
    TSolutionMatrix sol = Filled(3.25), before = sol;
    std::uint8_t code = 99;
    SolveSystemRK4(c.eq, TStateVector{}, c.ret, c.lo, c.hi, c.intervals, sol, code, ModelDerivTable());
    EXPECT_EQ(code, c.code);
    // An accepted run does write rows, so they are compared only after a refusal.
    if (c.code != kSolveOk) {
        EXPECT_TRUE(SameBits(sol, before));
    }
}

// The rows with two faults fix which code wins. Returns 0 with -1 intervals is both below one and
// above the intervals, and gives kReturnAboveIntervals. Limits 2 and 2 with NumEq 0 give
// kEmptyInterval, but with NumEq 11 give kEqAboveTable, and 51 returns override even that. The
// limits -0.0 and 0.0 compare equal, so they count as empty.
INSTANTIATE_TEST_SUITE_P(Table, ChecksInputs, ::testing::Values(
    Check{3, 1, 0, 1, 1, kSolveOk},
    Check{1, 0, 0, 1, 0, kReturnBelowOne},
    Check{1, 0, 0, 1, 5, kReturnBelowOne},
    Check{1, 0, 0, 1, -1, kReturnAboveIntervals},
    Check{1, -3, 0, 1, -5, kReturnAboveIntervals},
    Check{1, 3, 0, 1, 2, kReturnAboveIntervals},
    Check{0, 1, 0, 1, 1, kEqBelowOne},
    Check{0, 0, 0, 1, 1, kEqBelowOne},
    Check{0, 1, 2, 2, 1, kEmptyInterval},
    Check{1, 1, -0.0, 0.0, 1, kEmptyInterval},
    Check{10, 1, 0, 1, 1, kSolveOk},
    Check{11, 1, 0, 1, 1, kEqAboveTable},
    Check{11, 1, 2, 2, 1, kEqAboveTable},
    Check{3, 50, 0, 1, 100, kSolveOk},
    Check{3, 51, 0, 1, 100, kReturnAboveRows},
    Check{11, 51, 5, 5, 100, kReturnAboveRows},
    Check{0, 51, 0, 1, 10, kReturnAboveRows}));

// With y' = x the solution is (x * x - lo * lo) / 2, which the RK4 weights integrate without
// truncation error. What remains is rounding, mainly from the division by 6, hence a small
// tolerance for y. The steps 0.25 and -0.375 are exact in binary. With 8 steps and 4 returns, row
// r is the state after step 2r.
TEST(SolveSystemRK4, IsExactForAQuadraticForwardsAndBackwards)
{
    for (const auto& [lo, hi] : {std::pair{1.0, 3.0}, std::pair{2.0, -1.0}}) {
        TStateVector init{};
        init[0] = lo;
        TSolutionMatrix sol{};
        std::uint8_t code = 99;
        SolveSystemRK4(1, init, 4, lo, hi, 8, sol, code, TableOf(X));
        ASSERT_EQ(code, kSolveOk);
        for (int r = 0; r <= 4; ++r) {
            const double x = lo + r * (hi - lo) / 4;
            EXPECT_DOUBLE_EQ(sol[r][0], x);
            EXPECT_NEAR(sol[r][1], (x * x - lo * lo) / 2, 1e-12) << "row " << r;
        }
    }
}

// NumEq is 1, so y5 is never stepped, yet the slope function reads it and the rows contain it. The
// slope is a constant 2, so y1 is 2x: 0, 1 and 2 at x = 0, 0.5 and 1.
TEST(SolveSystemRK4, ElementsAboveNumEqAreCarriedAndSeen)
{
    TStateVector init{};
    init[5] = 2.0;
    TSolutionMatrix sol{};
    std::uint8_t code = 99;
    SolveSystemRK4(1, init, 2, 0.0, 1.0, 2, sol, code,
                   TableOf([](const TStateVector& v) { return v[5]; }));
    ASSERT_EQ(code, kSolveOk);
    for (int r = 0; r <= 2; ++r) {
        EXPECT_EQ(sol[r][5], 2.0);
        EXPECT_DOUBLE_EQ(sol[r][1], 2.0 * r / 2);
    }
}

// Solves once for real, then calls again with equal limits on the same matrix. The refusal must
// change the code but none of the rows from the first run.
TEST(SolveSystemRK4, ARefusedRunLeavesTheEarlierRows)
{
    TSolutionMatrix sol = Filled(0.0);
    std::uint8_t code = 99;
    SolveSystemRK4(3, TStateVector{}, 3, 0.0, 1.0, 6, sol, code, ModelDerivTable());
    ASSERT_EQ(code, kSolveOk);
    const TSolutionMatrix earlier = sol;
    SolveSystemRK4(3, TStateVector{}, 2, 0.0, 0.0, 6, sol, code, ModelDerivTable());
    EXPECT_EQ(code, kEmptyInterval);
    EXPECT_TRUE(SameBits(sol, earlier));
}

// With h = 1e300 the first stage is still finite: y1 has slope 0.1125, which moves the midpoint y1
// to about 5.6e298. Its slope there is about -4.7e298, and multiplying that by h overflows.
TEST(SolveSystemRK4, OverflowInTheSecondStageIsAFaultThatWritesNothing)
{
    TSolutionMatrix sol = Filled(1.5), before = sol;
    std::uint8_t code = 99;
    try {
        SolveSystemRK4(3, TStateVector{}, 1, 0.0, 1e300, 1, sol, code, ModelDerivTable());
        FAIL() << "no error";
    } catch (const FloatError& e) {
        EXPECT_EQ(e.Fault(), FloatFault::Overflow);
        EXPECT_STREQ(e.what(), "Floating point overflow");
    }
    // The inputs passed the checks, so the code says kSolveOk even though no result exists. A
    // caller has to handle the exception as well as the code.
    EXPECT_EQ(code, kSolveOk);
    EXPECT_TRUE(SameBits(sol, before));
}

// Both limits are finite and differ, so the input checks accept them, but their difference is
// twice DBL_MAX and overflows.
TEST(SolveSystemRK4, AnOverflowingIntervalIsAFaultInTheStep)
{
    TSolutionMatrix sol{};
    std::uint8_t code = 99;
    EXPECT_THROW(SolveSystemRK4(1, TStateVector{}, 1, -DBL_MAX, DBL_MAX, 1, sol, code, TableOf(One)),
                 FloatError);
}

// Right-hand sides that fault at a chosen x, to see which fault comes first.
volatile double gZero = 0.0;
// volatile makes the compiler read the value at run time, so the operation is really carried out
// and raises its flag instead of being folded into a constant.
volatile double gBig = DBL_MAX;
// With h = 1 the first stage sees x = 0 and returns 0. The second sees x = 0.5 and divides by
// zero.
double DivideAtHalf(const TStateVector& v) { return v[0] > 0.4 ? 1.0 / gZero : 0.0; }
double InvalidAlways(const TStateVector&) { return gZero / gZero; }
double OverflowAlways(const TStateVector&) { return gBig * 4.0; }
double HugeSlope(const TStateVector&) { return 1e200; } // h * this overflows for h = 1e200
double DivideAlways(const TStateVector&) { return 1.0 / gZero; }
// A function whose own work overflows in x87 registers, not SSE ones.
double LongDoubleOverflow(const TStateVector&)
{
    // volatile keeps the doubling from being dropped as unused. The function returns an ordinary
    // 0.0, so the overflow is visible only in the floating-point status and not in the slope.
    volatile long double big = LDBL_MAX;
    big = big * 2;
    return 0.0;
}

// Two slope functions for one step of width hi, and the fault that must be reported when both, or
// several stages, could give one.
struct FirstFault {
    const char* name;
    TDerivFunc first, second;
    int numEq;
    double hi;
    FloatFault fault;
};

void PrintTo(const FirstFault& c, std::ostream* os) { *os << c.name; }

class ReportsTheFirstFault : public ::testing::TestWithParam<FirstFault> {};

// Takes a single step, so the expected fault depends only on the order of entries and stages
// within it.
TEST_P(ReportsTheFirstFault, InEvaluationOrder)
{
    const FirstFault& c = GetParam();
    TSolutionMatrix sol{};
    std::uint8_t code = 99;
    try {
        SolveSystemRK4(c.numEq, TStateVector{}, 1, 0.0, c.hi, 1, sol, code, TableOf(c.first, c.second));
        FAIL() << "no error";
    } catch (const FloatError& e) {
        EXPECT_EQ(e.Fault(), c.fault);
    }
}

// The order is stage by stage, and entry by entry within a stage. In the first case entry 2 is
// invalid at x = 0, before entry 1 divides by zero at x = 0.5. In the slope case the product is
// 1e200 * 1e200, past the range of a double, while f itself is finite.
INSTANTIATE_TEST_SUITE_P(Table, ReportsTheFirstFault, ::testing::Values(
    // Stage 1 of entry 2 comes before stage 2 of entry 1.
    FirstFault{"entry 2 in stage 1 before entry 1 in stage 2", DivideAtHalf, InvalidAlways, 1, 1.0, FloatFault::InvalidOperation},
    // Entry 1 comes before entry 2 in the same stage.
    FirstFault{"entry 1 before entry 2", OverflowAlways, InvalidAlways, 2, 1.0, FloatFault::Overflow},
    FirstFault{"division by zero before invalid", DivideAlways, InvalidAlways, 1, 1.0, FloatFault::DivisionByZero},
    // The slope h * f overflows before entry 2 is called; entry 2 is
    // evaluated even though NumEq is 1.
    FirstFault{"slope before the next entry", HugeSlope, DivideAlways, 1, 1e200, FloatFault::Overflow},
    FirstFault{"entries above NumEq are evaluated", Zero, InvalidAlways, 1, 1.0, FloatFault::InvalidOperation},
    FirstFault{"a fault in the x87 unit counts too", LongDoubleOverflow, Zero, 1, 1.0, FloatFault::Overflow}));

// The end's x is found after the first stages: a fault in stage 1 comes
// before an x that overflows.
TEST(SolveSystemRK4, AStageFaultComesBeforeTheOverflowOfTheEndsX)
{
    TStateVector init{};
    // Neighbouring doubles near DBL_MAX are about 2e292 apart, so adding 1e300 is not rounded away
    // and x does overflow. The division by zero in the first stage must still be the fault
    // reported.
    init[0] = DBL_MAX;
    TSolutionMatrix sol{};
    std::uint8_t code = 99;
    try {
        SolveSystemRK4(1, init, 1, 0.0, 1e300, 1, sol, code, TableOf(DivideAlways));
        FAIL() << "no error";
    } catch (const FloatError& e) {
        EXPECT_EQ(e.Fault(), FloatFault::DivisionByZero);
    }
}

// The increment is 1e-300 * 1e-300, far below the smallest double, so it becomes zero and y1 stays
// at 0. The run must finish normally, as small increments are an ordinary part of a solution.
TEST(SolveSystemRK4, UnderflowIsNotAFault)
{
    TSolutionMatrix sol{};
    std::uint8_t code = 99;
    SolveSystemRK4(1, TStateVector{}, 1, 0.0, 1e-300, 1, sol, code,
                   TableOf([](const TStateVector&) { return 1e-300; }));
    EXPECT_EQ(code, kSolveOk);
    EXPECT_EQ(sol[1][1], 0.0);
}

} // namespace

namespace {

// The model written out again here, apart from model.h, as a table for the
// general entry. The model's own entry takes no table at all, so comparing
// the two compares two different stepping loops.
double OwnDeriv1(const TStateVector& v) { return ((1.0 - v[3]) * 0.135 - v[1]) / 1.2; }
// Calls OwnDeriv1 again instead of sharing its value, because table entries are independent
// functions of the state. The same state gives the same bits.
double OwnDeriv2(const TStateVector& v) { return (OwnDeriv1(v) * 1.0 + v[1] - v[2]) / 0.5; }
double OwnDeriv3(const TStateVector& v) { return v[2]; }

// Slots 3 to 9 stay Zero, so y4 to y10 have no slope, but with a NumEq above 3 they still pass
// through the additions of the step.
TDerivTable OwnModelTable()
{
    TDerivTable t;
    t.fill(Zero);
    t[0] = OwnDeriv1;
    t[1] = OwnDeriv2;
    t[2] = OwnDeriv3;
    return t;
}

TEST(SolveModelRK4, GivesTheTableEntrysRowsBitForBit)
{
    // y7 shows how components outside the model are treated. In the run from 1 to 0 with NumEq 10,
    // h is negative, so h * 0.0 is -0.0 and y7 stays -0.0. Adding a plain 0.0 would turn it into
    // 0.0, which the byte comparison would catch.
    const struct { int n, r, eq; double lo, hi, y7; } runs[] = {
        {1, 1, 3, 0, 1, 0.25}, {1000, 50, 3, 0, 30, 0.25}, {333, 7, 2, 5, -5, 0.25}, {64, 8, 1, 0, 2, 0.25},
        {10, 10, 10, 0, 1, 0.25}, {10, 5, 10, 1, 0, -0.0}, {7, 7, 4, 0, -3, 0.0}};
    for (const auto& run : runs) {
        TStateVector init{};
        init[0] = run.lo;
        init[7] = run.y7;
        TSolutionMatrix model = Filled(0.0), table = Filled(0.0);
        std::uint8_t c1 = 99, c2 = 99;
        SolveModelRK4(run.eq, init, run.r, run.lo, run.hi, run.n, model, c1);
        SolveSystemRK4(run.eq, init, run.r, run.lo, run.hi, run.n, table, c2, OwnModelTable());
        ASSERT_EQ(c1, kSolveOk);
        ASSERT_EQ(c2, kSolveOk);
        EXPECT_TRUE(SameBits(model, table)) << run.n << "/" << run.r << " NumEq " << run.eq;
    }
}

// The plain loop the built-in step is timed against (bench/hand_written_bench)
// ends where the window's run does, bit for bit, x included.
TEST(SolveModelRK4, EndsWhereTheLoopWrittenByHandEnds)
{
    // Includes a single step, a backward run and starting values ten orders of magnitude apart,
    // where a changed order of additions would be likely to show in the last bits.
    const struct { int n; double lo, hi, y1, y2, y3; } runs[] = {
        {1, 0, 10, 0, 0, 0}, {1000, 0, 10, 0, 0, 0}, {777, 3, -4, 0.5, -2, 7}, {400, -20, 20, 1e5, 1e-5, -3}};
    for (const auto& run : runs) {
        TStateVector init{};
        init[0] = run.lo, init[1] = run.y1, init[2] = run.y2, init[3] = run.y3;
        TSolutionMatrix rows{};
        std::uint8_t code = 99;
        // NumReturn is 1, so row 0 is the start and row 1 the end of the run.
        SolveModelRK4(3, init, 1, run.lo, run.hi, run.n, rows, code);
        ASSERT_EQ(code, kSolveOk);
        const std::array<double, 4> byHand = ModelByHand(run.lo, run.hi, run.n, run.y1, run.y2, run.y3);
        // sizeof byHand limits the comparison to the first four elements of the row: x, y1, y2 and
        // y3.
        EXPECT_EQ(std::memcmp(byHand.data(), rows[1].data(), sizeof byHand), 0) << run.n << " steps from " << run.lo;
    }
}

// Puts the same inputs through both entries and requires the same code, the same fault and the
// same rows. A refusal has a code and no fault, while an overflow has kSolveOk and a fault.
TEST(SolveModelRK4, RefusesAndFaultsAsTheTableEntryDoes)
{
    constexpr int kNone = -1, kOverflow = static_cast<int>(FloatFault::Overflow);
    struct Case {
        int eq, ret;
        double lo, hi;
        int n;
        std::uint8_t code;
        int fault;
    } cases[] = {{1, 1, 0, 1e300, 1, kSolveOk, kOverflow},        {3, 1, 0, 1e300, 1, kSolveOk, kOverflow},
                 {3, 0, 0, 1, 5, kReturnBelowOne, kNone},         {11, 1, 0, 1, 1, kEqAboveTable, kNone},
                 {3, 51, 0, 1, 100, kReturnAboveRows, kNone},     {0, 1, 2, 2, 1, kEmptyInterval, kNone},
                 {3, 2, -DBL_MAX, DBL_MAX, 2, kSolveOk, kOverflow}};
    for (const Case& c : cases) {
        // Declared inside the loop, so each case begins with a fresh code, no fault and rows of
        // 4.5.
        struct Outcome {
            std::uint8_t code = 99;
            int fault = -1; // none
            TSolutionMatrix rows = Filled(4.5);
        } model, table;
        // Turns a FloatError into a number that can be compared. Another kind of exception is not
        // caught and fails the test.
        const auto run = [&](Outcome& o, auto solve) {
            try {
                solve(o);
            } catch (const FloatError& e) {
                o.fault = static_cast<int>(e.Fault());
            }
        };
        run(model, [&](Outcome& o) { SolveModelRK4(c.eq, TStateVector{}, c.ret, c.lo, c.hi, c.n, o.rows, o.code); });
        run(table, [&](Outcome& o) {
            SolveSystemRK4(c.eq, TStateVector{}, c.ret, c.lo, c.hi, c.n, o.rows, o.code, OwnModelTable());
        });
        EXPECT_EQ(model.code, c.code) << c.eq << " " << c.ret << " " << c.hi;
        EXPECT_EQ(table.code, c.code) << c.eq << " " << c.ret << " " << c.hi;
        EXPECT_EQ(model.fault, c.fault) << c.eq << " " << c.ret << " " << c.hi;
        EXPECT_EQ(table.fault, c.fault) << c.eq << " " << c.ret << " " << c.hi;
        EXPECT_TRUE(SameBits(model.rows, table.rows)) << c.eq << " " << c.ret << " " << c.hi;
    }
}

// A run control that checks the progress it is told and can refuse at a chosen call. stopAt counts
// from 1; calls_ never reaches -1, so that value lets the run go on to its end.
class CountingControl : public TRunControl {
public:
    explicit CountingControl(int stopAt) : stopAt_(stopAt) {}
    bool Continue(std::int64_t done, std::int64_t total) override
    {
        // last_ starts at 0, so even the first report must come after at least one step, and no
        // progress may be reported twice.
        EXPECT_GT(done, last_);
        EXPECT_LE(done, total);
        last_ = done;
        return ++calls_ != stopAt_;
    }
    int calls() const { return calls_; }

private:
    int stopAt_;
    int calls_ = 0;
    std::int64_t last_ = 0;
};

// First shows that watching a run does not change its rows, then that a refusal ends it with
// SolveCancelled.
TEST(SolveSystemRK4, AControlSeesProgressAndCanStopTheRun)
{
    TSolutionMatrix plain = Filled(0.0), watched = Filled(0.0);
    std::uint8_t code = 99;
    SolveSystemRK4(3, TStateVector{}, 5, 0.0, 1.0, 100000, plain, code, ModelDerivTable());
    CountingControl goOn(-1);
    SolveSystemRK4(3, TStateVector{}, 5, 0.0, 1.0, 100000, watched, code, ModelDerivTable(), &goOn);
    // The steps between checks at most double: 100000 steps see 16 checks or more.
    EXPECT_GE(goOn.calls(), 16);
    EXPECT_TRUE(SameBits(plain, watched));

    TSolutionMatrix untouched = Filled(9.0);
    // Agrees to the first check and refuses the second, so the run is already under way when it
    // stops.
    CountingControl stop(2);
    EXPECT_THROW(SolveSystemRK4(3, TStateVector{}, 5, 0.0, 1.0, 100000, untouched, code,
                                ModelDerivTable(), &stop),
                 SolveCancelled);
    // The control must not be asked again once it has refused.
    EXPECT_EQ(stop.calls(), 2);
    // Cancelling is told by the exception alone; the code still reports that the inputs were
    // accepted.
    EXPECT_EQ(code, kSolveOk);
    EXPECT_TRUE(SameBits(untouched, Filled(9.0)));
}

// Faults are found through the floating-point flags, so flags raised inside Continue could be
// mistaken for an overflow or a division by zero in the run. The watched run must neither throw
// nor differ from the plain one.
TEST(SolveModelRK4, AControlThatRaisesEveryFlagLeavesTheRunAsItIs)
{
    TSolutionMatrix plain = Filled(0.0), watched = Filled(0.0);
    std::uint8_t code = 99;
    SolveModelRK4(3, TStateVector{}, 50, 0.0, 10.0, 100000, plain, code);
    RaisingControl raising;
    SolveModelRK4(3, TStateVector{}, 50, 0.0, 10.0, 100000, watched, code, &raising);
    EXPECT_EQ(code, kSolveOk);
    // Without at least one call no flag would have been raised, and the equal rows would prove
    // nothing.
    EXPECT_GT(raising.calls, 0);
    EXPECT_TRUE(SameBits(plain, watched));
}

} // namespace

} // namespace odesolve
