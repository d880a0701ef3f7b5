// Runs with parameters: the rows read with errors naming their box, a new
// value run by the same checked system, and the accuracy check and the
// "boxes differ" check seeing the values.
#include "odesolve/run/accuracy.h"
#include "odesolve/run/session.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace odesolve {

namespace {

using Inputs = std::array<std::string, 5>;

// The stiffness is spliced in as text: "k" gives "-k * y1 - c * y2" and "2.5" gives "-2.5 * y1 - c
// * y2". The name c stays in both, so a run also needs a row for c.
TEquationTexts Oscillator(const std::string& stiffness)
{
    TEquationTexts t;
    t.fill("0");
    t[0] = "y2";
    t[1] = "-" + stiffness + " * y1 - c * y2";
    return t;
}

TEquationTexts Starts(const std::string& y1)
{
    TEquationTexts t = BuiltInStartingValues(".");
    t[0] = y1;
    return t;
}

// The range of k spans the values tried below, 0.25 to 9.5. The rows also go with formulas that
// have a number in place of k; the k row then takes no part in the run.
TParameterTexts Rows(const std::string& k, const std::string& c = "0.1")
{
    return {{"k", k, "0", "10"}, {"c", c, "0", "1"}};
}

// The session comes and goes by value, so s = Read(..., s) carries on from an earlier run, while
// the default argument starts afresh.
IntegratorSession Read(const TEquationTexts& formulas, const TEquationTexts& starts, const TParameterTexts& rows,
                       IntegratorSession s = {})
{
    s.ResetInputs();
    s.ReadInputs(Inputs{"0", "10", "2000", "20", "2"}, ".", formulas);
    s.ReadEquations(formulas, starts, rows, ".");
    return s;
}

TEST(ParameterRuns, ANewValueRunsTheSameSystemAndGivesTheRowsOfThatValueTyped)
{
    IntegratorSession s = Read(Oscillator("k"), Starts("k / 2"), Rows("4"));
    const TypedSystem* checked = s.Typed.get();
    ASSERT_NE(checked, nullptr);
    // The list ends on the value first read, so the system must also return to 4 after running
    // with others.
    for (const char* k : {"0.25", "9.5", "4"}) {
        // ResetInputs leaves Typed null, yet the reading must bring back the very same object: the
        // reuse has to outlast the reset.
        s = Read(Oscillator("k"), Starts("k / 2"), Rows(k), s);
        EXPECT_EQ(s.Typed.get(), checked) << k; // checked and generated once
        s.Solve();
        // The same run with the value typed into the texts.
        IntegratorSession typed = Read(Oscillator(k), Starts(k + std::string(" / 2")), Rows("1"));
        typed.Solve();
        EXPECT_EQ(s.ResultText("."), typed.ResultText(".")) << k;
        // Element 0 is the starting x and element 1 is y1. For k = 0.25 the text "k / 2" must be
        // evaluated anew to 0.125.
        EXPECT_EQ(s.InitialValues[1], std::stod(k) / 2) << k;
    }
    // Another name is another system.
    TParameterTexts renamed = Rows("4");
    renamed[1].Name = "damping";
    TEquationTexts formulas = Oscillator("k");
    formulas[1] = "-k * y1 - damping * y2";
    // The formula means the same as before and only the name differs. The caller's s holds its
    // system until the assignment, so the new one cannot reuse that address and the pointers can
    // be compared.
    s = Read(formulas, Starts("0"), renamed, s);
    EXPECT_NE(s.Typed.get(), checked);
}

TEST(ParameterRuns, TheBuiltInFormulasStayTheModelWithParametersBeside)
{
    IntegratorSession s;
    s.ResetInputs();
    s.ReadInputs(Inputs{"0", "10", "500", "10", "3"}, ".");
    s.ReadEquations(BuiltInFormulas("."), BuiltInStartingValues("."), Rows("4"), ".");
    EXPECT_EQ(s.SolvedSystem, IntegratorSession::RightHandSides::BuiltInModel);
    EXPECT_EQ(s.Typed, nullptr);
}

struct RowFault {
    TParameterTexts rows;
    const char* message;
};

// A fault in the name itself is reported by the row's number, counted from 1; one in a number by
// the parameter's name, with "from" or "to" for the range's ends.
TEST(ParameterRuns, ABadRowIsRefusedNamingItsBox)
{
    // The cases with a k row alone leave c undefined although the formula names it. The expected
    // messages therefore also fix that the rows are checked before the formulas.
    const RowFault cases[] = {
        {{{"k", "1", "0", "10"}, {"y2", "1", "0", "1"}}, "Parameter 2: \"y2\" is a variable's name in the formulas"},
        {{{"k", "1", "0", "10"}, {"k", "1", "0", "1"}}, "Parameter 2: \"k\" is already the name of parameter 1"},
        {{{"k", "abc", "0", "10"}}, "k: 'abc' is not a valid floating point value"},
        {{{"k", "1", "", "10"}}, "k from: '' is not a valid floating point value"},
        {{{"k", "1", "0", "1e999"}}, "k to: Floating point overflow"},
        {{{"k", "1", "5", "5"}}, "k to: the range must end above where it starts"},
    };
    for (const RowFault& c : cases) {
        IntegratorSession s;
        s.ResetInputs();
        s.ReadInputs(Inputs{"0", "10", "500", "10", "2"}, ".");
        try {
            s.ReadEquations(Oscillator("k"), Starts("0"), c.rows, ".");
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const platform::Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // A formula naming a parameter with no row says so, as for any name.
    IntegratorSession s;
    s.ResetInputs();
    s.ReadInputs(Inputs{"0", "10", "500", "10", "2"}, ".");
    try {
        s.ReadEquations(Oscillator("k"), Starts("0"), TParameterTexts{{"c", "1", "0", "1"}}, ".");
        ADD_FAILURE() << "accepted";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "y2': unknown name \"k\"");
    }
}

TEST(ParameterRuns, TheAccuracyCheckRunsWithTheRunsValues)
{
    const IntegratorSession withK = Read(Oscillator("k"), Starts("1"), Rows("2.5"));
    // The row's 7 is a decoy: the formula has 2.5 typed in, so equal estimates show that both
    // checks ran with 2.5.
    const IntegratorSession typed = Read(Oscillator("2.5"), Starts("1"), Rows("7"));
    const AccuracyEstimate a = RunAccuracyCheck(withK), b = RunAccuracyCheck(typed);
    EXPECT_EQ(a.errors, b.errors);
    EXPECT_EQ(a.order, b.order);
}

TEST(ParameterRuns, TheBoxesDifferWhenAValueOrANameDoesNotWhenARangeDoes)
{
    const IntegratorSession run = Read(Oscillator("k"), Starts("1"), Rows("2.5"));
    // These repeat the texts in Read, so that a difference can come from the rows alone.
    const Inputs inputs{"0", "10", "2000", "20", "2"};
    const auto differ = [&](const TParameterTexts& rows) {
        return BoxesDiffer(run, inputs, Oscillator("k"), Starts("1"), ".", rows);
    };
    EXPECT_FALSE(differ(Rows("2.5")));
    // Values are compared as numbers, not as texts: "2.50" is still 2.5.
    EXPECT_FALSE(differ(Rows("2.50")));
    EXPECT_FALSE(differ({{"k", "2.5", "-5", "5"}, {"c", "0.1", "0", "3"}}));
    EXPECT_TRUE(differ(Rows("2.6")));
    EXPECT_TRUE(differ(Rows("2.5", "0.2")));
    EXPECT_TRUE(differ({{"k", "2.5", "0", "10"}}));               // a row removed: a formula names c
    // An added row counts as a difference even though no formula names d.
    EXPECT_TRUE(differ({{"k", "2.5", "0", "10"}, {"c", "0.1", "0", "1"}, {"d", "1", "0", "1"}}));
}

} // namespace

} // namespace odesolve
