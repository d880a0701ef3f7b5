// A whole setup as text and back, the texts refused, and the examples.
#include "odesolve/run/examples.h"
#include "odesolve/run/session.h"
#include "odesolve/run/system_text.h"
#include "odesolve/solver/model.h"

#include "platform/errors.h"
#include "platform/floatconv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <sstream>

namespace odesolve {

// Declared ahead because PrintTo uses it. Both stand outside the unnamed namespace, in the one
// where gtest's lookup for a SystemSetup finds PrintTo.
std::string Show(const SystemSetup& s);
// For gtest's messages: the texts, not the bytes.
void PrintTo(const SystemSetup& s, std::ostream* os) { *os << Show(s); }

namespace {

// Both are tried because "," as decimal separator changes how a parameter's range is written and
// read.
const char* const kSeparators[] = {".", ","};

} // namespace

// Unlike SystemText this lists all the equations, also the unused "0" ones, and puts brackets
// around the texts so that empty ones and stray blanks can be seen.
std::string Show(const SystemSetup& s)
{
    std::ostringstream out;
    for (const std::string& t : s.Inputs) out << '[' << t << ']';
    for (std::size_t i = 0; i < kMaxEquations; ++i) out << "\n[" << s.Formulas[i] << "][" << s.StartingValues[i] << ']';
    for (const ParameterTexts& p : s.Parameters) out << "\n" << p.Name << ' ' << p.Value << ' ' << p.From << ' ' << p.To;
    out << "\naxis [" << s.HorizontalAxis << ']';
    return out.str();
}

namespace {

// FAIL needs a function returning void and leaves this helper alone, not the test that called it;
// a caller that wants to stop must ask HasFailure.
void ExpectRoundTrip(const SystemSetup& setup, const std::string& sep)
{
    const std::string text = SystemText(setup, sep);
    SystemSetup back;
    try {
        // A refusal is caught here so that the message can show the text that was refused.
        back = ReadSystemText(text, sep);
    } catch (const platform::Error& e) {
        FAIL() << e.what() << "\n" << text;
    }
    EXPECT_EQ(back, setup) << text << "\nread as\n" << Show(back);
    // Written again, the text is the same.
    EXPECT_EQ(SystemText(back, sep), text);
}

// Up to NumEq each formula and starting value is written, even a "0" such as y2(x0). Above NumEq a
// "0" is left out and anything else kept, here y5' and y7(x0), so that nothing typed is lost.
TEST(SystemText, WritesOneItemALineInTheLocalesFormat)
{
    SystemSetup s;
    s.Inputs = {"0", "6,5", "100", "10", "2"};
    s.Formulas.fill("0");
    s.StartingValues.fill("0");
    s.Formulas[0] = "y2";
    s.Formulas[1] = "-k*y1";
    s.Formulas[4] = "y1"; // above NumEq, but not "0"
    s.StartingValues[0] = "1";
    s.StartingValues[6] = "2,5";
    s.Parameters = {{"k", "2,5", "0", "10"}};
    s.HorizontalAxis = "y1";
    EXPECT_EQ(SystemText(s, ","), "LowLimit = 0\nUpperLimit = 6,5\nNumIntervals = 100\nNumReturn = 10\nNumEq = 2\n"
                                  "y1' = y2\ny2' = -k*y1\ny5' = y1\n"
                                  "y1(x0) = 1\ny2(x0) = 0\ny7(x0) = 2,5\n"
                                  "k = 2,5 in [0; 10]\nHorizontalAxis = y1\n");
    s.Inputs[1] = "6.5";
    s.StartingValues[6] = "2.5";
    s.Parameters = {{"k", "2.5", "0", "10"}};
    EXPECT_NE(SystemText(s, ".").find("\nUpperLimit = 6.5\n"), std::string::npos);
    // With "." as the decimal separator the range's ends are parted by a comma instead of a
    // semicolon.
    EXPECT_NE(SystemText(s, ".").find("\nk = 2.5 in [0, 10]\n"), std::string::npos);
}

TEST(SystemText, EveryExampleComesBackExactly)
{
    // The count is pinned because later tests pick examples by index.
    ASSERT_EQ(ExampleCount(), 8u);
    for (const char* sep : kSeparators)
        for (std::size_t i = 0; i < ExampleCount(); ++i) {
            SCOPED_TRACE(std::string(ExampleName(i)) + " with " + sep);
            ExpectRoundTrip(ExampleSetup(i, sep), sep);
        }
}

// Random setups that the reader takes: numbers in the five inputs and the
// parameters, any one-line texts in the formulas and starting values.
class RandomSetups {
public:
    // The seed fixes the generator's sequence, but the standard leaves the distributions'
    // algorithms open, so another library may draw other setups from it.
    explicit RandomSetups(std::uint32_t seed) : gen_(seed) {}

    SystemSetup Next(const std::string& sep)
    {
        SystemSetup s;
        // The two limits are drawn independently, so LowLimit may lie above UpperLimit, just as
        // the counts below may be zero or negative. These setups are read but not solved.
        s.Inputs[0] = number(sep);
        s.Inputs[1] = number(sep);
        s.Inputs[2] = std::to_string(pick(-5, 100000));
        s.Inputs[3] = std::to_string(pick(-5, 60));
        const int numEq = pick(1, kMaxEquations);
        // About one NumEq in four gets a fraction: "3.75" counts as 3 equations, yet the text must
        // come back as it was typed.
        s.Inputs[4] = std::to_string(numEq) + (pick(0, 3) == 0 ? sep + "75" : "");
        for (std::size_t i = 0; i < kMaxEquations; ++i) {
            const bool used = static_cast<int>(i) < numEq;
            // Above NumEq about a third of the formulas are something other than "0", which
            // exercises the lines written for unused equations.
            s.Formulas[i] = used || pick(0, 2) == 0 ? text() : "0";
            // The chances are a third each for "0", a number and a free text.
            s.StartingValues[i] = pick(0, 2) == 0 ? "0" : pick(0, 1) ? number(sep) : text();
        }
        const int count = pick(0, kMaxParameters);
        std::set<std::string> names;
        // The loop runs until enough different names are found. Draws such as "x", "pi" or "ln",
        // and repeats, are dropped, because the reader would refuse them.
        while (static_cast<int>(names.size()) < count) {
            std::string name = name_();
            if (IsParameterName(name) && names.insert(name).second)
                s.Parameters.push_back({name, number(sep), number(sep), number(sep)});
        }
        // -1 stands for no axis and 0 for x. The others stay within NumEq, since the reader
        // refuses an axis beyond it.
        const int axis = pick(-1, numEq);
        s.HorizontalAxis = axis < 0 ? "" : axis == 0 ? "x" : "y" + std::to_string(axis);
        return s;
    }

private:
    // Both bounds are inclusive.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen_); }

    std::string number(const std::string& sep)
    {
        // The scale runs from 2^-60 to 2^60, so FloatToStr meets very small and very large
        // numbers. The round trip compares texts, so digits dropped in this conversion do not
        // matter.
        const double v = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(gen_), pick(-60, 60));
        return platform::FloatToStr(v, sep);
    }

    // Printable ASCII, "=", "#", brackets and all, without blanks at its ends.
    std::string text()
    {
        // The reader trims the blanks around a value, so a text with blanks at its ends would come
        // back shorter. Zero characters or nothing but blanks give an empty text, which must
        // survive too.
        std::string t;
        for (int n = pick(0, 30); n > 0; --n) t += static_cast<char>(pick(32, 126));
        while (!t.empty() && t.back() == ' ') t.pop_back();
        while (!t.empty() && t.front() == ' ') t.erase(0, 1);
        return t;
    }

    std::string name_()
    {
        static const char kFirst[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        static const char kRest[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
        // The bounds are the last indices of the 52 and the 63 characters and leave out the
        // closing NUL. Names have one to seven characters, well under the limit of 32.
        std::string n(1, kFirst[pick(0, 51)]);
        for (int k = pick(0, 6); k > 0; --k) n += kRest[pick(0, 62)];
        return n;
    }

    // One stream feeds all the draws, so adding or moving a draw changes every setup after it.
    std::mt19937 gen_;
};

TEST(SystemText, RandomSetupsComeBackExactly)
{
    // One generator serves both separators, so they are tried on different setups.
    RandomSetups random(20270102);
    for (int round = 0; round < 400; ++round)
        for (const char* sep : kSeparators) {
            SCOPED_TRACE(round);
            ExpectRoundTrip(random.Next(sep), sep);
            // Stops at the first setup that fails; otherwise hundreds more could follow it into
            // the log.
            if (HasFailure()) return;
        }
}

TEST(SystemText, ReadsAnyOrderWithBlankLinesCommentsAndEitherLineEnd)
{
    const SystemSetup lorenz = ExampleSetup(4, ".");
    ASSERT_STREQ(ExampleName(4), "Lorenz");
    // Covers a byte order mark, line ends of "\r\n", "\n" and a lone "\r" after y2', a comment
    // behind a tab, both range separators, and a last line without an end. HorizontalAxis comes
    // before NumEq, so y1 can be judged against the count only after the whole text is read.
    const std::string text = "\xEF\xBB\xBF# Lorenz, from a mail\r\n"
                             "HorizontalAxis=y1\r\n"
                             "  y3' = y1*y2 - beta*y3  \r\n"
                             "\r\n"
                             "beta = 2.667 in [0;5]\n"
                             "\t# the rest\n"
                             "y2'   =   y1*(rho - y3) - y2\r"
                             "rho = 28 in [ 0 , 50 ]\n"
                             "sigma = 10 in [0, 20]\n"
                             "y1' = sigma*(y2 - y1)\n"
                             "y1(x0) = 1\ny2(x0) = 1\ny3(x0) = 1\n"
                             "NumEq = 3\nNumReturn = 40\nNumIntervals = 8000\nUpperLimit = 40\nLowLimit = 0";
    SystemSetup read = ReadSystemText(text, ".");
    // Parameters keep the text's order, here another than the example's.
    ASSERT_EQ(read.Parameters.size(), 3u);
    EXPECT_EQ(read.Parameters[0], (ParameterTexts{"beta", "2.667", "0", "5"}));
    EXPECT_EQ(read.Parameters[1], (ParameterTexts{"rho", "28", "0", "50"}));
    // The example lists sigma, rho, beta and the text beta, rho, sigma. Reversing lines them up,
    // as the comparison minds the order.
    std::reverse(read.Parameters.begin(), read.Parameters.end());
    EXPECT_EQ(read, lorenz) << Show(read);
}

TEST(SystemText, TheBuiltInModelComesBackAsTheBuiltInModelBitForBit)
{
    for (const char* sep : kSeparators)
        for (const char* numEq : {"3", "2"}) {
            SCOPED_TRACE(std::string(sep) + " NumEq " + numEq);
            // With NumEq 2 the texts are still the model's own, so the session must recognise the
            // built-in model there as well.
            SystemSetup s{{"0", "2", "8", "4", numEq}, BuiltInFormulas(sep), BuiltInStartingValues(sep), {}, "x"};
            const std::string text = SystemText(s, sep);
            // Below NumEq 3 the model's third formula is still written: it is not "0".
            EXPECT_NE(text.find("\ny3' = y2\n"), std::string::npos) << text;
            const SystemSetup back = ReadSystemText(text, sep);
            ASSERT_EQ(back, s);

            IntegratorSession session;
            session.ResetInputs();
            // ReadInputs comes first: it sets the NumEq and the starting x that the later steps
            // work with.
            session.ReadInputs(back.Inputs, sep, back.Formulas);
            session.ReadEquations(back.Formulas, back.StartingValues, sep);
            EXPECT_EQ(session.SolvedSystem, IntegratorSession::RightHandSides::BuiltInModel);
            session.Solve();

            // The model compiled in, run directly.
            TStateVector start{};
            // Zeroed because the whole matrix is compared below, including elements that the run
            // does not fill.
            TSolutionMatrix expected{};
            std::uint8_t code = 0;
            // The arguments repeat the setup's boxes: 4 returned rows, from 0 to 2, in 8 steps.
            SolveModelRK4(session.NumEq, start, 4, 0.0, 2.0, 8, expected, code);
            ASSERT_EQ(code, 0);
            // Comparing bytes is stricter than ==, which would take 0.0 and -0.0 as equal.
            EXPECT_EQ(std::memcmp(&expected, &session.Solution, sizeof expected), 0);
        }
}

// The texts are held as bare pointers, so whatever they point to must outlive the test cases.
struct Refused {
    const char* text;
    const char* sep;
    const char* message;
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.message; }

class RefusesText : public ::testing::TestWithParam<Refused> {};

// A complete text of two equations; each case adds to it or takes from it.
std::string Base(const char* extra, const char* numEq = "NumEq = 2\n")
{
    return std::string("LowLimit = 0\nUpperLimit = 1\nNumIntervals = 10\nNumReturn = 5\n") + numEq +
           "y1' = y2\ny2' = -y1\n" + extra;
}

TEST_P(RefusesText, NamingTheLineAndTheReason)
{
    const Refused& r = GetParam();
    try {
        const SystemSetup s = ReadSystemText(r.text, r.sep);
        FAIL() << "accepted as\n" << Show(s);
    } catch (const platform::Error& e) {
        EXPECT_EQ(std::string(e.what()), r.message);
    }
}

// The base text read, so that each case below fails only for its own line.
TEST(SystemText, TheBaseOfTheRefusedCasesReads)
{
    // The items left out get their defaults: "0" for a formula or a starting value, an empty text
    // for the axis.
    const SystemSetup s = ReadSystemText(Base("k = 1 in [0, 2]\n"), ".");
    EXPECT_EQ(s.Formulas[1], "-y1");
    EXPECT_EQ(s.Formulas[2], "0");
    EXPECT_EQ(s.StartingValues[0], "0");
    EXPECT_EQ(s.HorizontalAxis, "");
}

// This and the strings after it are constants at namespace scope because the table keeps their
// c_str(). They must stand above the table, since initialisation follows the order in the file.
// The value is one character over the limit: 20000 against 19999.
const std::string kTooLong = Base(("y1(x0) = " + std::string(kMaxFormulaChars + 1, '1') + "\n").c_str());
const std::string kEleven = [] {
    std::string t = Base("");
    for (char c = 'a'; c <= 'k'; ++c) t += std::string(1, c) + " = 1 in [0, 2]\n";
    return t;
}();
// The base has two equations, so y3 is the first name past the allowed ones.
const std::string kBadAxis = Base("HorizontalAxis = y3\n");
const std::string kNoFormula = "LowLimit = 0\nUpperLimit = 1\nNumIntervals = 10\nNumReturn = 5\nNumEq = 3\n"
                               "y1' = y2\ny3' = 1\n";

// Many texts lack further items as well: "NumIntervals = ten" comes without NumEq, and still its
// own line is reported. A fault on a line thus goes before the report of missing items, and a
// table text needs no more than the lines leading to its fault.
INSTANTIATE_TEST_SUITE_P(Table, RefusesText, ::testing::Values(
    Refused{"", ".", "The text gives none of a system's items"},
    Refused{"# nothing but a comment\n\n", ".", "The text gives none of a system's items"},
    Refused{"NumEq = 2\n", ".", "The text gives no LowLimit"},
    Refused{"LowLimit = 0\nUpperLimit 1\n", ".", "Line 2: no \"=\" in 'UpperLimit 1'"},
    Refused{"LowLimit = 0\n = 1\n", ".", "Line 2: no name before \"=\""},
    Refused{"LowLimit = 0\nLowLimit = 1\n", ".", "Line 2: LowLimit is given twice (first on line 1)"},
    Refused{"LowLimit = 0\n\nNumIntervals = ten\n", ".",
            "Line 3: NumIntervals: 'ten' is not a valid floating point value"},
    Refused{"UpperLimit = 1.5\n", ",", "Line 1: UpperLimit: '1.5' is not a valid floating point value"},
    Refused{"NumReturn = 1e10\n", ".", "Line 1: NumReturn: '1e10' is out of range for NumReturn"},
    Refused{"LowLimit = 1e400\n", ".", "Line 1: LowLimit: Floating point overflow"},
    Refused{"NumEq = 0\n", ".", "Line 1: NumEq is '0': a count from 1 to 10"},
    Refused{"NumEq = 11\n", ".", "Line 1: NumEq is '11': a count from 1 to 10"},
    Refused{"LowLimit = 0\nUpperLimit = 1\nNumIntervals = 10\nNumReturn = 5\ny1' = 1\n", ".",
            "The text gives no NumEq"},
    Refused{kNoFormula.c_str(), ".", "Line 5: NumEq is 3, but no line gives y2'"},
    Refused{"y11' = 1\n", ".", "Line 1: there is no equation y11': y1 ... y10 only"},
    Refused{"y0(x0) = 1\n", ".", "Line 1: there is no equation y0(x0): y1 ... y10 only"},
    Refused{"y1' = 1\ny1' = 2\n", ".", "Line 2: y1' is given twice (first on line 1)"},
    Refused{"lowLimit = 0\n", ".", "Line 1: 'lowLimit' is written LowLimit"},
    Refused{"horizontalaxis = x\n", ".", "Line 1: 'horizontalaxis' is written HorizontalAxis"},
    Refused{"Up per = 1\n", ".",
            "Line 1: 'Up per' is not an item of a system, nor a parameter's name (letters, digits and \"_\", "
            "starting with a letter)"},
    Refused{"2k = 1 in [0, 2]\n", ".",
            "Line 1: '2k' is not an item of a system, nor a parameter's name (letters, digits and \"_\", "
            "starting with a letter)"},
    Refused{"x = 1 in [0, 2]\n", ".", "Line 1: \"x\" is a variable's name in the formulas"},
    Refused{"sqrt = 1 in [0, 2]\n", ".", "Line 1: \"sqrt\" is the name of a function or a constant"},
    Refused{"f3 = 1 in [0, 2]\n", ".", "Line 1: \"f3\" is a variable's name in the formulas"},
    Refused{"a234567890123456789012345678901234 = 1 in [0, 2]\n", ".",
            "Line 1: \"a2345678901234567890123456789012\u2026\": a name is at most 32 characters"},
    Refused{"k = 1\n", ".", "Line 1: k: not of the form \"k = value in [from, to]\""},
    Refused{"k = 1 [0, 2]\n", ".", "Line 1: k: not of the form \"k = value in [from, to]\""},
    Refused{"k = 1 in [0 2]\n", ".", "Line 1: k: not of the form \"k = value in [from, to]\""},
    Refused{"k = 1 in [0, 2, 3]\n", ".", "Line 1: k: not of the form \"k = value in [from, to]\""},
    Refused{"k = 1 in [0, 2] more\n", ".", "Line 1: k: not of the form \"k = value in [from, to]\""},
    // Where "," is the decimal separator, it cannot part a range's ends.
    Refused{"k = 1,5 in [0, 2]\n", ",", "Line 1: k: not of the form \"k = value in [from; to]\""},
    Refused{"k = two in [0, 2]\n", ".", "Line 1: k: 'two' is not a valid floating point value"},
    Refused{"k = 1 in [0, ]\n", ".", "Line 1: k to: '' is not a valid floating point value"},
    Refused{"k = 1 in [0; 2]\nk = 1 in [0; 2]\n", ".", "Line 2: k is given twice (first on line 1)"},
    Refused{kEleven.c_str(), ".", "Line 18: more than 10 parameters"},
    Refused{kBadAxis.c_str(), ".", "Line 8: HorizontalAxis is 'y3': x or one of y1 ... y2"},
    Refused{kTooLong.c_str(), ".", "Line 8: y1(x0) is longer than 19999 characters"}));

// Each line refused alone, inside an otherwise good text: the line is the one named.
TEST(SystemText, ARefusedLineIsCountedAmongBlankLinesAndComments)
{
    try {
        ReadSystemText("# a\n\n" + Base("\n# b\nNumReturn = 3\n"), ".");
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "Line 12: NumReturn is given twice (first on line 6)");
    }
}

struct NameCase {
    const char* name;
    bool accepted;
};

TEST(ParameterNames, LettersDigitsAndUnderscoreNotANameFormulasKnow)
{
    // The numbered names are reserved just as far as the formulas use them: y1 to y10 are refused,
    // y0 and y11 are free; f9 is refused, f0 and f10 are free. Variables are matched by exact
    // case, so X and Y1 pass, but the names of a setup's items are refused in any case, as "numeq"
    // shows.
    const NameCase cases[] = {
        {"k", true},      {"mu", true},     {"beta", true},   {"gamma", true},  {"delta", true}, {"alpha", true},
        {"sigma", true},  {"rho", true},    {"e", true},      {"a_1", true},    {"K2", true},    {"y11", true},
        {"y0", true},     {"f10", true},    {"f0", true},     {"X", true},      {"Y1", true},    {"", false},
        {"_k", false},    {"1k", false},    {"k-1", false},   {"k 1", false},   {"\xC3\xA9", false},
        {"x", false},     {"y1", false},    {"y10", false},   {"f1", false},    {"f9", false},   {"sin", false},
        {"atan2", false}, {"ln", false},    {"log10", false}, {"rint", false},  {"avg", false},  {"pi", false},
        {"_pi", false},   {"_e", false},    {"NumEq", false}, {"LowLimit", false}, {"HorizontalAxis", false},
        {"numeq", false}, {"NUMRETURN", false}, {"NumEqs", true},
    };
    for (const NameCase& c : cases) EXPECT_EQ(IsParameterName(c.name), c.accepted) << '"' << c.name << '"';
}

// The example's formulas and starting values with each parameter's value put
// in place of its name, as the parameters' own evaluation should see them.
TEquationTexts Substituted(const TEquationTexts& texts, const TParameterTexts& parameters)
{
    // The cast is needed because std::isalnum is undefined for a negative char, which a byte above
    // 127 can be.
    const auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    TEquationTexts out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& t = texts[i];
        for (std::size_t p = 0; p < t.size();) {
            if (!isName(t[p])) {
                out[i] += t[p++];
                continue;
            }
            std::size_t end = p;
            while (end < t.size() && isName(t[end])) ++end;
            // Whole words are taken, so a parameter k leaves "k2" alone. Numbers and names such as
            // "y1" also come through here and are copied unchanged.
            const std::string word = t.substr(p, end - p);
            const auto found = std::find_if(parameters.begin(), parameters.end(),
                                            [&](const ParameterTexts& q) { return q.Name == word; });
            // The brackets keep the value one operand: with k = -2, "k^2" becomes "(-2)^2" and not
            // "-2^2".
            out[i] += found == parameters.end() ? word : "(" + found->Value + ")";
            p = end;
        }
    }
    return out;
}

TEST(Examples, AreWellFormedAndRunWithTheirValuesInPlace)
{
    std::set<std::string> names;
    for (std::size_t i = 0; i < ExampleCount(); ++i) {
        const std::string name = ExampleName(i);
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.insert(name).second);
        for (const char* sep : kSeparators) {
            const SystemSetup s = ExampleSetup(i, sep);
            IntegratorSession session;
            session.ResetInputs();
            session.ReadInputs(s.Inputs, sep, s.Formulas);
            ASSERT_GE(session.NumEq, 1);
            ASSERT_LE(session.NumEq, kMaxEquations);
            ASSERT_LE(static_cast<int>(s.Parameters.size()), kMaxParameters);
            std::set<std::string> parameterNames;
            for (const ParameterTexts& p : s.Parameters) {
                EXPECT_TRUE(IsParameterName(p.Name)) << p.Name;
                EXPECT_TRUE(parameterNames.insert(p.Name).second) << p.Name;
                const double v = platform::StrToFloat(p.Value, sep);
                // The starting value has to lie within its own range, ends included.
                EXPECT_LE(platform::StrToFloat(p.From, sep), v) << p.Name;
                EXPECT_LE(v, platform::StrToFloat(p.To, sep)) << p.Name;
                // Each parameter takes part in a formula or a starting value.
                EXPECT_TRUE(Substituted(s.Formulas, {p}) != s.Formulas ||
                            Substituted(s.StartingValues, {p}) != s.StartingValues)
                    << p.Name;
            }
            for (std::size_t e = 0; e < kMaxEquations; ++e) {
                // No number in a formula has a decimal separator: the same text in every locale.
                EXPECT_EQ(s.Formulas[e].find_first_of(".,"), std::string::npos) << s.Formulas[e];
                if (static_cast<int>(e) >= session.NumEq) {
                    EXPECT_EQ(s.Formulas[e], "0");
                }
            }
            ASSERT_FALSE(s.HorizontalAxis.empty());
            try {
                // With the values put in, the texts name no parameter any more, so this reads them
                // without passing the rows.
                session.ReadEquations(Substituted(s.Formulas, s.Parameters), Substituted(s.StartingValues, s.Parameters),
                                      sep);
                session.Solve();
            } catch (const platform::Error& e) {
                FAIL() << e.what();
            }
            EXPECT_EQ(session.SolvedSystem, IntegratorSession::RightHandSides::Typed);
            // Row 0 is the start, so there are NumReturn + 1 rows; column 0 holds x and the
            // solution begins at column 1.
            for (int r = 0; r <= session.NumReturn; ++r)
                for (int e = 1; e <= session.NumEq; ++e)
                    EXPECT_TRUE(std::isfinite(session.Solution[static_cast<std::size_t>(r)][static_cast<std::size_t>(e)]));
        }
    }
}

// The Kepler orbit keeps its energy, -1/2 for every eccentricity: its
// formulas and starting values are the test set's.
TEST(Examples, TheKeplerOrbitKeepsItsEnergy)
{
    // The index alone would go wrong silently if the examples were reordered.
    ASSERT_STREQ(ExampleName(5), "Kepler orbit");
    const SystemSetup s = ExampleSetup(5, ".");
    IntegratorSession session;
    session.ResetInputs();
    session.ReadInputs(s.Inputs, ".", s.Formulas);
    session.ReadEquations(Substituted(s.Formulas, s.Parameters), Substituted(s.StartingValues, s.Parameters), ".");
    session.Solve();
    for (int r = 0; r <= session.NumReturn; ++r) {
        const auto& y = session.Solution[static_cast<std::size_t>(r)];
        // Half the squared speed, from y3 and y4, less one over the distance, from y1 and y2. With
        // eccentricity 0.5 the nearest point has distance 0.5 and squared speed 3, which gives 1.5
        // - 2 = -0.5.
        const double energy = (y[3] * y[3] + y[4] * y[4]) / 2 - 1 / std::hypot(y[1], y[2]);
        // The method does not conserve energy exactly, so the bound limits its drift over the run;
        // the starting row is held to it too.
        EXPECT_NEAR(energy, -0.5, 1e-6) << "row " << r;
    }
}

} // namespace

} // namespace odesolve
