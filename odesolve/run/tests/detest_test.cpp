// The non-stiff test problems of Hull, Enright, Fellen and Sedgwick (1972),
// typed as a user types them and run as the window runs them, against
// reference values at x = 20 made by detest_reference.py (closed forms where
// the set gives them, else a 40-digit integration from the same doubles).
// C4 (51 equations) and C5 (30) are left out: they do not fit ten equations.
// Prints the table of true errors and estimates the README gives.

#include "odesolve/run/accuracy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace odesolve {

namespace {

struct Reference {
    const char* name;
    std::vector<const char*> starts; // as typed
    std::vector<double> atTwenty;    // y1.. at x = 20
};

const std::vector<Reference> kReferences = {
#include "odesolve/run/tests/detest_reference.inc"
};

// Right-hand sides of C1, C2 and C3: chains of ten equations.
std::vector<std::string> Chain(const char* problem)
{
    std::vector<std::string> f;
    const std::string p = problem;
    for (int i = 1; i <= 10; ++i) {
        const std::string y = "y" + std::to_string(i), before = "y" + std::to_string(i - 1),
                          after = "y" + std::to_string(i + 1);
        if (p == "C1") f.push_back(i == 1 ? "-y1" : i == 10 ? "y9" : before + "-" + y);
        if (p == "C2")
            f.push_back(i == 1    ? "-y1"
                        : i == 10 ? "9*y9"
                                  : std::to_string(i - 1) + "*" + before + "-" + std::to_string(i) + "*" + y);
        if (p == "C3")
            f.push_back(i == 1    ? "-2*y1+y2"
                        : i == 10 ? "y9-2*y10"
                                  : before + "-2*" + y + "+" + after);
    }
    return f;
}

std::vector<std::string> Formulas(const std::string& name)
{
    const std::string kepler3 = "-y1/(y1^2+y2^2)^1.5", kepler4 = "-y2/(y1^2+y2^2)^1.5";
    if (name[0] == 'C') return Chain(name.c_str());
    if (name[0] == 'D') return {"y3", "y4", kepler3, kepler4};
    if (name == "A1") return {"-y1"};
    if (name == "A2") return {"-y1^3/2"};
    if (name == "A3") return {"y1*cos(x)"};
    if (name == "A4") return {"y1/4*(1-y1/20)"};
    if (name == "A5") return {"(y1-x)/(y1+x)"};
    if (name == "B1") return {"2*(y1-y1*y2)", "-(y2-y1*y2)"};
    if (name == "B2") return {"-y1+y2", "y1-2*y2+y3", "y2-y3"};
    if (name == "B3") return {"-y1", "y1-y2^2", "y2^2"};
    if (name == "B4")
        return {"-y2-y1*y3/sqrt(y1^2+y2^2)", "y1-y2*y3/sqrt(y1^2+y2^2)", "y1/sqrt(y1^2+y2^2)"};
    if (name == "B5") return {"y2*y3", "-y1*y3", "-0.51*y1*y2"};
    if (name == "E1") return {"y2", "-(y2/(x+1)+(1-0.25/(x+1)^2)*y1)"};
    if (name == "E2") return {"y2", "(1-y1^2)*y2-y1"};
    if (name == "E3") return {"y2", "y1^3/6-y1+2*sin(2.78535*x)"};
    if (name == "E4") return {"y2", "0.032-0.4*y2^2"};
    if (name == "E5") return {"y2", "sqrt(1+y2^2)/(25-x)"};
    return {};
}

// The window's run: the five boxes, the Equations tab's texts, Button1.
IntegratorSession RunTyped(const std::vector<std::string>& formulas, const std::vector<const char*>& starts,
                      std::int32_t n, const char* upper = "20")
{
    IntegratorSession s;
    s.ResetInputs();
    s.ReadInputs({"0", upper, std::to_string(n), "1", std::to_string(formulas.size())}, ".");
    TEquationTexts f{}, y0{};
    for (std::size_t i = 0; i < formulas.size(); ++i) f[i] = formulas[i];
    for (std::size_t i = 0; i < kMaxEquations; ++i) y0[i] = i < starts.size() ? starts[i] : "0";
    s.ReadEquations(f, y0, ".");
    s.Solve();
    return s;
}

double TrueError(const IntegratorSession& s, const Reference& r)
{
    double worst = 0;
    for (std::size_t i = 0; i < r.atTwenty.size(); ++i)
        worst = std::max(worst, std::fabs(s.Solution[1][i + 1] - r.atTwenty[i]));
    return worst;
}

double Largest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

const Reference& ReferenceOf(const std::string& name)
{
    return *std::find_if(kReferences.begin(), kReferences.end(), [&](const Reference& r) { return r.name == name; });
}

TEST(DetestSet, ReferencesCoverEveryProblemThatFits)
{
    ASSERT_EQ(kReferences.size(), 23u); // A1-A5, B1-B5, C1-C3, D1-D5, E1-E5 less C4 and C5
    for (const Reference& r : kReferences) {
        EXPECT_EQ(Formulas(r.name).size(), r.atTwenty.size()) << r.name;
        EXPECT_EQ(r.starts.size(), r.atTwenty.size()) << r.name;
    }
}

// The generated code and the walk over the formulas' programs end at the
// same last row, bit for bit.
TEST(DetestSet, TheGeneratedCodeAndTheWalkAgree)
{
    for (const Reference& r : kReferences) {
        const std::vector<std::string> formulas = Formulas(r.name);
        const IntegratorSession shown = RunTyped(formulas, r.starts, 200);
        TEquationTexts f{};
        std::copy(formulas.begin(), formulas.end(), f.begin());
        const TypedSystem walk(f, ".", static_cast<int>(formulas.size()), TypedSystem::Evaluation::Walk);
        TSolutionMatrix rows{};
        std::uint8_t code = 0;
        walk.SolveRK4(shown.NumEq, shown.InitialValues, 1, 0, 20, 200, rows, code);
        ASSERT_EQ(code, 0) << r.name;
        EXPECT_TRUE(rows[1] == shown.Solution[1]) << r.name;
    }
}

// What each run is: in the method's asymptotic range (the error falls by 16
// from N to 2N, within 25 %), its step still too large for the error to fall
// as h^4 (the Kepler orbits at 200 steps, D5 at both), or so accurate that
// rounding rules the differences of the check's runs. Measured; the check's
// verdict must agree.
struct Expected {
    const char* name;
    std::int32_t n;
    EstimateVerdict verdict;
    bool asymptotic;
};

constexpr EstimateVerdict kTrusted = EstimateVerdict::Trusted, kTooLarge = EstimateVerdict::StepTooLarge,
                          kRounding = EstimateVerdict::RoundOff;

const Expected kExpected[] = {
    {"A1", 200, kTrusted, true},    {"A1", 2000, kTrusted, true},   {"A2", 200, kTrusted, false},
    {"A2", 2000, kTrusted, true},   {"A3", 200, kTrusted, true},    {"A3", 2000, kTrusted, true},
    {"A4", 200, kTrusted, true},    {"A4", 2000, kRounding, true},  {"A5", 200, kTrusted, true},
    {"A5", 2000, kTrusted, true},   {"B1", 200, kTrusted, true},    {"B1", 2000, kTrusted, true},
    {"B2", 200, kRounding, true},   {"B2", 2000, kRounding, false}, {"B3", 200, kTrusted, true},
    {"B3", 2000, kTrusted, true},   {"B4", 200, kTrusted, true},    {"B4", 2000, kTrusted, true},
    {"B5", 200, kTrusted, true},    {"B5", 2000, kTrusted, true},   {"C1", 200, kTrusted, true},
    {"C1", 2000, kRounding, true},  {"C2", 200, kTrusted, true},    {"C2", 2000, kRounding, false},
    {"C3", 200, kTrusted, true},    {"C3", 2000, kTrusted, false},  {"D1", 200, kTooLarge, false},
    {"D1", 2000, kTrusted, true},   {"D2", 200, kTooLarge, false},  {"D2", 2000, kTrusted, true},
    {"D3", 200, kTooLarge, false},  {"D3", 2000, kTrusted, true},   {"D4", 200, kTrusted, true},
    {"D4", 2000, kTrusted, true},   {"D5", 200, kTooLarge, false},  {"D5", 2000, kTooLarge, false},
    {"E1", 200, kTrusted, true},    {"E1", 2000, kTrusted, true},   {"E2", 200, kTrusted, true},
    {"E2", 2000, kTrusted, true},   {"E3", 200, kTrusted, true},    {"E3", 2000, kTrusted, true},
    {"E4", 200, kTrusted, true},    {"E4", 2000, kRounding, false},   {"E5", 200, kTrusted, true},
    {"E5", 2000, kTrusted, true},
};

const char* VerdictName(EstimateVerdict v)
{
    switch (v) {
    case EstimateVerdict::Trusted: return "trusted";
    case EstimateVerdict::StepTooLarge: return "step too large";
    case EstimateVerdict::RoundOff: return "rounding";
    case EstimateVerdict::NotSmooth: return "not smooth";
    case EstimateVerdict::Unchanged: return "unchanged";
    case EstimateVerdict::Unchecked: return "unchecked";
    }
    return "";
}

// The shown run's error against the reference, the check's estimate of it
// and their ratio, printed as the README's table. The estimate holds within
// a factor 2 wherever the run's error is above rounding (100 units in the
// last place of the solution's largest component).
TEST(DetestSet, TheEstimateIsTheShownRunsErrorAndTheErrorFallsBySixteen)
{
    std::printf("| problem | N | true error | estimate | ratio | error(N) / error(2N) | observed order | verdict |\n"
                "|---|---|---|---|---|---|---|---|\n");
    for (const Expected& x : kExpected) {
        SCOPED_TRACE(std::string(x.name) + " at " + std::to_string(x.n));
        const Reference& r = ReferenceOf(x.name);
        const std::vector<std::string> formulas = Formulas(x.name);
        const IntegratorSession shown = RunTyped(formulas, r.starts, x.n);
        ASSERT_EQ(shown.SolvedSystem, IntegratorSession::RightHandSides::Typed);
        ASSERT_EQ(shown.Solution[1][0], 20.0);
        const double error = TrueError(shown, r);
        const double fall = error / TrueError(RunTyped(formulas, r.starts, 2 * x.n), r);
        const AccuracyEstimate check = RunAccuracyCheck(shown);
        const double estimate = Largest(check.errors);
        const std::string order = check.order ? std::to_string(*check.order).substr(0, 4) : "-";
        std::printf("| %s | %d | %.3g | %.3g | %.2f | %.1f | %s | %s |\n", x.name, x.n, error, estimate,
                    estimate / error, fall, order.c_str(), VerdictName(check.verdict));
        EXPECT_EQ(check.verdict, x.verdict) << AccuracyText(check, ".");
        if (x.asymptotic) {
            EXPECT_GE(fall, 16 * 0.75);
            EXPECT_LE(fall, 16 * 1.25);
        }
        const double ulp = std::numeric_limits<double>::epsilon() *
                           std::fabs(*std::max_element(r.atTwenty.begin(), r.atTwenty.end(),
                                                       [](double a, double b) { return std::fabs(a) < std::fabs(b); }));
        if (error > 100 * ulp) {
            EXPECT_GE(estimate / error, 0.5);
            EXPECT_LE(estimate / error, 2.0);
        }
    }
}

// Steps too large for the problem: an unstable step, whose results change
// wholly when it is halved, gets the warning and no order "of about 4".
TEST(DetestSet, AnUnstableStepIsNamed)
{
    struct Case {
        const char* name;
        std::vector<std::string> formulas;
        std::vector<const char*> starts;
        std::int32_t n;
        const char* upper;
    } cases[] = {
        {"B2", Formulas("B2"), ReferenceOf("B2").starts, 20, "20"},
        {"C2", Formulas("C2"), ReferenceOf("C2").starts, 20, "20"},
        {"C3", Formulas("C3"), ReferenceOf("C3").starts, 20, "20"},
        {"stiff, 100 steps", {"-1000*(y1-cos(x))"}, {"0"}, 100, "1"},
        {"stiff, 300 steps", {"-1000*(y1-cos(x))"}, {"0"}, 300, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AccuracyEstimate check = RunAccuracyCheck(RunTyped(c.formulas, c.starts, c.n, c.upper));
        const std::string text = AccuracyText(check, ".");
        EXPECT_EQ(check.verdict, EstimateVerdict::StepTooLarge) << text;
        EXPECT_TRUE(text.starts_with("Estimated error of the last row (unreliable, see below)")) << text;
        EXPECT_NE(text.find("The step is too large for this problem: the results change wholly when it is halved. "
                            "Try more NumIntervals."),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("about 4"), std::string::npos) << text;
        EXPECT_EQ(text.find("Extrapolated"), std::string::npos) << text;
    }
}

// D1 at 20000 steps: the runs with 40000 and 80000 steps differ by their
// rounding, and the order of 0.56 they give is no fault of the problem.
TEST(DetestSet, RoundingIsNamed)
{
    const AccuracyEstimate check = RunAccuracyCheck(RunTyped(Formulas("D1"), ReferenceOf("D1").starts, 20000));
    const std::string text = AccuracyText(check, ".");
    EXPECT_EQ(check.verdict, EstimateVerdict::RoundOff) << text;
    EXPECT_TRUE(text.starts_with("Estimated error of the last row (unreliable, see below)")) << text;
    EXPECT_NE(text.find("Rounding rules the differences"), std::string::npos) << text;
    EXPECT_EQ(text.find("about 4"), std::string::npos) << text;
}

} // namespace

} // namespace odesolve
