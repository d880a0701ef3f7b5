#pragma once
// The integrator program's state between clicks and the steps of one run:
// reset, read the five input texts, solve, and the memo's result text. Free
// of widgets; the window hands in its edit boxes' texts.

#include "odesolve/solver/initval.h"
#include "odesolve/formulas/typed_system.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace odesolve {

struct IntegratorSession {
    double LowLimit = 0.0;
    double UpperLimit = 0.0;
    std::int32_t NumIntervals = 0;
    std::int32_t NumReturn = 0;
    std::int32_t NumEq = 0;
    TStateVector InitialValues{};
    TSolutionMatrix Solution{}; // written only by successful runs
    std::uint8_t SolveError = 0;
    // The built-in model runs with its formulas compiled in, typed formulas
    // with their own stepping evaluator.
    enum class RightHandSides : std::uint8_t { BuiltInModel, Typed };
    RightHandSides SolvedSystem = RightHandSides::BuiltInModel;
    // The typed right-hand sides while they differ from the built-in model's;
    // copies of the session share them, which never change after checking
    // (each run evaluates in storage of its own).
    std::shared_ptr<const TypedSystem> Typed;
    // The formulas as typed for this run (empty before ReadEquations).
    TEquationTexts FormulaTexts{};
    // The parameters' rows as typed for this run, and the values read from
    // them ([i] of row i; the rest 0).
    TParameterTexts Parameters{};
    TParameterValues ParameterValues{};
    // The typed system last checked, kept through ResetInputs: ReadEquations
    // takes it again while the formulas, NumEq, the separator and the
    // parameters' names are the same, so a run with new parameter values
    // translates and generates nothing.
    std::shared_ptr<const TypedSystem> LastChecked;

    // The inputs, the starting state, the parameters and the code to zero;
    // the built-in model chosen.
    void ResetInputs();

    // Edit1..Edit5 in order; stops with the error of the first bad text, the
    // inputs read before it keeping their new values.
    void ReadInputs(const std::array<std::string, 5>& texts, const std::string& decimalSeparator);
    // The same for a run of these formulas: when they are typed (not the
    // built-in model's), a fault names its box ("UpperLimit: Floating point
    // overflow"); the built-in model's keep their own messages.
    void ReadInputs(const std::array<std::string, 5>& texts, const std::string& decimalSeparator,
                    const TEquationTexts& formulas);

    // After ReadInputs: the formulas up to NumEq, then the ten starting values
    // of y1..y10 (numbers, or formulas without variables: ReadStartingValue),
    // stopping with the error of the first bad one, which names its box
    // ("y2(x0): ..."). The built-in model's own formulas keep the built-in model.
    void ReadEquations(const TEquationTexts& formulas, const TEquationTexts& startingValues,
                       const std::string& decimalSeparator)
    {
        ReadEquations(formulas, startingValues, TParameterTexts{}, decimalSeparator);
    }
    // With parameters, read first: their names (CheckParameterNames), then
    // each row's value and range, numbers whose errors name the box ("k: ...",
    // "k from: ...", "k to: ..."; a range must rise). Formulas and starting
    // values may then name them.
    void ReadEquations(const TEquationTexts& formulas, const TEquationTexts& startingValues,
                       const TParameterTexts& parameters, const std::string& decimalSeparator);

    // Runs the solver; a refused run throws platform::Error with the code's
    // message, leaving Solution as it was. control, if any, sees the progress
    // and may stop the run (SolveCancelled). trace, if any, gets what the
    // plot keeps of the run; it is filled as the run goes, so it is the run's
    // only if Solve returns.
    void Solve(TRunControl* control = nullptr, PlotTrace* trace = nullptr);

    // One line per returned row, each y2 followed by a carriage return.
    std::string ResultText(const std::string& decimalSeparator) const;
};

// The message for a non-zero solver code.
const char* SolveErrorMessage(std::uint8_t code);

// A count box's text: truncated towards zero; beyond the 64-bit range an
// invalid operation, beyond the 32-bit range "'text' is out of range for name".
std::int32_t ReadCount(const std::string& text, const char* name, const std::string& decimalSeparator);

} // namespace odesolve
