#include "odesolve/run/accuracy.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cfenv>
#include <limits>

namespace {

TEST(Accuracy, TwiceTheStepsWhileTheCountHoldsThem)
{
    EXPECT_EQ(DoubledIntervals(1), 2);
    EXPECT_EQ(DoubledIntervals(1073741823), 2147483646);
    EXPECT_EQ(DoubledIntervals(1073741824), std::nullopt);
    EXPECT_EQ(DoubledIntervals(std::numeric_limits<std::int32_t>::max()), std::nullopt);
}

TEST(Accuracy, ErrorIsAFifteenthOfTheChangeAndSettledMeansUnderATenBillionth)
{
    struct Case {
        double y1, y1Doubled, y2, y2Doubled;
        double error1;
        bool settled;
    } cases[] = {
        {1.0, 1.0 + 15e-9, 2.0, 2.0, 1e-9, false},
        {1.0, 1.0 + 1.5e-11, 2.0, 2.0 - 1.5e-11, 1e-12, true},   // 1.5E-11 < 1E-10 * 2
        {0.0, 0.0, 0.0, 0.0, 0.0, true},                         // nothing changed at all
        {0.0, 3e-300, 0.0, 0.0, 2e-301, false},                  // a change on a zero row
    };
    for (const Case& c : cases) {
        TStateVector last{}, doubled{};
        last[1] = c.y1, doubled[1] = c.y1Doubled, last[2] = c.y2, doubled[2] = c.y2Doubled;
        last[3] = 1e9; // beyond NumEq 2: not looked at
        const AccuracyEstimate e = EstimateAccuracy(last, doubled, 2);
        ASSERT_EQ(e.errors.size(), 2u);
        EXPECT_NEAR(e.errors[0], c.error1, c.error1 * 1e-6);
        EXPECT_EQ(e.settled, c.settled) << c.y1Doubled;
    }
}

TEST(Accuracy, TheTextGivesEachComponentAndASentence)
{
    AccuracyEstimate e{{1.5e-9, 0.25}, false};
    EXPECT_EQ(AccuracyText(e, ","),
              "Estimated error of the last row:\ny1: 1,5E-9\ny2: 0,25\n"
              "Halving the step changed the last row by 1E-10 of its size or more: "
              "more NumIntervals would change the result.\n");
    e.settled = true;
    EXPECT_NE(AccuracyText(e, ".").find("less than 1E-10 of its size."), std::string::npos);
}

IntegratorSession ModelRun(const char* intervals)
{
    IntegratorSession s;
    s.ResetInputs();
    s.ReadInputs({"0", "10", intervals, "10", "3"}, ".");
    s.ReadEquations(BuiltInFormulas("."), BuiltInStartingValues("."), "."); // as the window reads them
    s.Solve();
    return s;
}

TEST(Accuracy, TheModelOverZeroToTenIsRoughAtTenStepsAndFineAtAThousand)
{
    const IntegratorSession coarse = ModelRun("10");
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
    struct Case {
        double a, b;
        int flagsBefore;
    } cases[] = {{1.7e308, -1.7e308, 0}, {-1e308, 1e308, FE_DIVBYZERO}, {1.7e308, -1e308, FE_INVALID}};
    for (const Case& c : cases) {
        TStateVector last{}, doubled{}, quadrupled{};
        last[1] = c.a, doubled[1] = c.b;
        std::feclearexcept(FE_ALL_EXCEPT);
        if (c.flagsBefore) std::feraiseexcept(c.flagsBefore);
        try {
            EstimateAccuracy(last, doubled, 1);
            FAIL() << "no fault";
        } catch (const platform::FloatError& e) {
            EXPECT_EQ(e.fault(), platform::FloatFault::Overflow);
        }
        EXPECT_EQ(std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID), c.flagsBefore);
        AccuracyEstimate e;
        EXPECT_THROW(EstimateOrder(e, doubled, last, quadrupled, 1), platform::FloatError);
        EXPECT_EQ(std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID), c.flagsBefore);
    }
    std::feclearexcept(FE_ALL_EXCEPT);
}

struct OrderCase {
    const char* name;
    double yN, y2N, y4N; // y1 of the last rows
    std::optional<double> order;
    const char* note;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class ObservedOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ObservedOrder, IsGivenOnlyWhereItCanBeTrusted)
{
    const OrderCase& c = GetParam();
    TStateVector a{}, b{}, q{};
    a[1] = c.yN, b[1] = c.y2N, q[1] = c.y4N;
    AccuracyEstimate e;
    EstimateOrder(e, a, b, q, 1);
    ASSERT_EQ(e.order.has_value(), c.order.has_value());
    if (c.order) {
        EXPECT_NEAR(*e.order, *c.order, 1e-6);
    }
    EXPECT_NE(e.orderNote.find(c.note), std::string::npos) << e.orderNote;
}

INSTANTIATE_TEST_SUITE_P(Table, ObservedOrder, ::testing::Values(
    OrderCase{"fourth", 1.0 + 17e-6, 1.0 + 1e-6, 1.0, 4.0, ""},
    OrderCase{"second", 2.0 + 5e-3, 2.0 + 1e-3, 2.0, 2.0, ""},
    OrderCase{"round_off", 1.0 + 1e-3, 1.0 + 2e-16, 1.0, std::nullopt, "round-off level"},
    OrderCase{"no_change", 1.0, 1.0, 1.0, std::nullopt, "halving the step changed nothing"},
    OrderCase{"growing", 1.0 + 1e-6, 1.0 + 1e-5, 1.0, std::nullopt, "do not shrink"}));

TEST(Accuracy, TheModelConvergesWithOrderFourAndTheTextNamesTheRun)
{
    const AccuracyEstimate e = RunAccuracyCheck(ModelRun("100"));
    ASSERT_TRUE(e.order.has_value()) << e.orderNote;
    EXPECT_NEAR(*e.order, 4.0, 0.2);
    const std::string text = AccuracyText(e, ".");
    const std::string runLine = "For the last run: 100 steps over [0, 10].\n";
    EXPECT_EQ(text.substr(text.size() - runLine.size()), runLine);
    EXPECT_NE(text.find("Observed order of convergence: "), std::string::npos);
    EXPECT_NE(AccuracyText(e, ",").find("For the last run: 100 steps over [0; 10].\n"), std::string::npos);

    // At round-off, with a million steps, it says so instead.
    const AccuracyEstimate fine = RunAccuracyCheck(ModelRun("200000"));
    EXPECT_FALSE(fine.order.has_value());
    EXPECT_FALSE(fine.orderNote.empty());
}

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
    TEquationTexts formulas = BuiltInFormulas("."), starts = BuiltInStartingValues(".");
    if (c.formula1) formulas[0] = c.formula1;
    starts[1] = c.start2;
    EXPECT_EQ(BoxesDiffer(run, c.inputs, formulas, starts, "."), c.differ);
}

INSTANTIATE_TEST_SUITE_P(Table, BoxesNow, ::testing::Values(
    DifferCase{"same", {"0", "10", "100", "10", "3"}, nullptr, "0", false},
    DifferCase{"same_values_other_texts", {"0.0", "1e1", "100.5", "10", "3"}, nullptr, "0.0", false},
    DifferCase{"upper_limit", {"0", "11", "100", "10", "3"}, nullptr, "0", true},
    DifferCase{"num_eq", {"0", "10", "100", "10", "2"}, nullptr, "0", true},
    DifferCase{"unreadable", {"0", "ten", "100", "10", "3"}, nullptr, "0", true},
    DifferCase{"formula", {"0", "10", "100", "10", "3"}, "y2", "0", true},
    DifferCase{"starting_value", {"0", "10", "100", "10", "3"}, nullptr, "1", true}));

} // namespace
