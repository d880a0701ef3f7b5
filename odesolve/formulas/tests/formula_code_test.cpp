// Typed formulas as generated code and as the walk over their programs: the
// same values bit for bit as muparser's own evaluation of the same texts,
// the same rows and the same faults, the first fault in evaluation order.
#include "odesolve/formulas/formula_program.h"
#include "odesolve/formulas/tests/system_texts.h"
#include "odesolve/run/session.h"
#include "odesolve/formulas/typed_system.h"
#include "odesolve/formulas/tests/c_library_functions.h"

#include "platform/errors.h"

#include <gtest/gtest.h>
#include <muParser.h>

#include <cfenv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace odesolve {

namespace {

using Evaluation = TypedSystem::Evaluation;
using Slopes = std::array<double, kMaxEquations + 1>;
using platform::FloatFault;

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// letter and n as one name ("y3"); appended, not added with +, which GCC 12
// at -O3 warns of wrongly (-Wrestrict).
std::string Named(const char* letter, int n)
{
    std::string name(letter);
    name += std::to_string(n);
    return name;
}

// A formula 40 values deep: additions and products around calls, so that
// values live below the registers and across calls.
std::string Deep()
{
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += Named("y", i % 10 + 1);
        text += i % 3 ? " + (" : " * (";
    }
    text += "sin(y1) - max(y2, y3, y4, y5, y6, y7, y8, y9, y10, x, 1, 2)";
    return text + std::string(40, ')');
}

// Near the length limit: 16 values deep, then hundreds of calls, each
// spilling every register below it.
std::string Long()
{
    std::string text;
    for (int i = 0; i < 16; ++i) {
        text += Named("y", i % 10 + 1);
        text += " - (";
    }
    for (int i = 0; i < 700; ++i) {
        text += "sin(";
        text += Named("y", i % 10 + 1);
        text += ") + ";
    }
    return text + "x" + std::string(16, ')');
}

// What muparser's own evaluator gives for one stage, formula by formula,
// and the flags each raised; the reference for both of our paths.
struct Reference {
    Slopes k{};
    int faultingEquation = 0; // the first whose evaluation or slope raised a fault flag
    int flags = 0;            // what that one raised
};

Reference MuparserStage(const TEquationTexts& texts, const TStateVector& v, double h)
{
    Reference ref;
    std::array<double, kMaxEquations + 1> state{}, f{};
    for (int i = 0; i <= kMaxEquations; ++i) state[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(i)];
    for (int eq = 1; eq <= kMaxEquations; ++eq) {
        const std::string& text = texts[static_cast<std::size_t>(eq - 1)];
        double value = 0.0;
        std::feclearexcept(FE_ALL_EXCEPT);
        if (text != "0" && !text.empty()) {
            mu::Parser p;
            p.EnableOptimizer(false);
            c_library::DefineOn(p);
            for (const char* name : {"pi", "_pi"}) p.DefineConst(name, 3.141592653589793238462643);
            p.DefineVar("x", &state[0]);
            for (int i = 1; i <= kMaxEquations; ++i) p.DefineVar(Named("y", i), &state[static_cast<std::size_t>(i)]);
            for (int j = 1; j < eq; ++j) p.DefineVar(Named("f", j), &f[static_cast<std::size_t>(j)]);
            p.SetExpr(text);
            value = p.Eval();
            if (eq < kMaxEquations) f[static_cast<std::size_t>(eq)] = value;
        }
        volatile double hv = h;
        ref.k[static_cast<std::size_t>(eq)] = hv * value;
        const int raised = std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
        if (raised && !ref.faultingEquation) {
            ref.faultingEquation = eq;
            ref.flags = raised;
        }
    }
    std::feclearexcept(FE_ALL_EXCEPT);
    return ref;
}

struct StageResult {
    Slopes k{};
    std::optional<FloatFault> fault;
    int equation = 0;
    double x = 0.0;
};

StageResult OurStage(const TypedSystem& system, const TStateVector& v, double h)
{
    StageResult r;
    try {
        system.StageSlopes(v, h, r.k);
    } catch (const FormulaFault& e) {
        r.fault = e.Fault();
        r.equation = e.Equation();
        r.x = e.X();
    }
    return r;
}

struct CodeCase {
    const char* name;
    TEquationTexts texts;
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class GeneratedAndWalked : public ::testing::TestWithParam<CodeCase> {};

TEST(GeneratedCode, RunsOnThisMachine)
{
#if defined(__x86_64__)
    EXPECT_TRUE(TypedSystem(System({"y1 + sin(x)"}), ".").RunsGeneratedCode());
    EXPECT_TRUE(TypedSystem(System({Long(), Long(), Long(), Long(), Long(), Long(), Long(), Long(), Long(), Long()}), ".")
                    .RunsGeneratedCode());
#endif
    EXPECT_FALSE(TypedSystem(System({"y1 + sin(x)"}), ".", Evaluation::Walk).RunsGeneratedCode());
}

// At states drawn across the formulas' domains, both paths give
// muparser's values bit for bit, or both the fault of the same equation.
TEST_P(GeneratedAndWalked, GiveMuparsersValuesAndFaultsAtEveryState)
{
    const CodeCase& c = GetParam();
    const TypedSystem generated(c.texts, ".");
    const TypedSystem walked(c.texts, ".", Evaluation::Walk);
#if defined(__x86_64__)
    ASSERT_TRUE(generated.RunsGeneratedCode()); // not the walk again
#endif
    std::mt19937_64 random(20);
    std::uniform_real_distribution<double> value(-2.5, 2.5);
    for (int trial = 0; trial < 200; ++trial) {
        TStateVector v{};
        for (int i = 0; i <= kMaxEquations; ++i) v[static_cast<std::size_t>(i)] = trial % 7 == 0 ? std::round(value(random)) : value(random);
        const double h = trial % 2 ? 0.125 : -0.01;
        const Reference ref = MuparserStage(c.texts, v, h);
        for (const TypedSystem* system : {&generated, &walked}) {
            const StageResult ours = OurStage(*system, v, h);
            const char* which = system == &generated ? "generated" : "walked";
            ASSERT_EQ(ours.fault.has_value(), ref.faultingEquation != 0) << which << " trial " << trial;
            if (ours.fault) {
                EXPECT_EQ(ours.equation, ref.faultingEquation) << which << " trial " << trial;
                EXPECT_TRUE(SameBits(ours.x, v[0]));
                continue;
            }
            for (int eq = 1; eq <= kMaxEquations; ++eq)
                EXPECT_TRUE(SameBits(ours.k[static_cast<std::size_t>(eq)], ref.k[static_cast<std::size_t>(eq)]))
                    << which << " trial " << trial << " y" << eq << "' = " << ours.k[static_cast<std::size_t>(eq)]
                    << ", muparser " << ref.k[static_cast<std::size_t>(eq)];
        }
    }
}

// A whole run: the same rows bit for bit, or the same fault.
TEST_P(GeneratedAndWalked, RunTheSameRows)
{
    const CodeCase& c = GetParam();
    const TypedSystem generated(c.texts, ".");
    const TypedSystem walked(c.texts, ".", Evaluation::Walk);
    TStateVector init{};
    for (int i = 1; i <= kMaxEquations; ++i) init[static_cast<std::size_t>(i)] = 0.1 * i;
    init[0] = -0.5;
    TSolutionMatrix rows[2]{};
    std::optional<FloatFault> faults[2];
    int equations[2]{};
    for (int p = 0; p < 2; ++p) {
        std::uint8_t code = 0xFF;
        try {
            (p == 0 ? generated : walked).SolveRK4(10, init, 20, -0.5, 0.75, 400, rows[p], code);
            EXPECT_EQ(code, 0);
        } catch (const FormulaFault& e) {
            faults[p] = e.Fault();
            equations[p] = e.Equation();
        }
    }
    EXPECT_EQ(faults[0], faults[1]);
    EXPECT_EQ(equations[0], equations[1]);
    EXPECT_EQ(std::memcmp(&rows[0], &rows[1], sizeof rows[0]), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, GeneratedAndWalked, ::testing::Values(
    CodeCase{"built_in_model", BuiltInFormulas(".")},
    CodeCase{"arithmetic", System({"x + y1 - y2 * y3 / y4", "(y1 - y2) / (y3 + y4) * 1.5e-3 - .25", "y1 / 0.1 + 1e3"})},
    CodeCase{"powers", System({"y1 ^ 2", "y1 ^ y2", "2 ^ y3 ^ 0.5", "abs(y4) ^ -1.5"})},
    CodeCase{"signs", System({"-y1", "+y2 - -y3", "-(y1 * -y2)", "-(-(-x))"})},
    CodeCase{"trigonometry", System({"sin(y1) + cos(y2) * tan(y3)", "asin(y1 / 3) + acos(y2 / 3) - atan(y3)",
                                     "atan2(y1, y2)", "sinh(y1) - cosh(y2) + tanh(y3)",
                                     "asinh(y1) + acosh(abs(y2) + 1) + atanh(y3 / 3)", "asin(y4)"})},
    CodeCase{"exponentials", System({"exp(y1)", "ln(abs(y2) + 0.5)", "log(y3)", "log10(abs(y4)) + log2(abs(y5))",
                                     "sqrt(y6)", "exp(y1 * 400)"})},
    CodeCase{"rounding", System({"abs(y1)", "sign(y2) + sign(0)", "rint(y3)", "rint(y4 * 3)"})},
    CodeCase{"many_arguments", System({"min(y1, y2)", "max(y1, y2, y3, 1)", "sum(y1, y2, y3, y4, y5, y6, y7)",
                                       "avg(x, y10)", "min(max(y1, y2), sum(y3, min(y4, y5)))"})},
    CodeCase{"comparisons", System({"(y1 < y2) + (y1 <= y2) * 2 + (y1 > y2) * 4 + (y1 >= y2) * 8",
                                    "(y1 == y1) + (y1 != y2) * 2 + (rint(y3) == rint(y4)) * 4",
                                    "(y1 < 0 && y2 > 0) + (y1 < 0 || y2 > 0) * 2 + (0 && 1) + (y3 || 0)"})},
    CodeCase{"ternary", System({"y1 < 0 ? sin(y1) : cos(y2)", "y1 > 1 ? 2 : y1 > 0 ? 3 : y2 < 0 ? f1 : 4",
                                "(y3 ? y4 : 1) * (y5 < y6 ? y7 : y8 + 1)", "y1 < 0 ? 1 / (y1 - y1) : y1"})},
    CodeCase{"constants", System({"pi * _e + _pi", "pi", "_e"})},
    CodeCase{"found_values", System({"y1 * 10", "f1 + y2", "f2 - f1 * x", "f3 / 2", "f4 + f1", "f5 * f2",
                                     "sin(f6)", "f7 + f3", "f8 - f7 * 0 + y9", "f9 + f8 + f1"})},
    CodeCase{"found_of_absent", System({"", "f1 + 1", "0", "f3 * 2 + f2"})},
    CodeCase{"all_ten", System({"y2", "-y1", "y4 * x", "sin(y3)", "exp(-y5 * y5)", "sqrt(abs(y6) + 1)",
                                "y8 - y7", "min(y9, y10)", "f1 + f2", "avg(f1, f2, f3, f4, f5, f6, f7, f8, f9)"})},
    CodeCase{"deep", System({Deep(), "1 + (2 * (3 - (4 / (5 + (6 * (7 - (8 / (9 + (10 * (11 - (12 / (13 + (14 * "
                                     "(15 - (16 / (y1 + (sin(y2) * (cos(y3) - y4))))))))))))))))))"})},
    CodeCase{"long", System({Long(), Long(), "f1 - f2"})},
    CodeCase{"faults", System({"y1 / y2", "1 / (x - rint(x))", "sqrt(y3)", "ln(y4)", "y5 * 1e308 * 10"})},
    // Operations on numbers alone are done once in the generated code,
    // except where they fault; jumps land past and onto folded values.
    CodeCase{"folded_numbers", System({"8 / 3 * y3", "y1 * (2 * 3 - 4 / 8) + -2 * -(3)", "sqrt(2) * y4 - -sqrt(0.5)",
                                       "y1 < 0 ? 2 * 3 : -(1 / 3)", "(y2 > 0 ? 4 - 1 : 5 / 7) * 3 + y5",
                                       "-(-0) * y6 + 1e308 * 10 / 1e300", "y7 * (1 + 2 + 3 + 4)"})},
    CodeCase{"folded_division_by_zero", System({"y1 + 2 * 3", "y2 - 1 / 0"})},
    CodeCase{"folded_overflow", System({"1e308 * 10 - y2"})},
    CodeCase{"folded_invalid", System({"y3 / 4", "sqrt(-1) + y1", "0 / 0"})}));

struct FirstFault {
    const char* formula;
    FloatFault fault;
};

void PrintTo(const FirstFault& c, std::ostream* os) { *os << c.formula; }

class TwoFaults : public ::testing::TestWithParam<FirstFault> {};

// The operation that faults first in evaluation order is reported, not
// the worst of the flags the whole formula raised.
TEST_P(TwoFaults, TheFirstIsReported)
{
    for (const Evaluation evaluation : {Evaluation::GeneratedWherePossible, Evaluation::Walk}) {
        const TypedSystem system(System({"y1", GetParam().formula}), ".", evaluation);
        TSolutionMatrix rows{};
        std::uint8_t code = 0;
        try {
            system.SolveRK4(2, TStateVector{}, 2, 0.0, 1.0, 4, rows, code);
            ADD_FAILURE() << "no fault";
        } catch (const FormulaFault& e) {
            EXPECT_EQ(e.Fault(), GetParam().fault);
            EXPECT_EQ(e.what(), std::string("y2' at x = 0: ") + platform::FloatFaultMessage(GetParam().fault));
            EXPECT_EQ(e.Equation(), 2);
            EXPECT_EQ(e.X(), 0.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TwoFaults, ::testing::Values(
    FirstFault{"sqrt(-1) + 1e308*10", FloatFault::InvalidOperation},
    FirstFault{"0/0 + 1/0", FloatFault::InvalidOperation},
    FirstFault{"ln(-1) * exp(1000)", FloatFault::InvalidOperation},
    FirstFault{"1/0 + exp(1000)", FloatFault::DivisionByZero},
    FirstFault{"1e308*10 + sqrt(-1)", FloatFault::Overflow},
    FirstFault{"exp(1000) - exp(1000)", FloatFault::Overflow},
    FirstFault{"y1 < 1 ? 1/0 : sqrt(-1)", FloatFault::DivisionByZero},
    FirstFault{"max(sqrt(-1), 1/0)", FloatFault::InvalidOperation}));

struct WhereCase {
    const char* name;
    TEquationTexts texts;
    int equation;
    double xLow, xHigh; // the stage's x
};

void PrintTo(const WhereCase& c, std::ostream* os) { *os << c.name; }

class FaultPlace : public ::testing::TestWithParam<WhereCase> {};

// From 0 in steps of 0.1, a step's stages are at x, x + 0.05 (twice) and
// x + 0.1: the fault names its equation and its stage's x.
TEST_P(FaultPlace, NamesTheEquationAndTheStage)
{
    const WhereCase& c = GetParam();
    for (const Evaluation evaluation : {Evaluation::GeneratedWherePossible, Evaluation::Walk}) {
        const TypedSystem system(c.texts, ".", evaluation);
        TSolutionMatrix rows{};
        rows[1][1] = 42.0;
        std::uint8_t code = 0;
        try {
            system.SolveRK4(10, TStateVector{}, 10, 0.0, 1.0, 10, rows, code);
            ADD_FAILURE() << "no fault";
        } catch (const FormulaFault& e) {
            EXPECT_EQ(e.Equation(), c.equation);
            EXPECT_GE(e.X(), c.xLow);
            EXPECT_LE(e.X(), c.xHigh);
            EXPECT_EQ(e.Fault(), FloatFault::DivisionByZero);
        }
        EXPECT_EQ(rows[1][1], 42.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FaultPlace, ::testing::Values(
    WhereCase{"first_stage", System({"1", "1 / x"}), 2, 0.0, 0.0},
    WhereCase{"second_stage", System({"1 / (x - 0.05)"}), 1, 0.05, 0.05},
    WhereCase{"fourth_stage", System({"1", "2", "1 / (x - 0.1)"}), 3, 0.1, 0.1},
    WhereCase{"later_step", System({"1", "x < 0.42 ? 1 : 1 / 0"}), 2, 0.42, 0.46},
    WhereCase{"tenth_equation", System({"0", "0", "0", "0", "0", "0", "0", "0", "0", "ln(0)"}), 10, 0.0, 0.0},
    // f1 is 0.5 first at the last stage of the fifth step: the replay's own
    // f1, not a value left from another stage.
    WhereCase{"found_value_in_replay", System({"x", "1 / (f1 - 0.5)"}), 2, 0.5, 0.5},
    WhereCase{"found_value_in_replay_with_calls", System({"x + sin(0)", "1 / (f1 - 0.5)"}), 2, 0.5, 0.5}));

// A whole step as generated code, for a few counts of equations, with and
// without library calls. y1' = x from 0 in steps of 1/8 keeps every stage's
// x and y1 exact: from x, with y1 = x^2 / 2, the stages have y1 + x / 16,
// y1 + (x + 1/16) / 16 and y1 + (x + 1/16) / 8. A trap in the last
// equation, at one stage's x and y1 only, faults in that stage alone.
struct StepCase {
    int numEq;
    bool calls;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.numEq << (c.calls ? " with calls" : ""); }

class WholeStep : public ::testing::TestWithParam<StepCase> {};

// Equations 2..numEq read their own y and the f before them; the trap is
// added to the last.
TEquationTexts StepSystem(const StepCase& c, const std::string& trap)
{
    TEquationTexts t;
    t.fill("0");
    t[0] = c.calls ? "x + sin(y1) * 0" : "x";
    for (int i = 2; i <= c.numEq; ++i) {
        const std::string y = Named("y", i);
        t[static_cast<std::size_t>(i - 1)] = (c.calls ? "sin(" + y + ")" : y) + " * 0.25 - " + Named("f", i - 1) + " * 0.125";
    }
    t[static_cast<std::size_t>(c.numEq - 1)] += " + (" + trap + " ? 1 / 0 : 0)";
    return t;
}

std::string Exactly(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

struct RunOutcome {
    TSolutionMatrix rows{};
    std::string message; // empty: no fault
    int equation = 0, component = -1;
    double x = 0.0, y1 = 0.0;
};

// A row for each step up to kMaxReturn steps, else kMaxReturn rows; row 1
// holds 42 until the run writes its rows.
RunOutcome Solved(const TypedSystem& system, int numEq, const TStateVector& init, double upper, int steps)
{
    RunOutcome out;
    out.rows[1][1] = 42.0;
    std::uint8_t code = 0xFF;
    try {
        system.SolveRK4(numEq, init, std::min(steps, kMaxReturn), 0.0, upper, steps, out.rows, code);
        EXPECT_EQ(code, 0);
    } catch (const FormulaFault& e) {
        out.message = e.what();
        out.equation = e.Equation();
        out.x = e.X();
        out.y1 = e.State()[1];
    } catch (const StepFault& e) {
        out.message = e.what();
        out.component = e.Component();
        out.x = e.X();
    }
    return out;
}

TEST_P(WholeStep, FaultsInEachStageAsTheWalk)
{
    const StepCase& c = GetParam();
    const double x = 0.25, y1 = x * x / 2; // the step from x = 0.25
    const double stageX[4] = {x, x + 0.0625, x + 0.0625, x + 0.125};
    const double stageY1[4] = {y1, y1 + x / 16, y1 + (x + 0.0625) / 16, y1 + (x + 0.0625) / 8};
    for (int stage = 0; stage < 4; ++stage) {
        const TEquationTexts texts =
            StepSystem(c, "x == " + Exactly(stageX[stage]) + " && y1 == " + Exactly(stageY1[stage]));
        const TypedSystem generated(texts, ".", c.numEq);
        const TypedSystem walked(texts, ".", c.numEq, Evaluation::Walk);
#if defined(__x86_64__)
        ASSERT_TRUE(generated.RunsGeneratedSteps());
#endif
        const RunOutcome ours = Solved(generated, c.numEq, TStateVector{}, 1.0, 8);
        const RunOutcome walk = Solved(walked, c.numEq, TStateVector{}, 1.0, 8);
        EXPECT_EQ(walk.equation, c.numEq) << "stage " << stage + 1;
        EXPECT_EQ(walk.x, stageX[stage]);
        EXPECT_EQ(walk.y1, stageY1[stage]);
        EXPECT_EQ(ours.message, walk.message) << "stage " << stage + 1;
        EXPECT_EQ(ours.equation, walk.equation);
        EXPECT_TRUE(SameBits(ours.x, walk.x));
        EXPECT_TRUE(SameBits(ours.y1, walk.y1));
        EXPECT_EQ(ours.rows[1][1], 42.0) << "a run that faults writes no row";
    }
}

// Over many blocks of steps: the same rows, or the same fault in a late
// block, and a control's cancelling leaves the rows as they were.
TEST_P(WholeStep, RunsTheWalksRowsAndLateFaults)
{
    const StepCase& c = GetParam();
    TStateVector init{};
    for (int i = 2; i <= kMaxEquations; ++i) init[static_cast<std::size_t>(i)] = 0.3 * i - 1;
    std::vector<RunOutcome> outcomes;
    for (const char* trap : {"x < 0", "x > 2.5"}) {
        const TEquationTexts texts = StepSystem(c, trap);
        const RunOutcome ours = Solved(TypedSystem(texts, ".", c.numEq), c.numEq, init, 3.0, 300);
        const RunOutcome walk = Solved(TypedSystem(texts, ".", c.numEq, Evaluation::Walk), c.numEq, init, 3.0, 300);
        EXPECT_EQ(ours.message, walk.message) << trap;
        EXPECT_EQ(ours.equation, walk.equation);
        EXPECT_TRUE(SameBits(ours.x, walk.x));
        EXPECT_EQ(std::memcmp(&ours.rows, &walk.rows, sizeof ours.rows), 0);
        outcomes.push_back(ours);
    }
    const RunOutcome& whole = outcomes[0];
    EXPECT_EQ(whole.message, "");
    EXPECT_NE(whole.rows[kMaxReturn][1], 0.0);
    const RunOutcome& late = outcomes[1];
    EXPECT_NE(late.message, "");
    EXPECT_GT(late.x, 2.5);
    EXPECT_LE(late.x, 2.51);

    struct Cancelling : TRunControl {
        bool Continue(std::int64_t, std::int64_t) override { return ++calls < 3; }
        int calls = 0;
    } control;
    TSolutionMatrix rows{};
    rows[1][1] = 42.0;
    std::uint8_t code = 0;
    EXPECT_THROW(TypedSystem(StepSystem(c, "x < 0"), ".", c.numEq).SolveRK4(c.numEq, init, 50, 0.0, 3.0, 300000, rows, code, &control),
                 SolveCancelled);
    EXPECT_EQ(control.calls, 3);
    EXPECT_EQ(rows[1][1], 42.0);
}

// The step's own arithmetic faults as the walk's does, naming the
// component: a stage's y + k / 2 beyond a double, and 2 k2 in the update.
TEST_P(WholeStep, FaultsInTheStepsOwnArithmeticAsTheWalk)
{
    const StepCase& c = GetParam();
    const auto last = static_cast<std::size_t>(c.numEq);
    for (const auto& [slope, start] : {std::pair{"1e308", 1.7e308}, std::pair{"1.5e308", 0.0}}) {
        TEquationTexts texts = StepSystem(c, "x < 0");
        texts[last - 1] = c.calls ? std::string(slope) + " + sin(x) * 0" : slope;
        TStateVector init{};
        init[last] = start;
        const RunOutcome ours = Solved(TypedSystem(texts, ".", c.numEq), c.numEq, init, 1.0, 1);
        const RunOutcome walk = Solved(TypedSystem(texts, ".", c.numEq, Evaluation::Walk), c.numEq, init, 1.0, 1);
        EXPECT_EQ(walk.component, c.numEq) << slope;
        EXPECT_EQ(walk.message, "y" + std::to_string(c.numEq) + " at x = 0: " + platform::FloatFaultMessage(FloatFault::Overflow));
        EXPECT_EQ(ours.message, walk.message) << slope;
        EXPECT_EQ(ours.component, walk.component);
        EXPECT_TRUE(SameBits(ours.x, walk.x));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WholeStep, ::testing::Values(
    StepCase{1, false}, StepCase{2, false}, StepCase{3, false}, StepCase{4, false}, StepCase{10, false},
    StepCase{1, true}, StepCase{2, true}, StepCase{3, true}, StepCase{4, true}, StepCase{10, true}));

struct LogicCase {
    const char* formula;
    double x;
    double value; // or, when fault is set, the fault
    std::optional<FloatFault> fault;
};

void PrintTo(const LogicCase& c, std::ostream* os) { *os << c.formula << " at x = " << c.x; }

class ShortCircuit : public ::testing::TestWithParam<LogicCase> {};

// && and || evaluate their right side only when the left does not decide,
// as C's do: what is skipped raises no fault. The value is muparser's.
TEST_P(ShortCircuit, TheRightSideFaultsOnlyWhenEvaluated)
{
    const LogicCase& c = GetParam();
    TStateVector v{};
    v[0] = c.x;
    v[1] = 2.0;
    for (const Evaluation evaluation : {Evaluation::GeneratedWherePossible, Evaluation::Walk}) {
        // Alone, and with a library call, which the generated code compiles otherwise.
        for (const std::string& texts : {std::string(c.formula), "(" + std::string(c.formula) + ") + sin(0)"}) {
            const TypedSystem system(System({texts}), ".", evaluation);
            const StageResult r = OurStage(system, v, 1.0);
            EXPECT_EQ(r.fault, c.fault) << texts;
            if (!c.fault) {
                EXPECT_TRUE(SameBits(r.k[1], c.value)) << texts << ": " << r.k[1];
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ShortCircuit, ::testing::Values(
    LogicCase{"x != 0 && 1/x > 2", 0.0, 0.0, std::nullopt},
    LogicCase{"x != 0 && 1/x > 2", 0.25, 1.0, std::nullopt},
    LogicCase{"x == 0 || 1/x > 2", 0.0, 1.0, std::nullopt},
    LogicCase{"x == 0 || 1/x > 2", 1.0, 0.0, std::nullopt},
    LogicCase{"x && 1/x", 0.0, 0.0, std::nullopt},
    LogicCase{"-x && 1/x", 0.0, 0.0, std::nullopt}, // +0, as 0 && 1 gives
    LogicCase{"x || sqrt(-1)", 0.5, 1.0, std::nullopt},
    LogicCase{"(0/0 || 1/0) + 1", 0.0, 0.0, FloatFault::InvalidOperation}, // the left side is evaluated
    LogicCase{"sqrt(x - 1) || 1/0", 0.0, 0.0, FloatFault::InvalidOperation},
    LogicCase{"1 && 1/x", 0.0, 0.0, FloatFault::DivisionByZero},
    LogicCase{"0 || 1/x", 0.0, 0.0, FloatFault::DivisionByZero},
    LogicCase{"x != 0 && 1e308 * 10", 1.0, 0.0, FloatFault::Overflow},
    // Chains, nesting, and the sides as whole expressions.
    LogicCase{"x && 1/x && ln(x)", 0.0, 0.0, std::nullopt},
    LogicCase{"x == 0 || 1/x || ln(x)", 0.0, 1.0, std::nullopt},
    LogicCase{"(x != 0 && 1/x > 2) || y1 > 1", 0.0, 1.0, std::nullopt},
    LogicCase{"x && (1/x > 2 || ln(x))", 0.0, 0.0, std::nullopt},
    LogicCase{"(x ? 1 : 0) && 1/x", 0.0, 0.0, std::nullopt},
    LogicCase{"x && (x > 1 ? 1/x : ln(x))", 0.0, 0.0, std::nullopt},
    LogicCase{"x > 0 ? 1 : x == 0 || 1/x", 0.0, 1.0, std::nullopt},
    LogicCase{"max(x && 1/x, 3, x == 0 || 0/0)", 0.0, 3.0, std::nullopt},
    LogicCase{"y1 + (x && sin(1/x)) * 10", 0.0, 2.0, std::nullopt},
    LogicCase{"2 ^ (x == 0 || ln(x))", 0.0, 2.0, std::nullopt}));

// Copies of one session run at once, each with storage of its own, give
// the rows of a lone run.
TEST(TypedSessionCopies, RunAtOnceWithoutSharingState)
{
    IntegratorSession s;
    s.ResetInputs();
    s.ReadInputs({"0", "4", "20000", "50", "3"}, ".");
    s.ReadEquations(System({"sin(y2) - y1 * 0.5", "f1 + cos(x) * y3", "-y2 + f2 * 0.1"}), BuiltInStartingValues("."),
                    ".");
    IntegratorSession alone = s;
    alone.Solve();
    std::vector<IntegratorSession> copies(4, s);
    std::vector<std::thread> threads;
    for (IntegratorSession& copy : copies) threads.emplace_back([&copy] { copy.Solve(); });
    for (std::thread& t : threads) t.join();
    for (const IntegratorSession& copy : copies)
        EXPECT_EQ(std::memcmp(&copy.Solution, &alone.Solution, sizeof alone.Solution), 0);
}

// The dump for the next reader: muparser's own listing, then each of our
// steps with the stack depth before it, jumps naming their targets.
TEST(TranslationDump, ListsMuparsersCodeThenOurSteps)
{
    const std::string dump = TranslationDump("x < k ? f1 : -y2 * 2,5", ",", 2, {"k"});
    const std::size_t ours = dump.find("ours:\n");
    ASSERT_EQ(dump.rfind("muparser:\n", 0), 0u) << dump;
    ASSERT_NE(ours, std::string::npos) << dump;
    EXPECT_NE(dump.find("IF"), std::string::npos) << "muparser's listing comes first";
    EXPECT_EQ(dump.substr(ours), "ours:\n"
                                 "0  [0]  State x\n"
                                 "1  [1]  Parameter 1\n"
                                 "2  [2]  Lt\n"
                                 "3  [1]  JumpIfZero to 6\n"
                                 "4  [0]  Found f1\n"
                                 "5  [1]  Jump to 10\n"
                                 "6  [0]  State y2\n"
                                 "7  [1]  Call of 1\n"
                                 "8  [1]  Number 2.5\n"
                                 "9  [2]  Mul\n");
    EXPECT_THROW(TranslationDump("y1 +", "."), platform::Error);
}

} // namespace

} // namespace odesolve
