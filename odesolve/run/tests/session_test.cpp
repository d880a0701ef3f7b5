/*
 * Checks a session run without parameters, from the texts in the five boxes to the text of
 * results. A session goes through ResetInputs, ReadInputs, for typed formulas ReadEquations, then
 * Solve and ResultText, and keeps its state in fields that the tests read directly. Without
 * ReadEquations it solves the built-in model. Two tables cover the reading of counts and the
 * wording of number faults; the single tests cover a reading broken off midway, an oversized
 * NumEq, the returned rows and the way back from typed formulas to the model.
 */
#include "odesolve/solver/model.h"
#include "odesolve/run/session.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace odesolve {

namespace {

using Texts = std::array<std::string, 5>;

// A null error marks an accepted text; otherwise value is a filler that the test does not look at.
struct CountCase {
    const char* text;
    std::int32_t value; // when accepted
    const char* error;  // else the message
};

// gtest finds this by argument-dependent lookup, so it has to stand in the same namespace as the
// type.
void PrintTo(const CountCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ReadsCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(ReadsCounts, TruncatedOrRefused)
{
    const CountCase& c = GetParam();
    if (!c.error) {
        EXPECT_EQ(ReadCount(c.text, "NumIntervals", "."), c.value);
        return;
    }
    try {
        ReadCount(c.text, "NumIntervals", ".");
        // FAIL records the failure and returns, so an accepted text does not reach the handler
        // below.
        FAIL() << "accepted";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), c.error);
    }
}

// Truncation goes toward zero and precedes the range check, so -2147483648.7 still fits. 5e9 and
// -9.2e18 fit 64 bits but not 32 and are out of range; 1e19 exceeds 64 bits and is an invalid
// operation; 1e400 exceeds a double. The last text is split in two literals because "\xae5e9"
// would be read as one long hex escape.
INSTANTIATE_TEST_SUITE_P(Table, ReadsCounts, ::testing::Values(
    CountCase{"10.9", 10, nullptr},
    CountCase{"-10.9", -10, nullptr},
    CountCase{"2147483647", 2147483647, nullptr},
    CountCase{"-2147483648.7", -2147483647 - 1, nullptr},
    CountCase{"2147483648", 0, "'2147483648' is out of range for NumIntervals"},
    CountCase{"5e9", 0, "'5e9' is out of range for NumIntervals"},
    CountCase{"-9.2e18", 0, "'-9.2e18' is out of range for NumIntervals"},
    CountCase{"1e19", 0, "Invalid floating point operation"},
    CountCase{"1e400", 0, "Floating point overflow"},
    CountCase{"ten", 0, "'ten' is not a valid floating point value"},
    // A long text is quoted by its first 32 characters, a direction control by name.
    CountCase{"5000000000.00000000000000000000000000000000000001", 0,
              "'5000000000.000000000000000000000\xe2\x80\xa6' is out of range for NumIntervals"},
    CountCase{"\xe2\x80\xae" "5e9", 0, "'[a layout control (U+202E)]5e9' is not a valid floating point value"}));

struct BoxFaultCase {
    Texts inputs;
    bool typed; // formulas of one's own, or the built-in model's
    const char* message;
};

void PrintTo(const BoxFaultCase& c, std::ostream* os) { *os << c.message; }

class InputFault : public ::testing::TestWithParam<BoxFaultCase> {};

// A number's fault names its box for typed formulas; the built-in model's
// messages are its own, bare.
TEST_P(InputFault, NamesItsBoxForTypedFormulas)
{
    const BoxFaultCase& c = GetParam();
    TEquationTexts formulas = BuiltInFormulas(".");
    // One changed formula is enough to make the whole system a typed one.
    if (c.typed) formulas[0] = "x";
    IntegratorSession s;
    s.ResetInputs();
    // The fault may come from any of the three calls. The handler takes FloatError alone, so
    // another kind of exception escapes and fails the test.
    try {
        s.ReadInputs(c.inputs, ".", formulas);
        s.ReadEquations(formulas, BuiltInStartingValues("."), ".");
        s.Solve();
        FAIL() << "no fault";
    } catch (const platform::FloatError& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, InputFault, ::testing::Values(
    BoxFaultCase{{"1e400", "1", "1", "1", "1"}, true, "LowLimit: Floating point overflow"},
    BoxFaultCase{{"0", "1e400", "1", "1", "1"}, true, "UpperLimit: Floating point overflow"},
    BoxFaultCase{{"0", "-1e400", "1", "1", "1"}, true, "UpperLimit: Floating point overflow"},
    BoxFaultCase{{"0", "1", "1e400", "1", "1"}, true, "NumIntervals: Floating point overflow"},
    BoxFaultCase{{"0", "1", "10", "1e19", "1"}, true, "NumReturn: Invalid floating point operation"},
    BoxFaultCase{{"0", "1", "10", "1", "-1e400"}, true, "NumEq: Floating point overflow"},
    BoxFaultCase{{"-1.7e308", "1.7e308", "10", "10", "1"}, true, "UpperLimit - LowLimit: Floating point overflow"},
    BoxFaultCase{{"1.7e308", "-1.7e308", "10", "10", "1"}, true, "UpperLimit - LowLimit: Floating point overflow"},
    BoxFaultCase{{"1e400", "1", "1", "1", "3"}, false, "Floating point overflow"},
    BoxFaultCase{{"0", "1e400", "1", "1", "3"}, false, "Floating point overflow"},
    BoxFaultCase{{"0", "1", "10", "1e19", "3"}, false, "Invalid floating point operation"},
    BoxFaultCase{{"-1.7e308", "1.7e308", "10", "10", "3"}, false, "Floating point overflow"}));

// The boxes are read in order and stored one by one: the three before "x" keep their new values,
// the fourth and fifth stay at the reset's 0.
TEST(IntegratorSession, ABadTextStopsTheReadingThere)
{
    IntegratorSession s;
    s.ResetInputs();
    EXPECT_THROW(s.ReadInputs(Texts{"1", "2", "30", "x", "3"}, "."), platform::ConversionError);
    EXPECT_EQ(s.LowLimit, 1.0);
    EXPECT_EQ(s.UpperLimit, 2.0);
    EXPECT_EQ(s.NumIntervals, 30);
    EXPECT_EQ(s.NumReturn, 0);
    EXPECT_EQ(s.NumEq, 0);
    EXPECT_EQ(s.InitialValues[0], 0.0); // set only once every box has been read
}

// ReadInputs stores the count as typed and writes just the starting x into the state; the limit of
// 10 is enforced by Solve.
TEST(IntegratorSession, AHugeNumEqWritesNoElementBeyondTheState)
{
    IntegratorSession s;
    s.ResetInputs();
    s.ReadInputs(Texts{"0.5", "1", "4", "2", "2000000000"}, ".");
    EXPECT_EQ(s.InitialValues[0], 0.5);
    EXPECT_EQ(s.NumEq, 2000000000);
    try {
        s.Solve();
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "NumEq must not exceed 10.");
    }
}

TEST(IntegratorSession, ShowsYTwoOfEachReturnedRow)
{
    IntegratorSession s;
    s.ResetInputs();
    s.ReadInputs(Texts{"0", "2", "8", "4", "3"}, ",");
    s.Solve();
    // Eight steps of 0.25 with four returned rows give x = 0, 0.5, 1, 1.5 and 2: five values, as
    // the starting row is included, each closed by "\r".
    const std::string text = s.ResultText(",");
    // Checked against an independent evaluation of the same steps.
    EXPECT_EQ(text, "0\r0,0733920357009785\r0,101492144678548\r0,110453019628221\r0,1110412939583\r");
}

TEST(IntegratorSession, SolvesTypedFormulasWhenToldSoAndResetGoesBackToTheModel)
{
    IntegratorSession s;
    s.ResetInputs();
    s.ReadInputs(Texts{"0", "1", "4", "4", "2"}, ".");
    s.ReadEquations({"0", "2"}, BuiltInStartingValues("."), "."); // y2' = 2
    EXPECT_EQ(s.SolvedSystem, IntegratorSession::RightHandSides::Typed);
    s.Solve();
    // From y2 = 0 the solution is 2x, which the method meets exactly for a constant slope: 0.5 at
    // the first returned row, x = 0.25.
    EXPECT_EQ(s.ResultText("."), "0\r0.5\r1\r1.5\r2\r");

    s.ResetInputs();
    EXPECT_EQ(s.SolvedSystem, IntegratorSession::RightHandSides::BuiltInModel);
    EXPECT_EQ(s.Typed, nullptr);
    s.ReadInputs(Texts{"0", "2", "8", "4", "3"}, ".");
    s.Solve();
    // The same run as in the test above, here with "." as separator; nothing of the typed system
    // may show in it.
    EXPECT_EQ(s.ResultText("."), "0\r0.0733920357009785\r0.101492144678548\r0.110453019628221\r0.1110412939583\r");
}

} // namespace

} // namespace odesolve
