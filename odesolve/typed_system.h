#pragma once
// A system of up to ten right-hand sides typed as formulas: texts in, a
// checked system the solver runs, or the first error.
// Formulas are data for an expression evaluator; they read and write only
// this object's own copy of the state, never the solver's vectors.

#include "odesolve/initval.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class PlotTrace;

using TEquationTexts = std::array<std::string, kMaxEquations>; // [i - 1] is equation i

// The built-in model written out, in the locale's number format: its three
// formulas (the second naming the first as f1) and "0" for the rest.
TEquationTexts BuiltInFormulas(const std::string& decimalSeparator);
// "0" for every starting value.
TEquationTexts BuiltInStartingValues(const std::string& decimalSeparator);

// Names a formula may use, for the help text beside the boxes.
std::string FormulaHelp(const std::string& decimalSeparator);

class TypedSystem {
public:
    // Checks equations 1 to numEq in order and throws platform::Error naming
    // the first bad one, e.g. "y2': unknown name "z"". An empty formula is 0,
    // and so is every equation above numEq, unchecked. A fault in a run names
    // the equation and the stage's x, written with decimalSeparator.
    TypedSystem(const TEquationTexts& formulas, const std::string& decimalSeparator, int numEq = kMaxEquations);
    ~TypedSystem();
    // The evaluator holds the addresses of the members below.
    TypedSystem(const TypedSystem&) = delete;
    TypedSystem& operator=(const TypedSystem&) = delete;

    // Equation eq's right-hand side (1..10) at the state v: x and y1..y10,
    // each fj it names found afresh at v.
    double Evaluate(int eq, const TStateVector& v);

    // SolveSystemRK4 over a table of these right-hand sides: the same rows
    // and the same faults, with each formula evaluated once per stage (an fj
    // is the value found earlier in the same stage) and the state read once.
    void SolveRK4(std::int32_t NumEq, const TStateVector& InitialValues, std::int32_t NumReturn,
                  double LowLimit, double UpperLimit, std::int32_t NumIntervals, TSolutionMatrix& Solution,
                  std::uint8_t& SolveError, TRunControl* control = nullptr,
                  PlotTrace* trace = nullptr);

private:
    struct Formula;
    struct StageEval;
    void readState(const TStateVector& v); // what the formulas read, into vars_
    double valueAlone(int eq, const Formula& formula); // at vars_, its fj already found

    std::array<std::unique_ptr<Formula>, kMaxEquations> formulas_;
    // The only storage a formula sees: x, y1..y10 and f1..f10.
    std::array<double, kMaxEquations + 1> vars_{};
    std::array<double, kMaxEquations + 1> f_{};
    // The indices into vars_ that some formula reads, ascending.
    std::array<std::uint8_t, kMaxEquations + 1> read_{};
    int numRead_ = 0;
    std::string separator_; // the locale's, for the x in a fault's message
};
