// Parameters: which names are taken, and their values read from each run's
// storage by the generated code and the walk alike, in formulas and in
// starting values.
#include "odesolve/formulas/parameters.h"
#include "odesolve/formulas/tests/system_texts.h"
#include "odesolve/formulas/typed_system.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace odesolve {

namespace {

using Evaluation = TypedSystem::Evaluation;
// Tests loop over both ways of running a formula, so each expected value holds whichever one a run
// gets.
constexpr Evaluation kBoth[] = {Evaluation::GeneratedWherePossible, Evaluation::Walk};

// Turns both outcomes into text, so that a table row needs one comparison: the message of the
// platform::Error, or "" when the names pass. Another type of exception is not caught and fails
// the test.
std::string Refusal(const TParameterNames& names)
{
    try {
        CheckParameterNames(names);
    } catch (const platform::Error& e) {
        return e.what();
    }
    return {};
}

struct NameCase {
    TParameterNames names;
    std::string refusal; // "" when accepted
};

TEST(ParameterNames, AreRefusedWithTheirRowOrAccepted)
{
    // Several rows sit just past a boundary. "f0", "f10" and "y11" are free because formulas know
    // y1 to y10 and f1 to f9, and "e" is free because the constant is "_e". "lowLIMIT" shows that
    // an input's name is taken whatever its case. Rows count from 1, and a list of eleven is
    // refused as a whole, without a row.
    const NameCase cases[] = {
        {{"k"}, ""},
        {{"e", "mu", "alpha_2", "Rho", "f10", "y11", "xx", "f0"}, ""},
        {{"k", ""}, "Parameter 2: a parameter needs a name"},
        {{"2k"}, "Parameter 1: \"2k\": a name starts with a letter"},
        {{"_k"}, "Parameter 1: \"_k\": a name starts with a letter"},
        {{"k-1"}, "Parameter 1: \"k-1\": a name holds only letters, digits and \"_\""},
        {{"k k"}, "Parameter 1: \"k k\": a name holds only letters, digits and \"_\""},
        {{"é"}, "Parameter 1: \"é\": a name starts with a letter"},
        {{"a", "x"}, "Parameter 2: \"x\" is a variable's name in the formulas"},
        {{"y1"}, "Parameter 1: \"y1\" is a variable's name in the formulas"},
        {{"y10"}, "Parameter 1: \"y10\" is a variable's name in the formulas"},
        {{"f9"}, "Parameter 1: \"f9\" is a variable's name in the formulas"},
        {{"sin"}, "Parameter 1: \"sin\" is the name of a function or a constant"},
        {{"atan2"}, "Parameter 1: \"atan2\" is the name of a function or a constant"},
        {{"ln"}, "Parameter 1: \"ln\" is the name of a function or a constant"},
        {{"pi"}, "Parameter 1: \"pi\" is the name of a function or a constant"},
        {{"avg"}, "Parameter 1: \"avg\" is the name of a function or a constant"},
        {{"NumEq"}, "Parameter 1: \"NumEq\" is the name of an input of the system"},
        {{"lowLIMIT"}, "Parameter 1: \"lowLIMIT\" is the name of an input of the system"},
        {{"HorizontalAxis"}, "Parameter 1: \"HorizontalAxis\" is the name of an input of the system"},
        {{"a", "b", "a"}, "Parameter 3: \"a\" is already the name of parameter 1"},
        {{std::string(33, 'a')}, "Parameter 1: \"" + std::string(32, 'a') + "…\": a name is at most 32 characters"},
        {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}, "at most 10 parameters"},
    };
    // The label is the last name of the list, so a case needs at least one name: back() on an
    // empty list is undefined.
    for (const NameCase& c : cases) EXPECT_EQ(Refusal(c.names), c.refusal) << c.names.back();
    // The longest name that passes; the table has the refusal one character further.
    EXPECT_EQ(Refusal({std::string(32, 'a')}), "");
}

TEST(ParameterNames, AreCheckedWhereASystemIsMade)
{
    try {
        // The formula "k" is valid by itself, so the refusal can come only from the names. FAIL()
        // returns from the test instead of throwing, so the catch below does not swallow it.
        TypedSystem system(System({"k"}), ".", 1, TParameterNames{"k", "k"});
        FAIL() << "a repeated name was taken";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "Parameter 2: \"k\" is already the name of parameter 1");
    }
    // A formula naming what is no parameter still says so.
    try {
        TypedSystem system(System({"k * q"}), ".", 1, TParameterNames{"k"});
        FAIL() << "an unknown name was taken";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "y1': unknown name \"q\"");
    }
}

// Each formula against the same operations written out in C++: the values of
// this run, not of the run before, whichever way the formulas run.
TEST(Parameters, FormulasReadEachRunsValues)
{
    // The order matters: the structured binding further down gives the values to locals of the
    // same names by position, and it compiles only if there are exactly ten.
    const TParameterNames names{"a", "b", "c", "d", "e", "g", "h", "i", "j", "k"};
    // Without calls (everything in registers), with calls, and all ten
    // parameters deep on the stack.
    const TEquationTexts texts = System({"k * y1 + a", "sin(b * x) - e * y2", "a + (b + (c + (d + (e + (g + (h + (i + (j + k))))))))",
                                         "y1 * (k > 2 ? c : d)"});
    TStateVector v{};
    v[0] = 0.75;
    v[1] = -1.25;
    v[2] = 3.5;
    for (const Evaluation evaluation : kBoth) {
        // One system serves all three bases, so a value fixed at the first run would show up in
        // the second.
        const TypedSystem system(texts, ".", 4, names, evaluation);
        for (const double base : {0.1, 2.5, -7.0}) {
            TParameterValues p{};
            // With base 0.1 the last value, k, is 0.1 * 10 + 0.3 = 1.3, with 2.5 it is 25.3 and
            // with -7 it is -69.7. So "k > 2 ? c : d" takes each of its branches at least once.
            for (std::size_t n = 0; n < p.size(); ++n) p[n] = base * static_cast<double>(n + 1) + 0.3;
            const auto [a, b, c, d, e, g, h, i, j, k] = p;
            std::array<double, kMaxEquations + 1> slopes{};
            system.StageSlopes(v, 1.0, slopes, p);
            EXPECT_EQ(slopes[1], k * v[1] + a);
            EXPECT_EQ(slopes[2], std::sin(b * v[0]) - e * v[2]);
            EXPECT_EQ(slopes[3], a + (b + (c + (d + (e + (g + (h + (i + (j + k)))))))));
            EXPECT_EQ(slopes[4], v[1] * (k > 2 ? c : d));
        }
    }
}

TEST(Parameters, ARunWithAValueGivesTheRowsOfThatValueTyped)
{
    for (const Evaluation evaluation : kBoth) {
        // Made once for all three values of k, while the system it is compared with is made afresh
        // with the number in its text.
        const TypedSystem withK(System({"y2", "-k * y1 - 0.1 * y2"}), ".", 2, TParameterNames{"k"}, evaluation);
        for (const char* value : {"0.5", "4", "30.25"}) {
            std::string typed = "-";
            typed += value;
            typed += " * y1 - 0.1 * y2";
            const TypedSystem literal(System({"y2", typed}), ".", 2, evaluation);
            TStateVector init{};
            init[1] = 1.0;
            TSolutionMatrix ours{}, theirs{};
            std::uint8_t e1 = 0, e2 = 0;
            TParameterValues p{};
            p[0] = std::stod(value);
            // The two null pointers fill the optional arguments that stand before the parameter
            // values. 1000 steps over 20 rows make 50 steps of 0.01 a row.
            withK.SolveRK4(2, init, 20, 0.0, 10.0, 1000, ours, e1, nullptr, nullptr, p);
            literal.SolveRK4(2, init, 20, 0.0, 10.0, 1000, theirs, e2);
            // The rows are compared only after both runs report success.
            ASSERT_EQ(e1, 0);
            ASSERT_EQ(e2, 0);
            for (int r = 0; r <= 20; ++r)
                for (int c = 0; c <= 2; ++c)
                    EXPECT_EQ(ours[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)],
                              theirs[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])
                        << value << " row " << r;
        }
    }
}

TEST(Parameters, StartingValuesMayNameThem)
{
    const TParameterNames names{"k", "amp"};
    TParameterValues p{};
    p[0] = 0.3;
    p[1] = 2.5;
    // Compared exactly, since the C++ expression does the same operations in the same order.
    EXPECT_EQ(ReadStartingValue("2 * k + sqrt(amp)", "y1(x0)", ".", names, p), 2 * 0.3 + std::sqrt(2.5));
    EXPECT_EQ(ReadStartingValue("k", "y1(x0)", ".", names, p), 0.3);
    EXPECT_EQ(ReadStartingValue("amp * 0,5", "y1(x0)", ",", names, p), 1.25);
    try {
        ReadStartingValue("k * q", "y2(x0)", ".", names, p);
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "y2(x0): unknown name \"q\"");
    }
}

TEST(Parameters, AFaultInAStartingValueNamesItsBox)
{
    const TParameterNames names{"k"};
    // The values start at zero, so k is 0 and "1 / k" divides by zero.
    TParameterValues p{};
    try {
        ReadStartingValue("1 / k", "y3(x0)", ".", names, p);
        FAIL();
    } catch (const platform::FloatError& e) {
        // A backward search from index 0 can match only at the very start, so this asks whether
        // the message begins with the box's name.
        EXPECT_EQ(std::string(e.what()).rfind("y3(x0)", 0), 0u) << e.what();
    }
}

} // namespace

} // namespace odesolve
