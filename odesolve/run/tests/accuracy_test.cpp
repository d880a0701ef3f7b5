/*
 * Checks the error estimate that comes from repeating a run with halved steps, and the text that
 * reports it. The first tests feed hand-made last rows to EstimateAccuracy, EstimateOrder and
 * AccuracyText, so each rule is seen without a solver. Others solve real problems through
 * IntegratorSession, in the order ResetInputs, ReadInputs, ReadEquations, Solve, and pass the
 * finished session to RunAccuracyCheck. The last group asks BoxesDiffer whether the input texts
 * still describe a finished run. In the rows used here, element 0 is x and y1 starts at element 1.
 */
#include "odesolve/run/accuracy.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cfenv>
#include <limits>

namespace odesolve {

namespace {

// The border lies at half the 32-bit maximum: 2 * 1073741823 is 2147483646 and fits, 2 *
// 1073741824 is 2147483648 and does not, so the result is empty instead of wrapping round.
TEST(Accuracy, TwiceTheStepsWhileTheCountHoldsThem)
{
    EXPECT_EQ(DoubledIntervals(1), 2);
    EXPECT_EQ(DoubledIntervals(1073741823), 2147483646);
    EXPECT_EQ(DoubledIntervals(1073741824), std::nullopt);
    EXPECT_EQ(DoubledIntervals(std::numeric_limits<std::int32_t>::max()), std::nullopt);
}

// The factor 16/15 comes from the fourth order: halving the step leaves about 1/16 of the error,
// so the change is 15/16 of it. In the first case a change of 15E-9 gives 16E-9.
TEST(Accuracy, ErrorIsSixteenFifteenthsOfTheChangeAndSettledMeansUnderATenBillionth)
{
    struct Case {
        double y1, y1Doubled, y2, y2Doubled;
        double error1;
        bool settled;
    } cases[] = {
        {1.0, 1.0 + 15e-9, 2.0, 2.0, 16e-9, false},
        {1.0, 1.0 + 1.5e-11, 2.0, 2.0 - 1.5e-11, 1.6e-11, true}, // 1.5E-11 < 1E-10 * 2
        {0.0, 0.0, 0.0, 0.0, 0.0, true},                          // nothing changed at all
        {0.0, 3e-300, 0.0, 0.0, 3.2e-300, false},                 // a change on a zero row
    };
    for (const Case& c : cases) {
        TStateVector last{}, doubled{};
        last[1] = c.y1, doubled[1] = c.y1Doubled, last[2] = c.y2, doubled[2] = c.y2Doubled;
        // Left at 0 in the doubled row, so reading it would add a huge change and break the
        // settled cases.
        last[3] = 1e9; // beyond NumEq 2: not looked at
        const AccuracyEstimate e = EstimateAccuracy(last, doubled, 2);
        ASSERT_EQ(e.errors.size(), 2u);
        // The bound is relative, so the case that expects 0 accepts nothing but 0.
        EXPECT_NEAR(e.errors[0], c.error1, c.error1 * 1e-6);
        EXPECT_EQ(e.settled, c.settled) << c.y1Doubled;
    }
}

TEST(Accuracy, TheTextGivesEachComponentToThreeDigitsAndTheExtrapolatedRowToCopy)
{
    // Filled in by hand, so the text is tested apart from the estimate: its verdict, order and
    // rows need not agree with one another.
    AccuracyEstimate e{{1.23456789e-9, 0.25}, false};
    e.order = 4.0123;
    e.verdict = EstimateVerdict::Trusted;
    e.extrapolated = {10, 0.5, 1.0 / 3};
    // The decimal comma must reach every number: errors and order to three digits, the row to copy
    // to fifteen with tabs between. 0.25 is not padded with zeros.
    EXPECT_EQ(AccuracyText(e, ","),
              "Estimated error of the last row, 16/15 of |y(N) - y(2N)| for this fourth-order method:\n"
              "y1: 1,23E-9\ny2: 0,25\n"
              "Halving the step changed the last row by 1E-10 of its size or more: "
              "more NumIntervals would change the result.\n"
              "Observed order of convergence: 4,01 (about 4 for a smooth problem).\n"
              "Extrapolated last row, y(2N) + (y(2N) - y(N)) / 15, nearer the solution than the run's "
              "(x, then y1 to y2):\n"
              "10\t0,5\t0,333333333333333\n");
    e.settled = true;
    EXPECT_NE(AccuracyText(e, ".").find("less than 1E-10 of its size."), std::string::npos);

    // Untrusted: marked so, with the reason and no extrapolated row.
    e.verdict = EstimateVerdict::StepTooLarge;
    // An untrusted order also loses the remark "about 4 for a smooth problem", which would
    // contradict the note after it.
    e.order = 45.09;
    e.orderNote = "The observed order is far from 4.";
    e.extrapolated.clear();
    const std::string text = AccuracyText(e, ".");
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "Estimated error of the last row (unreliable, see below), 16/15 of |y(N) - y(2N)| for this "
              "fourth-order method:");
    EXPECT_NE(text.find("Observed order of convergence: 45.09.\nThe observed order is far from 4.\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Extrapolated"), std::string::npos);
}

// The estimate is the error of the run the table shows (N steps), not of
// the run with twice the steps: against the solutions' closed forms.
TEST(Accuracy, TheEstimateIsTheErrorOfTheShownRun)
{
    struct Case {
        const char* name;
        std::array<std::string, 5> inputs;
        TEquationTexts formulas, starts;
        std::vector<double> exact; // y1.. at UpperLimit
    } cases[] = {
        {"decay", {"0", "5", "50", "50", "1"}, {"-y1"}, {"1"}, {std::exp(-5.0)}},
        {"oscillator", {"0", "10", "100", "50", "2"}, {"y2", "-y1"}, {"1", "0"}, {std::cos(10.0), -std::sin(10.0)}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ReadEquations reads all ten starting values, so the ones the case leaves out need a
        // number. Formulas above NumEq are not read and may stay empty.
        for (std::string& s : c.starts)
            if (s.empty()) s = "0";
        IntegratorSession s;
        s.ResetInputs();
        s.ReadInputs(c.inputs, ".");
        s.ReadEquations(c.formulas, c.starts, ".");
        s.Solve();
        const AccuracyEstimate e = RunAccuracyCheck(s);
        ASSERT_EQ(e.verdict, EstimateVerdict::Trusted) << AccuracyText(e, ".");
        // Row NumReturn is the last one of Solution, at UpperLimit, where the closed forms are
        // evaluated.
        const std::size_t last = static_cast<std::size_t>(s.NumReturn);
        for (std::size_t i = 0; i < c.exact.size(); ++i) {
            const double error = std::fabs(s.Solution[last][i + 1] - c.exact[i]);
            // A ratio within 5 percent, not equality: the 16/15 rule leaves out the error's higher
            // powers of the step.
            EXPECT_NEAR(e.errors[i] / error, 1.0, 0.05) << "y" << i + 1 << ": " << e.errors[i] << " for " << error;
            // The extrapolated row is nearer than the shown one.
            EXPECT_LT(std::fabs(e.extrapolated[i + 1] - c.exact[i]), error / 10);
        }
        EXPECT_EQ(e.extrapolated[0], s.Solution[last][0]);
    }
}

// A solved run of the built-in model over [0, 10] with 10 returned rows and 3 equations; the step
// count is a text, as a box would hold it.
IntegratorSession ModelRun(const char* intervals)
{
    IntegratorSession s;
    s.ResetInputs();
    s.ReadInputs({"0", "10", intervals, "10", "3"}, ".");
    s.ReadEquations(BuiltInFormulas("."), BuiltInStartingValues("."), "."); // as the window reads them
    s.Solve();
    return s;
}

// The step goes from 1 to 0.01. For a fourth-order method a step a hundred times smaller cuts the
// error by about 1E8, once the step is small enough for that rule to hold.
TEST(Accuracy, TheModelOverZeroToTenIsRoughAtTenStepsAndFineAtAThousand)
{
    const IntegratorSession coarse = ModelRun("10");
    // A full copy taken before the check, to compare the solution with afterwards.
    const IntegratorSession before = coarse;
    const AccuracyEstimate rough = RunAccuracyCheck(coarse);
    EXPECT_TRUE(coarse.Solution == before.Solution); // the run it checks is untouched
    EXPECT_EQ(coarse.NumIntervals, 10);
    ASSERT_EQ(rough.errors.size(), 3u);
    EXPECT_GT(*std::max_element(rough.errors.begin(), rough.errors.end()), 1e-8);
    EXPECT_FALSE(rough.settled);

    const AccuracyEstimate fine = RunAccuracyCheck(ModelRun("1000"));
    ASSERT_EQ(fine.errors.size(), 3u);
    for (double e : fine.errors) EXPECT_LT(e, 1e-12);
}

// The session is not solved first: the refusal has to come from the count alone, before two
// billion steps are run. Twice 2000000000 is 4000000000.
TEST(Accuracy, ARunTooLongToDoubleSaysWhy)
{
    IntegratorSession s;
    s.ResetInputs();
    s.ReadInputs({"0", "1", "2000000000", "2", "3"}, ".");
    try {
        RunAccuracyCheck(s);
        FAIL() << "checked";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "Cannot check: twice 2000000000 steps is more than the largest count, 2147483647.");
    }
}

// The differences are checked as the run's operations are: an overflow is a
// fault, never an infinite estimate, and the caller's flags stay as they were.
TEST(Accuracy, AnOverflowingDifferenceIsAFaultThatLeavesTheFlags)
{
    // The differences are 3.4E308, -2E308 and 2.7E308, all beyond the largest double, about
    // 1.8E308, though every value itself is finite. The flags differ so that both clear and raised
    // ones are seen to survive.
    struct Case {
        double a, b;
        int flagsBefore;
    } cases[] = {{1.7e308, -1.7e308, 0}, {-1e308, 1e308, FE_DIVBYZERO}, {1.7e308, -1e308, FE_INVALID}};
    for (const Case& c : cases) {
        TStateVector last{}, doubled{}, quadrupled{};
        last[1] = c.a, doubled[1] = c.b;
        // Cleared first, so that flags left by earlier code cannot mix with the ones the case
        // sets.
        std::feclearexcept(FE_ALL_EXCEPT);
        if (c.flagsBefore) std::feraiseexcept(c.flagsBefore);
        try {
            EstimateAccuracy(last, doubled, 1);
            FAIL() << "no fault";
        } catch (const platform::FloatError& e) {
            EXPECT_EQ(e.Fault(), platform::FloatFault::Overflow);
        }
        EXPECT_EQ(std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID), c.flagsBefore);
        AccuracyEstimate e;
        // The rows go in as N, 2N and 4N steps. With doubled first and last second, their
        // difference is the same overflow with its sign turned.
        EXPECT_THROW(EstimateOrder(e, doubled, last, quadrupled, 1, 1), platform::FloatError);
        EXPECT_EQ(std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID), c.flagsBefore);
    }
    // A flag raised for the last case must not leak into later tests.
    std::feclearexcept(FE_ALL_EXCEPT);
}

// The last y1 after N, 2N and 4N steps with the order, verdict and part of the note they should
// give. An empty order means that none can be computed.
struct OrderCase {
    const char* name;
    double yN, y2N, y4N; // y1 of the last rows
    std::optional<double> order;
    EstimateVerdict verdict;
    const char* note;
};

// GoogleTest finds this by argument lookup and shows the case's name in a failure, not the bytes
// of the struct.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class ObservedOrder : public ::testing::TestWithParam<OrderCase> {};

// The order is log2 of |y(N) - y(2N)| over |y(2N) - y(4N)|. An extrapolated row must come with a
// trusted verdict and be absent otherwise.
TEST_P(ObservedOrder, IsTrustedOnlyNearFourAndOtherwiseSaysWhy)
{
    const OrderCase& c = GetParam();
    TStateVector a{}, b{}, q{};
    a[1] = c.yN, b[1] = c.y2N, q[1] = c.y4N;
    // The same x in all three rows, as for runs that end at one point; it must turn up unchanged
    // in the extrapolated row.
    a[0] = b[0] = q[0] = 2.5; // x of the last row
    AccuracyEstimate e;
    EstimateOrder(e, a, b, q, 1, 100);
    ASSERT_EQ(e.order.has_value(), c.order.has_value()) << e.orderNote;
    if (c.order) {
        EXPECT_NEAR(*e.order, *c.order, 1e-6);
    }
    EXPECT_EQ(e.verdict, c.verdict) << e.orderNote;
    // An empty note is found in any text, so the trusted cases rest on the next check, which
    // demands that the note is empty.
    EXPECT_NE(e.orderNote.find(c.note), std::string::npos) << e.orderNote;
    EXPECT_EQ(e.orderNote.empty(), c.verdict == EstimateVerdict::Trusted) << e.orderNote;
    if (c.verdict == EstimateVerdict::Trusted) {
        ASSERT_EQ(e.extrapolated.size(), 2u);
        EXPECT_EQ(e.extrapolated[0], 2.5);
        EXPECT_NEAR(e.extrapolated[1], c.y2N + (c.y2N - c.yN) / 15, 1e-15);
    } else {
        EXPECT_TRUE(e.extrapolated.empty());
    }
}

// Small multiples of this added to 1 are held without rounding, so ratios such as 22, 64 and 1
// come out exact and cases near a border do not tip over.
constexpr double kUnit = 0x1p-19; // differences that are exact in doubles

// "fourth" has differences 16E-6 and 1E-6: ratio 16, order 4. "just_within" has ratio 22, order
// about 4.46, still trusted; "sixth" has 64, order 6, too far off. "second" and "rough_second"
// both have ratio 4, order 2, but the latter's differences are large beside y itself, 0.4 on 1.5,
// so the step is blamed and not the smoothness. "growing" goes from 9E-6 to 1E-5. "unstable" has a
// ratio near 6E6, order about 22.5.
INSTANTIATE_TEST_SUITE_P(Table, ObservedOrder, ::testing::Values(
    OrderCase{"fourth", 1.0 + 17e-6, 1.0 + 1e-6, 1.0, 4.0, EstimateVerdict::Trusted, ""},
    OrderCase{"just_within", 1.0 + 23 * kUnit, 1.0 + kUnit, 1.0, std::log2(22.0), EstimateVerdict::Trusted, ""},
    OrderCase{"second", 2.0 + 5e-3, 2.0 + 1e-3, 2.0, 2.0, EstimateVerdict::NotSmooth, "may not be smooth"},
    OrderCase{"round_off", 1.0 + 1e-3, 1.0 + 2e-16, 1.0, std::nullopt, EstimateVerdict::RoundOff,
              "round-off level"},
    OrderCase{"rounding_rules", 1.0 + 3e-14, 1.0 + 1e-14, 1.0, std::log2(2.0), EstimateVerdict::RoundOff,
              "Rounding rules the differences"},
    OrderCase{"no_change", 1.0, 1.0, 1.0, std::nullopt, EstimateVerdict::Unchanged,
              "did not change the last row at all"},
    OrderCase{"growing", 1.0 + 1e-6, 1.0 + 1e-5, 1.0, std::nullopt, EstimateVerdict::NotSmooth,
              "do not shrink"},
    // Equal differences do not shrink either: no order of 0.
    OrderCase{"equal", 1.0 + 2 * kUnit, 1.0 + kUnit, 1.0, std::nullopt, EstimateVerdict::NotSmooth,
              "The differences do not shrink when the step is halved"},
    OrderCase{"unstable", 600.0, 1.0 + 1e-4, 1.0, std::log2((600.0 - (1.0 + 1e-4)) / 1e-4),
              EstimateVerdict::StepTooLarge, "the results change wholly when it is halved. Try more NumIntervals."},
    OrderCase{"sixth", 1.0 + 65 * kUnit, 1.0 + kUnit, 1.0, 6.0, EstimateVerdict::StepTooLarge,
              "does not yet fall as the fourth power of the step. Try more NumIntervals."},
    OrderCase{"rough_second", 1.5, 1.1, 1.0, std::log2(0.4 / (1.1 - 1.0)), EstimateVerdict::StepTooLarge,
              "The step is too large"}));

// Ties the order to a real run: 100 steps over [0, 10] are fine enough for the fourth-power rule,
// yet coarse enough to stay above rounding.
TEST(Accuracy, TheModelConvergesWithOrderFourAndTheTextNamesTheRun)
{
    const AccuracyEstimate e = RunAccuracyCheck(ModelRun("100"));
    ASSERT_TRUE(e.order.has_value()) << e.orderNote;
    EXPECT_NEAR(*e.order, 4.0, 0.2);
    EXPECT_EQ(e.verdict, EstimateVerdict::Trusted);
    const std::string text = AccuracyText(e, ".");
    const std::string runLine = "For the last run: 100 steps over [0, 10].\n";
    // Comparing the tail of the text proves that the line about the run comes last, not merely
    // that it is present.
    EXPECT_EQ(text.substr(text.size() - runLine.size()), runLine);
    EXPECT_NE(text.find("Observed order of convergence: "), std::string::npos);
    EXPECT_NE(AccuracyText(e, ",").find("For the last run: 100 steps over [0; 10].\n"), std::string::npos);

    // At round-off, with 200000 steps, it says so instead.
    const AccuracyEstimate fine = RunAccuracyCheck(ModelRun("200000"));
    // With so many steps the method's own error sinks below rounding, so the differences no longer
    // tell anything about the order.
    EXPECT_EQ(fine.verdict, EstimateVerdict::RoundOff) << AccuracyText(fine, ".");
    EXPECT_NE(AccuracyText(fine, ".").find("Rounding rules the differences"), std::string::npos);
}

// The counterpart of ModelRun for typed formulas. Here starts must hold a text in all ten places,
// as ReadEquations reads them all.
IntegratorSession TypedRun(const std::array<std::string, 5>& inputs, const TEquationTexts& formulas,
                           const TEquationTexts& starts)
{
    IntegratorSession s;
    s.ResetInputs();
    s.ReadInputs(inputs, ".");
    s.ReadEquations(formulas, starts, ".");
    s.Solve();
    return s;
}

// Problems the method solves exactly: the result did not change, and the
// estimate, 0, is no warning.
TEST(Accuracy, AnExactlySolvedProblemSaysTheResultDidNotChange)
{
    // Serves both as formulas and as starting values; each problem below changes just the entries
    // it needs.
    const TEquationTexts zeros{"0", "0", "0", "0", "0", "0", "0", "0", "0", "0"};
    TEquationTexts starts = zeros;
    starts[0] = "3";
    TEquationTexts constant = zeros, line = zeros;
    // y1' = 1 and y2' = 2*y1 from 0 give y1 = x and y2 = x*x, polynomials low enough in degree for
    // a fourth-order method to hit exactly.
    line[0] = "1";
    line[1] = "2*y1";
    // Steps of 1 and 0.5, and their halves and quarters, are exact in binary, so rounding adds no
    // difference and the change is truly 0.
    for (const IntegratorSession& s : {TypedRun({"0", "10", "10", "10", "1"}, constant, starts),
                                       TypedRun({"0", "8", "16", "4", "2"}, line, zeros)}) {
        const AccuracyEstimate e = RunAccuracyCheck(s);
        EXPECT_EQ(e.verdict, EstimateVerdict::Unchanged);
        const std::string text = AccuracyText(e, ".");
        // The whole first line is compared, because an unchanged result must not carry the mark
        // "(unreliable, see below)" although its verdict is not Trusted.
        EXPECT_EQ(text.substr(0, text.find('\n') + 1),
                  "Estimated error of the last row, 16/15 of |y(N) - y(2N)| for this fourth-order method:\n");
        EXPECT_NE(text.find("\ny1: 0\n"), std::string::npos) << text;
        EXPECT_NE(text.find("did not change the last row at all: this problem is solved exactly at this step."),
                  std::string::npos)
            << text;
        // Neither advice about the step nor the threshold sentence belongs to a result that did
        // not change at all.
        EXPECT_EQ(text.find("too small"), std::string::npos) << text;
        EXPECT_EQ(text.find("1E-10"), std::string::npos) << text;
    }
}

// What the boxes hold after the run, with the answer expected from BoxesDiffer. start2 replaces
// the starting value of y2.
struct DifferCase {
    const char* name;
    std::array<std::string, 5> inputs;
    const char* formula1; // nullptr: the built-in model's
    const char* start2;
    bool differ;
};

void PrintTo(const DifferCase& c, std::ostream* os) { *os << c.name; }

class BoxesNow : public ::testing::TestWithParam<DifferCase> {};

TEST_P(BoxesNow, DifferFromTheRunWhenTheyReadAsOtherInputs)
{
    const DifferCase& c = GetParam();
    const IntegratorSession run = ModelRun("100");
    // Begins with the texts the run was made from, so the case's own change is the sole
    // difference.
    TEquationTexts formulas = BuiltInFormulas("."), starts = BuiltInStartingValues(".");
    if (c.formula1) formulas[0] = c.formula1;
    starts[1] = c.start2;
    EXPECT_EQ(BoxesDiffer(run, c.inputs, formulas, starts, "."), c.differ);
}

// Values are compared, not texts: "1e1" is 10, and "100.5" is cut to 100 as a count. A box that
// cannot be read, "ten", counts as different and does not throw.
INSTANTIATE_TEST_SUITE_P(Table, BoxesNow, ::testing::Values(
    DifferCase{"same", {"0", "10", "100", "10", "3"}, nullptr, "0", false},
    DifferCase{"same_values_other_texts", {"0.0", "1e1", "100.5", "10", "3"}, nullptr, "0.0", false},
    DifferCase{"upper_limit", {"0", "11", "100", "10", "3"}, nullptr, "0", true},
    DifferCase{"num_eq", {"0", "10", "100", "10", "2"}, nullptr, "0", true},
    DifferCase{"unreadable", {"0", "ten", "100", "10", "3"}, nullptr, "0", true},
    DifferCase{"formula", {"0", "10", "100", "10", "3"}, "y2", "0", true},
    DifferCase{"starting_value", {"0", "10", "100", "10", "3"}, nullptr, "1", true}));

} // namespace

} // namespace odesolve
