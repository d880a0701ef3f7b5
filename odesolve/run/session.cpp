/*
 * Turns the texts of the input boxes into numbers and a system of equations, solves it and gives
 * the result as text. A session is used in order: ResetInputs, ReadInputs, ReadEquations, then
 * Solve, since each step relies on fields the earlier ones set. ReadEquations chooses between the
 * built-in model and typed formulas, and Solve follows that choice. Input that cannot be used is
 * reported by exceptions, and so is a solver's error code.
 */
#include "odesolve/run/session.h"

#include "odesolve/solver/model.h"

#include "platform/errors.h"
#include "platform/floatconv.h"
#include "platform/quoting.h"
#include "platform/trunc.h"

#include <algorithm>
#include <limits>

namespace odesolve {

const char* SolveErrorMessage(std::uint8_t code)
{
    // Success and unknown codes both give an empty text, so Solve tests the code before asking for
    // a message.
    switch (code) {
    case kReturnBelowOne: return "NumReturn must be at least 1.";
    case kReturnAboveIntervals: return "NumReturn must not exceed NumIntervals.";
    case kEqBelowOne: return "NumEq must be at least 1.";
    case kEmptyInterval: return "LowLimit and UpperLimit must differ.";
    case kEqAboveTable: return "NumEq must not exceed 10.";
    case kReturnAboveRows: return "NumReturn must not exceed 50.";
    default: return "";
    }
}

std::int32_t ReadCount(const std::string& text, const char* name, const std::string& decimalSeparator)
{
    // Made whole in 64 bits first, so that 3000000000 reaches the range test and is refused with
    // the box's name instead of wrapping in the cast.
    const std::int64_t whole = platform::Trunc(platform::StrToFloat(text, decimalSeparator));
    if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max())
        throw platform::Error("'" + platform::Excerpt(text) + "' is out of range for " + name);
    return static_cast<std::int32_t>(whole);
}

void IntegratorSession::ResetInputs()
{
    // Solution and LastChecked are not cleared: the rows stay until a solver writes them, and the
    // checked system can be used again if the formulas have not changed.
    NumEq = NumIntervals = NumReturn = 0;
    LowLimit = UpperLimit = 0.0;
    InitialValues.fill(0.0);
    SolveError = 0;
    SolvedSystem = RightHandSides::BuiltInModel;
    Typed.reset();
    FormulaTexts = {};
    Parameters = {};
    ParameterValues = {};
}

namespace {

// read(), a box's value; its fault names the box when `named`.
template <class Read>
auto Boxed(bool named, const char* box, Read read)
{
    // Only floating-point faults get the box's name; a conversion error passes through as it was
    // thrown.
    if (!named) return read();
    try {
        return read();
    } catch (const platform::FloatError& e) {
        throw platform::FloatError(e.Fault(), box);
    }
}

// A parameter's number, its errors naming the box.
double ReadNumber(const std::string& text, const std::string& box, const std::string& sep)
{
    // Each error is thrown again as its own type, so a caller can still tell a fault from
    // unreadable text.
    try {
        return platform::StrToFloat(text, sep);
    } catch (const platform::FloatError& e) {
        throw platform::FloatError(e.Fault(), box);
    } catch (const platform::ConversionError& e) {
        throw platform::ConversionError(box + ": " + e.what());
    }
}

} // namespace

void IntegratorSession::ReadInputs(const std::array<std::string, 5>& texts, const std::string& sep)
{
    ReadInputs(texts, sep, BuiltInFormulas(sep));
}

void IntegratorSession::ReadInputs(const std::array<std::string, 5>& texts, const std::string& sep,
                                   const TEquationTexts& formulas)
{
    // Faults name their box only when the formulas differ from the built-in ones; the overload
    // without formulas therefore never names them.
    const bool named = formulas != BuiltInFormulas(sep);
    LowLimit = Boxed(named, "LowLimit", [&] { return platform::StrToFloat(texts[0], sep); });
    UpperLimit = Boxed(named, "UpperLimit", [&] { return platform::StrToFloat(texts[1], sep); });
    NumIntervals = Boxed(named, "NumIntervals", [&] { return ReadCount(texts[2], "NumIntervals", sep); });
    NumReturn = Boxed(named, "NumReturn", [&] { return ReadCount(texts[3], "NumReturn", sep); });
    NumEq = Boxed(named, "NumEq", [&] { return ReadCount(texts[4], "NumEq", sep); });
    // Slot 0 of the state is x, so the integration starts at LowLimit.
    InitialValues[0] = LowLimit;
    // The state has room for 50 dependent values, whatever NumEq says.
    const std::int32_t last = std::min<std::int32_t>(NumEq, 50);
    for (std::int32_t i = 1; i <= last; ++i) InitialValues[static_cast<std::size_t>(i)] = 0.0;
}

void IntegratorSession::ReadEquations(const TEquationTexts& formulas, const TEquationTexts& startingValues,
                                      const TParameterTexts& parameters, const std::string& sep)
{
    // Everything is read into locals and stored at the end, so a bad box leaves the session's
    // equations as they were. The exception is LastChecked, which is kept as soon as the formulas
    // pass.
    TParameterNames names;
    for (const ParameterTexts& p : parameters) names.push_back(p.Name);
    CheckParameterNames(names);
    TParameterValues values{};
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const ParameterTexts& p = parameters[i];
        values[i] = ReadNumber(p.Value, p.Name, sep);
        const double from = ReadNumber(p.From, p.Name + " from", sep);
        const double to = ReadNumber(p.To, p.Name + " to", sep);
        // Written as a negation so that a NaN limit is refused along with an empty or backwards
        // range.
        if (!(from < to))
            throw platform::Error(p.Name + " to: the range must end above where it starts");
    }

    // Stays null for the built-in formulas.
    std::shared_ptr<const TypedSystem> typed;
    if (formulas != BuiltInFormulas(sep)) {
        // The checked system is reused only if formulas, NumEq, separator and parameter names all
        // match. Parameter values are not compared, because Solve passes them in separately;
        // moving a value from 1 to 2 needs no new check.
        const TypedSystem* last = LastChecked.get();
        if (last && last->Formulas() == formulas && last->NumEq() == NumEq && last->DecimalSeparator() == sep
            && last->ParameterNames() == names)
            typed = LastChecked;
        else
            typed = std::make_shared<TypedSystem>(formulas, sep, NumEq, names);
        LastChecked = typed;
    }
    std::array<double, kMaxEquations> starts{};
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // The box's name before the reason, the reason's kind kept.
        std::string box = "y";
        box += std::to_string(i + 1);
        box += "(x0)";
        // Starting values can use the parameters, so those are read first. All the boxes are read,
        // even those above NumEq.
        starts[i] = ReadStartingValue(startingValues[i], box, sep, names, values);
    }

    // Nothing is set here for the built-in model, so ResetInputs must already have cleared a typed
    // system left from before.
    if (typed) {
        Typed = std::move(typed);
        SolvedSystem = RightHandSides::Typed;
    }
    FormulaTexts = formulas;
    Parameters = parameters;
    ParameterValues = values;
    // Equations above NumEq keep their starting values, as the formulas see them.
    std::copy(starts.begin(), starts.end(), InitialValues.begin() + 1);
}

void IntegratorSession::Solve(TRunControl* control, PlotTrace* trace)
{
    // Typed is non-null in the second case because ReadEquations sets it together with
    // SolvedSystem. Both solvers write their rows to Solution and report through SolveError.
    switch (SolvedSystem) {
    case RightHandSides::BuiltInModel:
        SolveModelRK4(NumEq, InitialValues, NumReturn, LowLimit, UpperLimit, NumIntervals, Solution,
                      SolveError, control, trace);
        break;
    case RightHandSides::Typed:
        Typed->SolveRK4(NumEq, InitialValues, NumReturn, LowLimit, UpperLimit, NumIntervals, Solution,
                        SolveError, control, trace, ParameterValues);
        break;
    }
    if (SolveError != kSolveOk) throw platform::Error(SolveErrorMessage(SolveError));
}

std::string IntegratorSession::ResultText(const std::string& sep) const
{
    std::string text;
    // Row 0 is the starting row, so a NumReturn of 40 gives 41 lines, each ended by a carriage
    // return; a negative count gives an empty text.
    const std::int32_t last = std::min<std::int32_t>(NumReturn, kMaxReturn);
    for (std::int32_t r = 0; r <= last; ++r) {
        // Column 0 is x, so column 2 is y2.
        text += platform::FloatToStr(Solution[static_cast<std::size_t>(r)][2], sep);
        text += '\r';
    }
    return text;
}

} // namespace odesolve
