// The typed system: formulas checked with a clear message, evaluated at the
// solver's states, and run through the session as the window runs them.
#include "odesolve/solver/model.h"
#include "odesolve/run/session.h"
#include "odesolve/formulas/typed_system.h"
#include "odesolve/solver/tests/raising_control.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace odesolve {

namespace {

using Inputs = std::array<std::string, 5>;

// Replaces the first texts and keeps the built-in model's for the rest, unlike System(), which
// fills them with "0". With NumEq 3, Formulas({"y1"}) still solves the model's second and third
// equations. The separator has to be the one the session reads with, because the built-in texts
// contain decimals. The index is not checked, so the list may not be longer than the array.
TEquationTexts Formulas(std::initializer_list<const char*> first, const std::string& sep = ".")
{
    TEquationTexts t = BuiltInFormulas(sep);
    std::size_t i = 0;
    for (const char* f : first) t[i++] = f;
    return t;
}

// Works like Formulas for the starting values. Starts({}) leaves the built-in ones, from which the
// tests below expect a run to start at zero.
TEquationTexts Starts(std::initializer_list<const char*> first)
{
    TEquationTexts t = BuiltInStartingValues(".");
    std::size_t i = 0;
    for (const char* s : first) t[i++] = s;
    return t;
}

// Equation eq's value at v, as a run's stage finds it (h = 1).
double ValueAt(const TypedSystem& system, int eq, const TStateVector& v)
{
    // Slopes are stored under their equation's number from 1, hence the extra slot. StageSlopes
    // gives h times the formula's value, so h = 1 leaves the value itself.
    std::array<double, kMaxEquations + 1> k{};
    system.StageSlopes(v, 1.0, k);
    return k[static_cast<std::size_t>(eq)];
}

constexpr TypedSystem::Evaluation kBothEvaluations[] = {TypedSystem::Evaluation::GeneratedWherePossible,
                                                        TypedSystem::Evaluation::Walk};

// A session as Button1Click leaves it just before solving.
IntegratorSession Read(const Inputs& inputs, const TEquationTexts& formulas, const TEquationTexts& starts,
                       const std::string& sep = ".")
{
    // The inputs come before the equations because NumEq decides which formulas are checked. An
    // error in any text goes through to the caller.
    IntegratorSession s;
    s.ResetInputs();
    s.ReadInputs(inputs, sep);
    s.ReadEquations(formulas, starts, sep);
    return s;
}

struct EvalCase {
    const char* sep;
    int eq;
    const char* formula; // equation eq's; the others as the built-in model's
    double expected;     // at x = 0.5, y1 = 2, y2 = -3, y10 = 0.25
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the type's namespace; without it a failing case would be shown as raw bytes. The other
// PrintTo functions below serve the same end.
void PrintTo(const EvalCase& c, std::ostream* os) { *os << "y" << c.eq << "' = " << c.formula; }

class EvaluatesAtTheState : public ::testing::TestWithParam<EvalCase> {};

TEST_P(EvaluatesAtTheState, AsWrittenByHand)
{
    const EvalCase& c = GetParam();
    TEquationTexts texts = BuiltInFormulas(c.sep);
    // Equations count from 1 and the array from 0. The texts around the replaced one stay the
    // model's, which is what f1 and f3 refer to in the table.
    texts[static_cast<std::size_t>(c.eq - 1)] = c.formula;
    TStateVector v{};
    v[0] = 0.5;
    v[1] = 2.0;
    v[2] = -3.0;
    v[10] = 0.25;
    v[11] = 99.0; // beyond y10: no formula sees it
    for (const TypedSystem::Evaluation evaluation : kBothEvaluations) {
        TypedSystem system(texts, c.sep, evaluation);
        EXPECT_EQ(ValueAt(system, c.eq, v), c.expected);
    }
}

// y3 is left at 0 in that state, so this is (0.135 - 2) / 1.2, about -1.554. The operations follow
// the order of the formula's text because the result is compared exactly.
const double kF1 = ((1 - 0.0) * 0.135 - 2.0) / 1.2; // the model's y1' at that state

// An empty or blank formula counts as 0. "2^3 - y2^2" is 8 - 9 = -1, and "min(y1, y2) + max(y1,
// y2, 7)" is -3 + 7 = 4. Where "," is the decimal separator, ";" separates a function's values:
// "max(1,5; y1) * 0,5" is max(1.5, 2) * 0.5 = 1. In equation 4, f3 is the model's y3' = y2 = -3.
INSTANTIATE_TEST_SUITE_P(Table, EvaluatesAtTheState, ::testing::Values(
    EvalCase{".", 1, "x", 0.5},
    EvalCase{".", 1, "", 0.0},
    EvalCase{".", 1, "   ", 0.0},
    EvalCase{".", 4, "y1 * 2 + y10 - x", 3.75},
    EvalCase{".", 4, "2^3 - y2^2", -1.0},
    EvalCase{".", 4, "sqrt(y1) * abs(y2)", std::sqrt(2.0) * 3.0},
    EvalCase{".", 4, "min(y1, y2) + max(y1, y2, 7)", 4.0},
    EvalCase{".", 4, "ln(exp(y1)) + log10(1000) + sin(0) + cos(0) + tan(0)", 6.0},
    EvalCase{".", 4, "pi + _pi + _e", 2 * 3.141592653589793 + 2.718281828459045},
    EvalCase{".", 4, "1.5e1 + 2E-1", 15.2},
    EvalCase{".", 4, " .5 ", 0.5},
    EvalCase{",", 4, "2,5e1", 25.0},
    EvalCase{".", 4, "f1 + f3", kF1 + -3.0},
    EvalCase{".", 2, "f1", kF1},
    EvalCase{".", 2, "(((((((((((y1)))))))))))", 2.0},
    EvalCase{",", 4, "max(1,5; y1) * 0,5", 1.0},
    EvalCase{",", 1, "((1 - y3) * 0,135 - y1) / 1,2", kF1}));

// The formula is a std::string, not a const char*, so that it can hold a zero character and texts
// built at run time.
struct ErrorCase {
    const char* sep;
    int eq;
    std::string formula;
    std::string message;
};

// Cut to 40 characters, since some formulas of the table run to about 20000.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << "y" << c.eq << "' = " << c.formula.substr(0, 40); }

class RefusesFormula : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RefusesFormula, NamingTheEquation)
{
    const ErrorCase& c = GetParam();
    TEquationTexts texts = BuiltInFormulas(c.sep);
    texts[static_cast<std::size_t>(c.eq - 1)] = c.formula;
    try {
        // Checking happens in the constructor, so no evaluation is needed to get the message. The
        // whole text is compared, including the equation it starts with.
        TypedSystem system(texts, c.sep);
        FAIL() << "accepted";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.what(), c.message);
    }
}

// The text of 9999 "(", "y1" and 9998 ")" has exactly 19999 characters, the longest allowed, so
// its error is the missing ")" and not the length. The zero character needs the constructor with a
// length, or the text would end before it. Literals such as "\xa0" "2" are split because a
// hexadecimal escape would otherwise take the following digit as its own. "f10" is an unknown
// name, while "f1" in equation 1 is a known one used too early.
INSTANTIATE_TEST_SUITE_P(Table, RefusesFormula, ::testing::Values(
    ErrorCase{".", 2, "(y1 + 2))", "y2': unexpected \")\" at position 9"},
    ErrorCase{".", 1, "y1 +", "y1': a value is missing at the end"},
    ErrorCase{".", 1, "z + 1", "y1': unknown name \"z\""},
    ErrorCase{".", 3, "foo(y1)", "y3': unknown name \"foo\""},
    ErrorCase{".", 1, "y11", "y1': unknown name \"y11\""},
    ErrorCase{".", 10, "f10", "y10': unknown name \"f10\""},
    ErrorCase{".", 1, "1e", "y1': unknown name \"e\""},
    ErrorCase{".", 1, std::string(200, 'a'), "y1': unknown name \"" + std::string(32, 'a') + "\xe2\x80\xa6\""},
    ErrorCase{".", 1, "f1", "y1': \"f1\" refers to equation 1; a formula can use only the f of equations below its own"},
    ErrorCase{".", 3, "f1 + f4", "y3': \"f4\" refers to equation 4; a formula can use only the f of equations below its own"},
    ErrorCase{".", 1, "y1 = 5", "y1': \"=\" at position 4 would assign; use \"==\" to compare"},
    ErrorCase{".", 1, "y1 += 5", "y1': \"=\" at position 5 would assign; use \"==\" to compare"},
    ErrorCase{".", 1, "1, 2", "y1': one value expected; \",\" separates values only inside a function's parentheses"},
    ErrorCase{",", 1, "1; 2", "y1': one value expected; \";\" separates values only inside a function's parentheses"},
    ErrorCase{".", 1, "max(1; 2)", "y1': unexpected \"; 2) \" at position 6"},
    ErrorCase{".", 1, "y1 \xc2\xb7 2", "y1': the character \"\xc2\xb7\" at position 4 cannot be used in a formula"},
    ErrorCase{".", 1, "y1\t+ 2", "y1': a tab (U+0009) at position 3 cannot be used in a formula"},
    ErrorCase{".", 1, std::string("y1\0", 3), "y1': a control character (U+0000) at position 3 cannot be used in a formula"},
    ErrorCase{".", 1, "\"text\"", "y1': unknown name \"text\""},
    ErrorCase{".", 1, "sum()", "y1': too few values for \"sum\""},
    ErrorCase{".", 1, "1" + std::string(20000, '+') + "1", "y1': longer than 19999 characters"},
    ErrorCase{".", 1, std::string(9999, '(') + "y1" + std::string(9998, ')'), "y1': a \")\" is missing at the end"},
    // Positions count characters from 1, whatever bytes they take; invisible ones are named.
    ErrorCase{".", 1, "\xc3\xa9 + \xc2\xa0y1", "y1': the character \"\xc3\xa9\" at position 1 cannot be used in a formula"},
    ErrorCase{".", 1, "y1 +\xc2\xa0" "2", "y1': a no-break space (U+00A0) at position 5 cannot be used in a formula"},
    ErrorCase{".", 1, "\xe2\x80\x8by1", "y1': a zero-width space (U+200B) at position 1 cannot be used in a formula"},
    ErrorCase{".", 1, "2\xe2\x80\xaf" "000", "y1': a narrow no-break space (U+202F) at position 2 cannot be used in a formula"},
    ErrorCase{".", 1, "1 \xff", "y1': a byte that is no character (U+FFFD) at position 3 cannot be used in a formula"},
    // Direction controls, which would turn the message around, by name.
    ErrorCase{".", 1, "y1 + \xe2\x81\xa7" "2", "y1': a layout control (U+2067) at position 6 cannot be used in a formula"},
    ErrorCase{".", 1, "\xd8\x9c" "2", "y1': a direction mark (U+061C) at position 1 cannot be used in a formula"},
    // A "." where numbers take ",".
    ErrorCase{",", 3, "y2 * 0.5", "y3': \".\" at position 7: numbers here are written with \",\" as the decimal separator"},
    ErrorCase{",", 1, ".5", "y1': \".\" at position 1: numbers here are written with \",\" as the decimal separator"},
    ErrorCase{".", 1, "max(1, 2", "y1': a \")\" is missing at the end"},
    ErrorCase{".", 1, "sin(1, 2)", "y1': too many values for \"sin\""},
    ErrorCase{".", 1, "2 * * 3", "y1': unexpected \"*\" at position 5"},
    ErrorCase{".", 1, "1 ? 2", "y1': \"?\" needs its \":\" at the end"}));

// The longest formula the parser reads is the length the message names.
TEST(TypedSystem, TheLengthLimitIsTheOneItsMessageNames)
{
    // The message spells the limit out as text, so a change of the constant has to change the
    // message and this test too.
    EXPECT_EQ(kMaxFormulaChars, 19999u);
    for (const std::size_t length : {kMaxFormulaChars - 1, kMaxFormulaChars, kMaxFormulaChars + 1, kMaxFormulaChars + 2}) {
        TEquationTexts texts = BuiltInFormulas(".");
        // Spaces pad the formula to the wanted length. They count towards the limit although they
        // do not alter the value, so length is the sole reason for a refusal here.
        texts[0] = "y1" + std::string(length - 2, ' ');
        const bool fits = length <= kMaxFormulaChars;
        try {
            TypedSystem system(texts, ".");
            // Both outcomes are checked: a text accepted above the limit fails here, and one
            // refused within it fails in the handler.
            EXPECT_TRUE(fits) << length;
        } catch (const platform::Error& e) {
            EXPECT_FALSE(fits) << length;
            EXPECT_STREQ(e.what(), "y1': longer than 19999 characters") << length;
        }
    }
}

TEST(TypedSystem, ReportsTheFirstBadEquation)
{
    // Equations 3 and 5 are both wrong. Just the start of the message is compared, since this test
    // is about which equation gets reported.
    const TEquationTexts texts = Formulas({"y1", "y2", "(", "y4", "z"});
    try {
        TypedSystem system(texts, ".");
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(std::string(e.what()).substr(0, 5), "y3': ");
    }
}

TEST(TypedSystem, DeeplyNestedFormulasEvaluate)
{
    TEquationTexts texts = BuiltInFormulas(".");
    // 2 * 9998 + 2 = 19998 characters, one below the limit. Parser and both evaluations have to
    // get through this depth without running out of stack.
    texts[0] = std::string(9998, '(') + "y1" + std::string(9998, ')');
    TStateVector v{};
    v[1] = 7.0;
    for (const TypedSystem::Evaluation evaluation : kBothEvaluations) {
        TypedSystem system(texts, ".", evaluation);
        EXPECT_EQ(ValueAt(system, 1, v), 7.0);
    }
}

// What the window runs for a click, and the memo text it would show.
std::string MemoText(const Inputs& inputs, const TEquationTexts& formulas, const TEquationTexts& starts,
                     const std::string& sep = ".")
{
    // The separator that reads the numbers also writes the memo. A fault in the run leaves as an
    // exception, so no text is returned then.
    IntegratorSession s = Read(inputs, formulas, starts, sep);
    s.Solve();
    return s.ResultText(sep);
}

TEST(IntegratorSession, TheBuiltInTextsRunTheBuiltInModelBitForBit)
{
    const Inputs inputs{"0", "10", "5000", "50", "3"};
    IntegratorSession s = Read(inputs, BuiltInFormulas("."), BuiltInStartingValues("."));
    // Texts equal to the built-in ones make no typed system: the session runs the compiled model
    // instead. Tests that mean to exercise the typed path must therefore change a text or
    // construct TypedSystem themselves.
    EXPECT_EQ(s.Typed, nullptr);
    EXPECT_EQ(s.SolvedSystem, IntegratorSession::RightHandSides::BuiltInModel);
    s.Solve();

    TStateVector init{};
    // Starts zeroed and is compared as a whole, so the session's matrix must also be zero in the
    // rows and columns the run does not use. The code starts at 0xFF, so a 0 must have been
    // written by the solver.
    TSolutionMatrix expected{};
    std::uint8_t code = 0xFF;
    SolveSystemRK4(3, init, 50, 0.0, 10.0, 5000, expected, code, ModelDerivTable());
    ASSERT_EQ(code, 0);
    EXPECT_EQ(std::memcmp(&s.Solution, &expected, sizeof expected), 0);
}

TEST(IntegratorSession, RetypedBuiltInFormulasGiveTheBuiltInMemo)
{
    const Inputs inputs{"0", "10", "20000", "40", "3"};
    const std::string builtIn = MemoText(inputs, BuiltInFormulas("."), BuiltInStartingValues("."));
    // The variants change the spacing, put f1's formula in its place, or leave out the factor 1.0.
    // None of this changes a computed value, but the texts no longer match the built-in ones.
    const TEquationTexts retyped[] = {
        Formulas({"((1-y3)*0.135-y1)/1.2", "(f1*1.0+y1-y2)/0.5", " y2 "}),
        Formulas({"((1 - y3) * 0.135 - y1) / 1.2", "((((1 - y3) * 0.135 - y1) / 1.2) * 1.0 + y1 - y2) / 0.5"}),
        Formulas({"((1 - y3) * 0.135 - y1) / 1.2", "(f1 + y1 - y2) / 0.5", "y2", "", "0.0"}),
    };
    for (const TEquationTexts& formulas : retyped) {
        // This session is only read, to see which path the texts select; MemoText reads them again
        // and solves.
        IntegratorSession s = Read(inputs, formulas, BuiltInStartingValues("."));
        EXPECT_NE(s.Typed, nullptr) << formulas[1]; // the typed path, not the model's
        EXPECT_EQ(MemoText(inputs, formulas, BuiltInStartingValues(".")), builtIn) << formulas[1];
    }
    const Inputs commaInputs{"0", "10", "20000", "40", "3"};
    EXPECT_EQ(MemoText(commaInputs, Formulas({"((1-y3)*0,135-y1)/1,2"}, ","), BuiltInStartingValues(","), ","),
              MemoText(commaInputs, BuiltInFormulas(","), BuiltInStartingValues(","), ","));
}

struct SolutionCase {
    const char* name;
    Inputs inputs;
    TEquationTexts formulas;
    TEquationTexts starts;
    int eq;                  // which y the oracle gives
    // A plain function pointer, so the table's lambdas may not capture anything.
    double (*exact)(double); // y at x
    double tolerance;
};

void PrintTo(const SolutionCase& c, std::ostream* os) { *os << c.name; }

class SolvesTypedSystem : public ::testing::TestWithParam<SolutionCase> {};

TEST_P(SolvesTypedSystem, EveryReturnedRowMatchesTheOracle)
{
    const SolutionCase& c = GetParam();
    IntegratorSession s = Read(c.inputs, c.formulas, c.starts);
    s.Solve();
    // Row 0 is included, so the starting value is checked too. The oracle is asked at the row's
    // own x; whether that x is right is left to the TypedX tests.
    for (int r = 0; r <= s.NumReturn; ++r) {
        const TStateVector& row = s.Solution[static_cast<std::size_t>(r)];
        EXPECT_NEAR(row[static_cast<std::size_t>(c.eq)], c.exact(row[0]), c.tolerance) << "row " << r;
    }
}

// RK4 on y' = y multiplies by this each step of 0.1.
const double kRk4Growth = 1 + 0.1 + 0.1 * 0.1 / 2 + 0.1 * 0.1 * 0.1 / 6 + 0.1 * 0.1 * 0.1 * 0.1 / 24;

// RK4 follows a polynomial this low exactly, so the quadratics allow for rounding alone.
// "exponential" is compared with RK4's own growth factor to the power of the step number, which
// round(x * 10) recovers; "exponential_near_e" is compared with e itself, and ten steps miss it by
// about 2.1e-6. In "held_above_numeq" NumEq is 1, so y2 stays at 3 and y1 is 3x. In
// "tenth_equation" f9 is 0, which leaves y10' = 2.
INSTANTIATE_TEST_SUITE_P(Table, SolvesTypedSystem, ::testing::Values(
    SolutionCase{"quadratic", {"1.5", "4", "7", "7", "1"}, Formulas({"x"}), Starts({}), 1,
                 [](double x) { return (x * x - 1.5 * 1.5) / 2; }, 1e-13},
    SolutionCase{"quadratic_backwards", {"1", "-3", "8", "4", "1"}, Formulas({"x"}), Starts({}), 1,
                 [](double x) { return (x * x - 1.0) / 2; }, 1e-13},
    SolutionCase{"quadratic_shifted", {"1.5", "4", "7", "7", "1"}, Formulas({"x"}), Starts({"5"}), 1,
                 [](double x) { return 5 + (x * x - 1.5 * 1.5) / 2; }, 1e-13},
    SolutionCase{"exponential", {"0", "1", "10", "10", "1"}, Formulas({"y1"}), Starts({"1"}), 1,
                 [](double x) { return std::pow(kRk4Growth, std::round(x * 10)); }, 1e-14},
    SolutionCase{"exponential_near_e", {"0", "1", "10", "1", "1"}, Formulas({"y1"}), Starts({"1"}), 1,
                 [](double x) { return std::exp(x); }, 3e-6},
    SolutionCase{"exponential_scaled", {"0", "1", "1000", "10", "1"}, Formulas({"y1"}), Starts({"-2.5"}), 1,
                 [](double x) { return -2.5 * std::exp(x); }, 1e-11},
    SolutionCase{"oscillator_sin", {"0", "3", "3000", "30", "2"}, Formulas({"y2", "-y1"}), Starts({"0", "1"}), 1,
                 [](double x) { return std::sin(x); }, 1e-12},
    SolutionCase{"oscillator_cos", {"0", "3", "3000", "30", "2"}, Formulas({"y2", "-y1"}), Starts({"0", "1"}), 2, [](double x) { return std::cos(x); }, 1e-12},
    SolutionCase{"constant", {"0", "2", "4", "4", "1"}, Formulas({"2.5"}), Starts({"1"}), 1,
                 [](double x) { return 1 + 2.5 * x; }, 1e-14},
    SolutionCase{"held_above_numeq", {"0", "2", "4", "4", "1"}, Formulas({"y2"}), Starts({"0", "3"}), 1,
                 [](double x) { return 3 * x; }, 1e-14},
    SolutionCase{"tenth_equation", {"0", "2", "4", "2", "10"}, Formulas({"0", "0", "0", "0", "0", "0", "0", "0", "0", "f9 + 2"}),
                 Starts({"0", "0", "0", "0", "0", "0", "0", "0", "0", "1"}), 10, [](double x) { return 1 + 2 * x; }, 1e-14}));

TEST(IntegratorSession, ACopyWithMoreStepsSolvesTheSameTypedSystem)
{
    IntegratorSession s = Read({"0", "1", "10", "1", "1"}, Formulas({"y1"}), Starts({"1"}));
    IntegratorSession finer = s;
    // The step count can be changed after reading, without reading the formulas again. Going from
    // 10 to 20 steps takes the error from about 2.1e-6 to about 1.4e-7, a factor near 15, so
    // asking for 10 leaves some room.
    finer.NumIntervals = 20;
    s.Solve();
    finer.Solve();
    const double coarse = std::fabs(s.Solution[1][1] - std::exp(1.0));
    const double fine = std::fabs(finer.Solution[1][1] - std::exp(1.0));
    EXPECT_LT(fine, coarse / 10); // RK4's error falls by about 2^4
    // Twenty RK4 steps cannot hit e exactly, so an error of zero would mean the row did not come
    // from this run.
    EXPECT_GT(fine, 0.0);
}

struct FaultCase {
    const char* formula;
    const char* start;
    platform::FloatFault fault;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.formula; }

class FaultingFormula : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultingFormula, RaisesItsFaultAndWritesNothingEachTime)
{
    const FaultCase& c = GetParam();
    IntegratorSession s = Read({"0", "1", "10", "5", "1"}, Formulas({c.formula}), Starts({c.start}));
    s.Solution[3][1] = 42.0; // an earlier run's rows
    // The second attempt shows that a fault leaves nothing behind in the session or the status
    // flags that would hide or change the next one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            s.Solve();
            FAIL() << "no fault";
        } catch (const platform::FloatError& e) {
            EXPECT_EQ(e.Fault(), c.fault);
        }
        // The mark survives and the last row's x is still 0, not 1: a run that faults leaves the
        // solution as it was.
        EXPECT_EQ(s.Solution[3][1], 42.0);
        EXPECT_EQ(s.Solution[5][0], 0.0);
    }
}

// In "min(1/0, 1)" the fault counts although the minimum would be finite. "y1 * 1e300" starts from
// 1e300 and would reach 1e600, past the largest double of about 1.8e308. "sqrt(1 - x * 2)" is
// valid up to x = 0.5, so it faults in mid-run, after the steps that lead to rows 1 and 2.
INSTANTIATE_TEST_SUITE_P(Table, FaultingFormula, ::testing::Values(
    FaultCase{"1/0", "0", platform::FloatFault::DivisionByZero},
    FaultCase{"1/y1", "0", platform::FloatFault::DivisionByZero},
    FaultCase{"min(1/0, 1)", "0", platform::FloatFault::DivisionByZero},
    FaultCase{"exp(1000)", "0", platform::FloatFault::Overflow},
    FaultCase{"y1 * 1e300", "1e300", platform::FloatFault::Overflow},
    FaultCase{"sqrt(-1)", "0", platform::FloatFault::InvalidOperation},
    FaultCase{"ln(y1 - 1)", "0", platform::FloatFault::InvalidOperation},
    FaultCase{"sqrt(1 - x * 2)", "0", platform::FloatFault::InvalidOperation}));

struct FirstFaultCase {
    TEquationTexts formulas;
    // Kept as text because it goes in as the last of the five inputs.
    const char* numEq;
    platform::FloatFault fault;
};

void PrintTo(const FirstFaultCase& c, std::ostream* os) { *os << c.formulas[0] << " | " << c.formulas[1]; }

class FaultingEquations : public ::testing::TestWithParam<FirstFaultCase> {};

// Each stage evaluates the equations in order: the lowest one's fault is the
// one reported, from any of the ten up to NumEq.
TEST_P(FaultingEquations, TheLowestFaultingOneIsReported)
{
    const FirstFaultCase& c = GetParam();
    IntegratorSession s = Read({"0", "1", "10", "5", c.numEq}, c.formulas, Starts({}));
    try {
        s.Solve();
        FAIL() << "no fault";
    } catch (const platform::FloatError& e) {
        EXPECT_EQ(e.Fault(), c.fault);
    }
}

// The first two rows hold the same pair in both orders, so it is the equation's place that decides
// and not the kind of fault. In the third, f1 is 0 and sqrt(x - 1) is sqrt(-1) at x = 0, ahead of
// the 1/0 in equation 3. ln(0) has a pole and counts as a division by zero.
INSTANTIATE_TEST_SUITE_P(Table, FaultingEquations, ::testing::Values(
    FirstFaultCase{Formulas({"1/0", "exp(1000)"}), "2", platform::FloatFault::DivisionByZero},
    FirstFaultCase{Formulas({"exp(1000)", "1/0"}), "2", platform::FloatFault::Overflow},
    FirstFaultCase{Formulas({"y1", "f1 + sqrt(x - 1)", "1/0"}), "3", platform::FloatFault::InvalidOperation},
    FirstFaultCase{Formulas({"0", "0", "0", "0", "0", "0", "0", "0", "0", "ln(0)"}), "10",
                   platform::FloatFault::DivisionByZero}));

struct StartCase {
    TEquationTexts formulas;
    TEquationTexts starts;
    const char* message;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.message; }

class RefusesEquations : public ::testing::TestWithParam<StartCase> {};

TEST_P(RefusesEquations, FormulasFirstThenStartingValuesInOrder)
{
    const StartCase& c = GetParam();
    IntegratorSession s;
    s.ResetInputs();
    s.ReadInputs({"0", "1", "10", "5", "3"}, ".");
    try {
        s.ReadEquations(c.formulas, c.starts, ".");
        FAIL() << "accepted";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
    // A refusal leaves the session without a typed system and still set to the built-in model,
    // even where the formulas were good and a starting value was not.
    EXPECT_EQ(s.Typed, nullptr);
    EXPECT_EQ(s.SolvedSystem, IntegratorSession::RightHandSides::BuiltInModel);
}

// "q" is reported before "bad" because the formulas are checked first. An empty starting value is
// an error, whereas an empty formula is 0. With "." as the separator, "1,5" looks like a number
// and is told as one, but "2 * 1,5" is read as a formula, so there the message is about the comma.
INSTANTIATE_TEST_SUITE_P(Table, RefusesEquations, ::testing::Values(
    StartCase{Formulas({"y1"}), Starts({"1", "one"}), "y2(x0): 'one' is not a valid floating point value"},
    StartCase{Formulas({"y1"}), Starts({"", "one"}), "y1(x0): '' is not a valid floating point value"},
    StartCase{Formulas({"y1"}), Starts({"1,5"}), "y1(x0): '1,5' is not a valid floating point value"},
    StartCase{Formulas({"y1"}), Starts({"1e400"}), "y1(x0): Floating point overflow"},
    StartCase{Formulas({"y1"}), Starts({"0", "0", "0", "0", "0", "0", "0", "0", "0", "abc"}),
              "y10(x0): 'abc' is not a valid floating point value"},
    StartCase{Formulas({"y1", "y2", "q"}), Starts({"bad"}), "y3': unknown name \"q\""},
    // Above NumEq (3) a formula is not checked; every starting value is.
    StartCase{Formulas({"y1", "y2", "y3", "y4", "y5", "y6", "y7", "y8", "y9", "q"}), Starts({"bad"}),
              "y1(x0): 'bad' is not a valid floating point value"},
    // A formula as a starting value: no variables, its faults and errors named after the box.
    StartCase{Formulas({"y1"}), Starts({"x"}),
              "y1(x0): a starting value cannot use \"x\"; it may hold numbers, constants and functions"},
    StartCase{Formulas({"y1"}), Starts({"0", "2 * y1"}),
              "y2(x0): a starting value cannot use \"y1\"; it may hold numbers, constants and functions"},
    StartCase{Formulas({"y1"}), Starts({"sin(f1)"}),
              "y1(x0): a starting value cannot use \"f1\"; it may hold numbers, constants and functions"},
    StartCase{Formulas({"y1"}), Starts({"pi/"}), "y1(x0): a value is missing at the end"},
    StartCase{Formulas({"y1"}), Starts({"sqrt(2"}), "y1(x0): a \")\" is missing at the end"},
    StartCase{Formulas({"y1"}), Starts({"foo(2)"}), "y1(x0): unknown name \"foo\""},
    StartCase{Formulas({"y1"}), Starts({"2 * 1,5"}),
              "y1(x0): one value expected; \",\" separates values only inside a function's parentheses"},
    StartCase{Formulas({"y1"}), Starts({"\xc2\xbd"}),
              "y1(x0): the character \"\xc2\xbd\" at position 1 cannot be used in a formula"},
    // What is neither and looks like a number is told as a number.
    StartCase{Formulas({"y1"}), Starts({"1 2"}), "y1(x0): '1 2' is not a valid floating point value"},
    StartCase{Formulas({"y1"}), Starts({"1.5.2"}), "y1(x0): '1.5.2' is not a valid floating point value"},
    StartCase{Formulas({"y1"}), Starts({"-1,5"}), "y1(x0): '-1,5' is not a valid floating point value"},
    StartCase{Formulas({"y1"}), Starts({"2e+"}), "y1(x0): '2e+' is not a valid floating point value"}));

// A starting value's fault, the first of its formula, names its box (apart:
// found from the status flags).
class StartingValueFault : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartingValueFault, NamesItsBox)
{
    const StartCase& c = GetParam();
    IntegratorSession s;
    s.ResetInputs();
    s.ReadInputs({"0", "1", "10", "5", "3"}, ".");
    try {
        s.ReadEquations(c.formulas, c.starts, ".");
        FAIL() << "accepted";
    } catch (const platform::FloatError& e) {
        // Catching FloatError checks the type as well: the box's name is added to the message
        // without turning the fault into a general error.
        EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(s.Typed, nullptr);
}

// "0/0 + 1/0" raises both an invalid operation and a division by zero, and the one met first is
// reported. The third row has its fault in the third box, after two that read well.
INSTANTIATE_TEST_SUITE_P(Table, StartingValueFault, ::testing::Values(
    StartCase{Formulas({"y1"}), Starts({"1/0"}), "y1(x0): Floating point division by zero"},
    StartCase{Formulas({"y1"}), Starts({"0", "0", "exp(1000)"}), "y3(x0): Floating point overflow"},
    StartCase{Formulas({"y1"}), Starts({"0/0 + 1/0"}), "y1(x0): Invalid floating point operation"},
    StartCase{Formulas({"y1"}), Starts({"0", "sqrt(-1) + 1/0"}), "y2(x0): Invalid floating point operation"}));

// The locale's own separator, which formulas do not take, is a number's.
TEST(RefusesEquations, ANumberInTheLocalesFormIsToldAsANumber)
{
    // These two bytes are U+066B in UTF-8. The second separator keeps the text from being a
    // number, and the ConversionError shows that it was still taken as an attempt at one.
    const std::string sep = "\xd9\xab"; // Arabic
    try {
        ReadStartingValue("1" + sep + "5" + sep, "y1(x0)", sep);
        FAIL() << "accepted";
    } catch (const platform::ConversionError& e) {
        EXPECT_EQ(e.what(), "y1(x0): '1" + sep + "5" + sep + "' is not a valid floating point value");
    }
}

struct StartValueCase {
    const char* sep;
    const char* text;
    double value;
};

void PrintTo(const StartValueCase& c, std::ostream* os) { *os << c.text; }

class StartingValue : public ::testing::TestWithParam<StartValueCase> {};

// A number as ever, bit for bit, or a formula without variables worked out
// once; the run starts from it.
TEST_P(StartingValue, IsANumberOrAFormulaWithoutVariables)
{
    const StartValueCase& c = GetParam();
    TEquationTexts starts = BuiltInStartingValues(c.sep);
    // Index 1 is the second box, so the value arrives in InitialValues[2] and in column 2 of the
    // rows.
    starts[1] = c.text;
    // Both slopes are 0 and there is a single step, so row 1 must hold the starting value
    // unchanged.
    IntegratorSession s = Read({"0", "1", "1", "1", "2"}, Formulas({"0", "0"}, c.sep), starts, c.sep);
    // Comparing bytes also tells 0.0 from -0.0, which == does not.
    EXPECT_EQ(std::memcmp(&s.InitialValues[2], &c.value, sizeof c.value), 0) << s.InitialValues[2];
    s.Solve();
    EXPECT_EQ(std::memcmp(&s.Solution[1][2], &c.value, sizeof c.value), 0) << s.Solution[1][2];
}

// The library's, at run time.
double Sqrt(double v)
{
    volatile double x = v;
    return std::sqrt(x);
}

// "-2.5e-310" is below the normal range of a double and must keep its bits, while "1e-400" is too
// small for any double and becomes 0 without a fault. With the Arabic separator a plain number
// uses it, but a formula such as "1-0.9" is written with ".". In "0 && 1/0" the left side settles
// the result, so the division raises nothing. A comparison gives 1 or 0, hence (1 < 2) * 3 = 3.
INSTANTIATE_TEST_SUITE_P(Table, StartingValue, ::testing::Values(
    StartValueCase{".", "0.1", 0.1},
    StartValueCase{".", " -2.5e-310 ", -2.5e-310},
    StartValueCase{".", "+7", 7.0},
    StartValueCase{".", "1e-400", 0.0},
    StartValueCase{",", "1,5", 1.5},
    StartValueCase{"\xd9\xab", "1\xd9\xab" "5", 1.5},
    StartValueCase{".", "pi/2", 3.141592653589793 / 2},
    StartValueCase{".", "2*pi", 2 * 3.141592653589793},
    StartValueCase{".", "sqrt(1.1/0.9)", Sqrt(1.1 / 0.9)},
    StartValueCase{".", "1-0.9", 1.0 - 0.9},
    StartValueCase{",", "1-0,9", 1.0 - 0.9},
    StartValueCase{"\xd9\xab", "1-0.9", 1.0 - 0.9},
    StartValueCase{",", "max(1,5; 2)", 2.0},
    StartValueCase{".", "-_e", -2.718281828459045},
    StartValueCase{".", "0 && 1/0", 0.0},
    StartValueCase{".", "(1 < 2) * 3", 3.0}));

} // namespace

namespace {

TEST(TypedSystem, AnFjIsTheValueAtTheStateItIsAskedFor)
{
    // At a the three equations give 10, 11 and 21, at b they give 20, 21 and 41.
    TypedSystem system(Formulas({"y1 * 10", "f1 + 1", "f2 + f1"}), ".");
    TStateVector a{}, b{};
    a[1] = 1.0;
    b[1] = 2.0;
    // In turn at one state, then a state that changes between the equations.
    EXPECT_EQ(ValueAt(system, 1, a), 10.0);
    EXPECT_EQ(ValueAt(system, 2, a), 11.0);
    // Equation 3 is asked at b right after equation 2 at a. If f1 and f2 were kept from that call,
    // the answer would be 21 and not 41.
    EXPECT_EQ(ValueAt(system, 3, b), 41.0);
    EXPECT_EQ(ValueAt(system, 1, b), 20.0);
    EXPECT_EQ(ValueAt(system, 2, a), 11.0);
    EXPECT_EQ(ValueAt(system, 3, a), 21.0);
    EXPECT_EQ(ValueAt(system, 3, a), 21.0);

    // A state that differs only where the f's equation reads it.
    TypedSystem reads(Formulas({"y5", "f1 * 2", "0"}), ".");
    a[5] = 1.0;
    b = a;
    // The states now differ in y5 alone, and equation 2 reaches it only through f1. The value at b
    // is 3 * 2 = 6; an f1 left from a would give 2.
    b[5] = 3.0;
    EXPECT_EQ(ValueAt(reads, 1, a), 1.0);
    EXPECT_EQ(ValueAt(reads, 2, b), 6.0);
}

} // namespace

namespace {

TEST(TypedSystem, TheModelsFormulasTypedGiveItsRowsBitForBit)
{
    // Made directly, because a session given these texts would run the compiled model and there
    // would be nothing to compare.
    TypedSystem typed(BuiltInFormulas("."), ".");
    TStateVector init{};
    init[0] = -1.0;
    init[1] = 0.25;
    TSolutionMatrix compiled{}, general{}, own{};
    std::uint8_t c1 = 0xFF, c2 = 0xFF, c3 = 0xFF;
    // Three paths over the same 20000 steps of 0.0005: the compiled model, the general solver with
    // the model's table of derivatives, and the typed formulas.
    SolveModelRK4(3, init, 50, -1.0, 9.0, 20000, compiled, c1);
    SolveSystemRK4(3, init, 50, -1.0, 9.0, 20000, general, c2, ModelDerivTable());
    typed.SolveRK4(3, init, 50, -1.0, 9.0, 20000, own, c3); // the window's path
    ASSERT_EQ(c1, 0);
    ASSERT_EQ(c2, 0);
    ASSERT_EQ(c3, 0);
    EXPECT_EQ(std::memcmp(&compiled, &general, sizeof compiled), 0);
    // The y's bit for bit; x, which these formulas do not read, on the grid.
    for (std::size_t r = 0; r <= 50; ++r)
        EXPECT_EQ(std::memcmp(&compiled[r][1], &own[r][1], sizeof(double) * 50), 0) << r;
    // The typed run has to give both ends of the interval exactly, with no rounding gathered over
    // the steps.
    EXPECT_EQ(own[0][0], -1.0);
    EXPECT_EQ(own[50][0], 9.0);
}

} // namespace

namespace {

// The rows of a typed run, or a failed test.
TSolutionMatrix Rows(const Inputs& inputs, const TEquationTexts& formulas, const TEquationTexts& starts = Starts({}),
                     const std::string& sep = ".")
{
    IntegratorSession s = Read(inputs, formulas, starts, sep);
    s.Solve();
    return s.Solution;
}

struct GridCase {
    const char* name;
    Inputs inputs;
    std::vector<double> xs; // of rows 0..NumReturn, written by hand
};

void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

class TypedX : public ::testing::TestWithParam<GridCase> {};

// x of step n is x0 + n h, found afresh: no drift, and the last row is the
// upper limit itself.
TEST_P(TypedX, IsOnTheGridInEveryRow)
{
    const GridCase& c = GetParam();
    // The second formula reads x, so the run has to work x out for its stages as well as for the
    // rows.
    const TSolutionMatrix rows = Rows(c.inputs, Formulas({"0", "x"}));
    for (std::size_t r = 0; r < c.xs.size(); ++r) EXPECT_EQ(rows[r][0], c.xs[r]) << "row " << r;
}

// Multiplies instead of adding the step up, so the expected values gather no rounding of their
// own. It returns count + 1 values, as row 0 is among them.
std::vector<double> Multiples(double step, int count)
{
    std::vector<double> xs;
    for (int r = 0; r <= count; ++r) xs.push_back(step * r);
    return xs;
}

// In "sevenths" the step is 1/49, which a double cannot hold exactly, so adding it up 49 times
// could miss 2. In "far_from_zero" the step is 0.01 and the middle row comes after 500 steps, at
// 1005. "negative_interval" runs downwards with a step of -0.01.
INSTANTIATE_TEST_SUITE_P(Table, TypedX, ::testing::Values(
    GridCase{"zero_to_ten", {"0", "10", "1000", "20", "2"}, Multiples(0.5, 20)},
    GridCase{"negative_interval", {"0", "-3", "300", "6", "2"}, Multiples(-0.5, 6)},
    GridCase{"sevenths", {"1", "2", "49", "1", "2"}, {1.0, 2.0}},
    GridCase{"far_from_zero", {"1000", "1010", "1000", "2", "2"}, {1000.0, 1005.0, 1010.0}},
    // 1 + 3 h is 0.30000000000000004: the last row is the limit itself.
    GridCase{"off_the_grid", {"1", "0.3", "3", "3", "2"}, {1.0, 0.7666666666666667, 0.5333333333333334, 0.3}},
    GridCase{"off_the_grid_returned_once", {"1", "0.3", "3", "1", "2"}, {1.0, 0.3}}));

TEST(TypedX, TenMillionStepsOfXEndExactlyWhereRk4IsExact)
{
    // y2' = x from 1000 to 1010: y2 = (x^2 - 1000^2) / 2, which RK4 follows exactly.
    IntegratorSession s = Read({"1000", "1010", "10000000", "1", "2"}, Formulas({"0", "x"}), Starts({}));
    s.Solve();
    EXPECT_EQ(s.Solution[1][0], 1010.0);
    // (1010^2 - 1000^2) / 2 is 20100 / 2 = 10050. An error in x at each of the ten million steps
    // would add up in this sum.
    EXPECT_EQ(s.ResultText("."), "0\r10050\r");
}

struct FunctionCase {
    const char* formula;
    double c; // the C library's value
};

void PrintTo(const FunctionCase& c, std::ostream* os) { *os << c.formula; }

class FormulaFunction : public ::testing::TestWithParam<FunctionCase> {};

// At run time, by the library, not folded by the compiler.
double V(double x)
{
    volatile double v = x;
    return v;
}

// A formula's function gives the rows its C library value gives, written as
// a number (17 digits read back exactly).
TEST_P(FormulaFunction, IsTheCLibrarysFunction)
{
    const FunctionCase& c = GetParam();
    // Seventeen digits with sign, point and exponent take at most 24 characters, so 40 are enough.
    char literal[40];
    std::snprintf(literal, sizeof literal, "%.17g", c.c);
    const Inputs inputs{"0", "1", "1", "1", "1"};
    // A constant slope over one step. Both runs pass through the same solver arithmetic, so a
    // difference in the rows can come only from the function's value.
    const TSolutionMatrix byName = Rows(inputs, Formulas({c.formula}));
    const TSolutionMatrix byValue = Rows(inputs, Formulas({literal}));
    EXPECT_EQ(std::memcmp(&byName[1], &byValue[1], sizeof byName[1]), 0) << c.formula << " against " << literal;
}

// "log" is the natural logarithm, the same as "ln". "sum" adds from left to right, which matters
// because (0.1 + 0.2) + 0.3 and 0.1 + (0.2 + 0.3) differ in their last bit. "_e" is checked
// against the library's exp(1).
INSTANTIATE_TEST_SUITE_P(Table, FormulaFunction, ::testing::Values(
    // Halves to even, as C's rint does in the default rounding mode.
    FunctionCase{"rint(2.5)", std::rint(V(2.5))}, FunctionCase{"rint(3.5)", std::rint(V(3.5))},
    FunctionCase{"rint(-1.5)", std::rint(V(-1.5))}, FunctionCase{"rint(-2.5)", std::rint(V(-2.5))},
    FunctionCase{"rint(0.5)", std::rint(V(0.5))}, FunctionCase{"rint(2.7)", std::rint(V(2.7))},
    FunctionCase{"abs(-0.25)", std::fabs(V(-0.25))}, FunctionCase{"sign(-3)", -1.0}, FunctionCase{"sign(0.1)", 1.0},
    FunctionCase{"sin(0.7)", std::sin(V(0.7))}, FunctionCase{"cos(0.7)", std::cos(V(0.7))},
    FunctionCase{"tan(0.7)", std::tan(V(0.7))}, FunctionCase{"asin(0.3)", std::asin(V(0.3))},
    FunctionCase{"acos(0.3)", std::acos(V(0.3))}, FunctionCase{"atan(3)", std::atan(V(3.0))},
    FunctionCase{"atan2(1, -1)", std::atan2(V(1.0), V(-1.0))}, FunctionCase{"atan2(-2, 0.5)", std::atan2(V(-2.0), V(0.5))},
    FunctionCase{"sinh(0.7)", std::sinh(V(0.7))}, FunctionCase{"cosh(0.7)", std::cosh(V(0.7))},
    FunctionCase{"tanh(0.7)", std::tanh(V(0.7))}, FunctionCase{"asinh(0.7)", std::asinh(V(0.7))},
    FunctionCase{"acosh(1.7)", std::acosh(V(1.7))}, FunctionCase{"atanh(0.7)", std::atanh(V(0.7))},
    FunctionCase{"exp(0.3)", std::exp(V(0.3))}, FunctionCase{"ln(3)", std::log(V(3.0))},
    FunctionCase{"log(3)", std::log(V(3.0))}, FunctionCase{"log10(3)", std::log10(V(3.0))},
    FunctionCase{"log2(3)", std::log2(V(3.0))}, FunctionCase{"sqrt(3)", std::sqrt(V(3.0))},
    FunctionCase{"3^0.5", std::pow(V(3.0), V(0.5))}, FunctionCase{"min(3, -1, 2)", -1.0},
    FunctionCase{"max(3, -1, 2)", 3.0}, FunctionCase{"sum(0.1, 0.2, 0.3)", (0.1 + 0.2) + 0.3},
    FunctionCase{"avg(1, 2, 4)", 7.0 / 3.0}, FunctionCase{"_e", std::exp(V(1.0))},
    FunctionCase{"pi", 3.141592653589793}, FunctionCase{"_pi", 3.141592653589793}));

struct UnusedCase {
    const char* name;
    const char* numEq;
    TEquationTexts formulas; // as the same system with the ones above NumEq at 0
    TEquationTexts same;
    TEquationTexts starts;
};

void PrintTo(const UnusedCase& c, std::ostream* os) { *os << c.name; }

class AboveNumEq : public ::testing::TestWithParam<UnusedCase> {};

// An equation above NumEq is neither checked nor evaluated: the rows are
// those of the system with 0 in its place, and its y keeps its starting value.
TEST_P(AboveNumEq, TakesNoPart)
{
    const UnusedCase& c = GetParam();
    const Inputs inputs{"0", "1", "10", "5", c.numEq};
    const TSolutionMatrix rows = Rows(inputs, c.formulas, c.starts);
    const TSolutionMatrix same = Rows(inputs, c.same, c.starts);
    // The whole matrix is compared, so the columns of the equations above NumEq must agree as
    // well.
    EXPECT_EQ(std::memcmp(&rows, &same, sizeof rows), 0);
}

// "unreadable" has texts above NumEq that would be refused if they were parsed. In
// "read_as_its_start" equation 1 reads y2 while NumEq is 1: y2 stays at its starting value 3, and
// the exp(1000) in its place does not run.
INSTANTIATE_TEST_SUITE_P(Table, AboveNumEq, ::testing::Values(
    UnusedCase{"faulting", "2", Formulas({"1", "y1", "1/0"}), Formulas({"1", "y1", "0"}), Starts({})},
    UnusedCase{"unknown_name", "2", Formulas({"1", "y1", "z"}), Formulas({"1", "y1", "0"}), Starts({})},
    UnusedCase{"unreadable", "1", Formulas({"x", "(", "\xc2\xa0"}), Formulas({"x", "0", "0"}), Starts({})},
    UnusedCase{"read_as_its_start", "1", Formulas({"y2", "exp(1000)"}), Formulas({"y2", "0"}), Starts({"0", "3"})},
    UnusedCase{"tenth", "9", Formulas({"1", "0", "0", "0", "0", "0", "0", "0", "0", "ln(0)"}),
               Formulas({"1", "0", "0", "0", "0", "0", "0", "0", "0", "0"}),
               Starts({})}));

struct NamedFaultCase {
    Inputs inputs;
    TEquationTexts formulas;
    TEquationTexts starts;
    const char* sep;
    platform::FloatFault fault;
    const char* message;
};

void PrintTo(const NamedFaultCase& c, std::ostream* os) { *os << c.message; }

class NamedFault : public ::testing::TestWithParam<NamedFaultCase> {};

TEST_P(NamedFault, NamesTheEquationAndTheStagesX)
{
    const NamedFaultCase& c = GetParam();
    // The separator that reads the texts also writes the x of the message, as in "x = 0,5".
    IntegratorSession s = Read(c.inputs, c.formulas, c.starts, c.sep);
    try {
        s.Solve();
        FAIL() << "no fault";
    } catch (const platform::FloatError& e) {
        EXPECT_EQ(e.Fault(), c.fault);
        EXPECT_STREQ(e.what(), c.message);
    }
}

// A fault inside a formula or its slope is named "y2'" with the stage's x; one in the step's sums
// is named "y1", without the prime. exp(1000 * x) overflows once x passes about 0.7098. With steps
// of 0.25 the stages fall at 0.5, 0.625, 0.625 and 0.75, so the last of them is the first to
// fault. In the final row the width would be 3.4e308, which overflows before any equation is
// evaluated.
INSTANTIATE_TEST_SUITE_P(Table, NamedFault, ::testing::Values(
    // Stages of the first step at x = 0, 0.25, 0.25, 0.5.
    NamedFaultCase{{"0", "1", "2", "2", "2"}, Formulas({"0", "1/(x - 0.5)"}), Starts({}), ".",
                   platform::FloatFault::DivisionByZero, "y2' at x = 0.5: Floating point division by zero"},
    NamedFaultCase{{"0", "1", "2", "2", "2"}, Formulas({"0", "1/(x - 0,5)"}, ","), Starts({}), ",",
                   platform::FloatFault::DivisionByZero, "y2' at x = 0,5: Floating point division by zero"},
    NamedFaultCase{{"0", "1", "4", "4", "1"}, Formulas({"exp(1000 * x)"}), Starts({}), ".",
                   platform::FloatFault::Overflow, "y1' at x = 0.75: Floating point overflow"},
    NamedFaultCase{{"0", "1", "4", "4", "3"}, Formulas({"0", "0", "sqrt(-y1)"}), Starts({"1"}), ".",
                   platform::FloatFault::InvalidOperation, "y3' at x = 0: Invalid floating point operation"},
    // The slope h f overflows, not the formula.
    NamedFaultCase{{"0", "10", "1", "1", "1"}, Formulas({"1e308"}), Starts({}), ".",
                   platform::FloatFault::Overflow, "y1' at x = 0: Floating point overflow"},
    NamedFaultCase{{"0", "1000", "5000", "10", "1"}, Formulas({"5*y1"}), Starts({"1"}), ".",
                   platform::FloatFault::Overflow, "y1' at x = 142.2: Floating point overflow"},
    // The step's own arithmetic names the component and the x the step
    // starts from: y grows by 2.708333 a step, and in the step from 711 the
    // sum k1 + 2 k2 + 2 k3 is the first infinity.
    NamedFaultCase{{"0", "1000", "1000", "10", "1"}, Formulas({"y1"}), Starts({"1"}), ".",
                   platform::FloatFault::Overflow, "y1 at x = 711: Floating point overflow"},
    NamedFaultCase{{"0", "1000", "1000", "10", "2"}, Formulas({"0", "y2"}), Starts({"0", "1"}), ",",
                   platform::FloatFault::Overflow, "y2 at x = 711: Floating point overflow"},
    NamedFaultCase{{"0,5", "1,5", "1", "1", "1"}, Formulas({"y1"}, ","), Starts({"1,5e308"}), ",",
                   platform::FloatFault::Overflow, "y1 at x = 0,5: Floating point overflow"}, // y + k1 / 2
    NamedFaultCase{{"0", "1.5", "1", "1", "1"}, Formulas({"1e308"}), Starts({}), ".",
                   platform::FloatFault::Overflow, "y1 at x = 0: Floating point overflow"}, // 2 k2
    // fj in the replay is the value the replay found, not one left from the
    // plain stage: f1 = 1 first at x = 1, the last stage of the first step.
    NamedFaultCase{{"0", "2", "2", "2", "2"}, Formulas({"x", "1/(f1 - 1)"}), Starts({}), ".",
                   platform::FloatFault::DivisionByZero, "y2' at x = 1: Floating point division by zero"},
    NamedFaultCase{{"0", "2", "2", "2", "2"}, Formulas({"x + sin(0)", "1/(f1 - 1)"}), Starts({}), ".",
                   platform::FloatFault::DivisionByZero, "y2' at x = 1: Floating point division by zero"},
    // The interval's width, the first of the run's own numbers.
    NamedFaultCase{{"-1.7e308", "1.7e308", "10", "10", "1"}, Formulas({"x"}), Starts({}), ".",
                   platform::FloatFault::Overflow, "UpperLimit - LowLimit: Floating point overflow"}));

TEST(TypedSystem, AControlThatRaisesEveryFlagLeavesTheRunAsItIs)
{
    IntegratorSession plain = Read({"0", "3", "3000", "30", "2"}, Formulas({"y2", "-y1"}), Starts({"0", "1"}));
    // Copied before either run, so both start from the same state and differ only in the control.
    IntegratorSession watched = plain;
    plain.Solve();
    RaisingControl raising;
    watched.Solve(&raising);
    // Without this the comparison would prove nothing if the control were not called at all.
    EXPECT_GT(raising.calls, 0);
    EXPECT_EQ(std::memcmp(&plain.Solution, &watched.Solution, sizeof plain.Solution), 0);
}

} // namespace

} // namespace odesolve
