/*
 * Checks the accuracy estimate, which compares a run's last row with the last row of the same run
 * at twice the steps. The first tests feed hand-made counts, rows and estimates to the separate
 * parts. The later ones go through an IntegratorSession, whose inputs are reset and then read, and
 * which is solved before its last row can be judged.
 */
#include "odesolve/accuracy.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

TEST(Accuracy, TwiceTheStepsWhileTheCountHoldsThem)
{
    EXPECT_EQ(DoubledIntervals(1), 2);
    EXPECT_EQ(DoubledIntervals(1073741823), 2147483646);
    // 2 * 1073741824 is 2147483648, one past the largest 32-bit signed count, so the answer is
    // empty instead of a wrapped number.
    EXPECT_EQ(DoubledIntervals(1073741824), std::nullopt);
    EXPECT_EQ(DoubledIntervals(std::numeric_limits<std::int32_t>::max()), std::nullopt);
}

TEST(Accuracy, ErrorIsAFifteenthOfTheChangeAndSettledMeansUnderATenBillionth)
{
    // Halving the step of a fourth-order method cuts its error about 16 times, so the change is
    // about 15 times the error that remains: 15e-9 / 15 = 1e-9.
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
        // A strict less-than alone would fail the all-zero case, since 0 is not below 1E-10 * 0.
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
    s.Solve();
    return s;
}

TEST(Accuracy, TheModelOverZeroToTenIsRoughAtTenStepsAndFineAtAThousand)
{
    const IntegratorSession coarse = ModelRun("10");
    const IntegratorSession before = coarse;
    const AccuracyEstimate rough = CheckAccuracy(coarse);
    EXPECT_TRUE(coarse.Solution == before.Solution); // the run it checks is untouched
    EXPECT_EQ(coarse.NumIntervals, 10);
    ASSERT_EQ(rough.errors.size(), 3u);
    EXPECT_GT(*std::max_element(rough.errors.begin(), rough.errors.end()), 1e-8);
    EXPECT_FALSE(rough.settled);

    // A step 100 times smaller cuts a fourth-order error about 1E8 times, hence the far tighter
    // bound.
    const AccuracyEstimate fine = CheckAccuracy(ModelRun("1000"));
    ASSERT_EQ(fine.errors.size(), 3u);
    for (double e : fine.errors) EXPECT_LT(e, 1e-12);
}

TEST(Accuracy, ARunTooLongToDoubleSaysWhy)
{
    // Solve is not called, because the refusal rests on the count alone: 2 * 2000000000 is
    // 4000000000.
    IntegratorSession s;
    s.ResetInputs();
    s.ReadInputs({"0", "1", "2000000000", "2", "3"}, ".");
    try {
        CheckAccuracy(s);
        FAIL() << "checked";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "Cannot check: twice 2000000000 steps is more than the largest count, 2147483647.");
    }
}

} // namespace
