#pragma once
// A checked formula as a program of our own: muparser's postfix code read
// once after checking, each variable's address replaced by its slot (x and
// y1..y10 in the stage's state, fj and the parameters in the run's storage). A program is never
// changed after it is made; every run evaluates it in storage of its own, by
// the walk below or by the code generated from it (formula_jit.h), which do
// the same IEEE operations in the same order as muparser with its optimizer
// off.

#include "odesolve/formulas/parameters.h"
#include "odesolve/solver/initval.h"

#include "platform/errors.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace mu {
class ParserBase;
}

namespace odesolve {

enum class FormulaOp : std::uint8_t {
    State,  // push v[arg]: x is 0, y1..y10 are 1..10
    Found,  // push f of equation arg, found earlier in the same stage
    Number, // push value
    // push parameter arg's value, from the run's storage: a run sets it when
    // it starts, so nothing may fold it into a constant.
    Parameter,
    Add,
    Sub,
    Mul,
    Div,
    Pow,
    Lt,
    Le,
    Gt,
    Ge,
    Eq,
    Ne,
    And,
    Or,
    Call,       // pop arg values, push fn(values...)
    CallMany,   // pop arg values, push fn(&first, arg)
    JumpIfZero, // pop; when it is 0, go on at step arg
    Jump,       // go on at step arg
    // The left side of && or || on top: when it decides the result, as in C,
    // it becomes that result (0 or 1) and the right side is skipped, going on
    // at step arg, past the And or Or.
    SkipIfZero,    // for &&
    SkipIfNonZero, // for || (NaN is not zero)
};

struct FormulaStep {
    FormulaOp op = FormulaOp::Number;
    std::int32_t arg = 0;
    std::int32_t depth = 0; // values on the stack before this step
    double value = 0.0;
    void (*fn)() = nullptr; // the library's own function, its type erased
};

struct FormulaProgram {
    std::vector<FormulaStep> steps;
    int depth = 0;             // the most values on the stack at once
    bool callsLibrary = false; // some step calls a function of the library
};

// A run's own storage: the value of each equation at the current stage
// (cells[1..10]), the run's parameter values and the evaluation stack; the
// generated code keeps h there too, and generated steps what does not fit
// their registers: a stage's state, its slopes and their sums.
class FormulaStorage {
public:
    static constexpr int kStepCell = kMaxEquations + 1;
    static constexpr int kParameterCell = kMaxEquations + 2;
    static constexpr int kStageCell = kParameterCell + kMaxParameters; // [1..10]: a stage's y1..y10
    static constexpr int kSlopeCell = kStageCell + kMaxEquations + 1;  // [1..10]: a stage's k
    static constexpr int kSumCell = kSlopeCell + kMaxEquations + 1;    // [1..10]: k1 + 2 k2 + ...
    static constexpr int kStackCell = kSumCell + kMaxEquations + 1;
    explicit FormulaStorage(int depth) : cells_(static_cast<std::size_t>(kStackCell + depth + 1), 0.0) {}
    FormulaStorage(int depth, const TParameterValues& parameters) : FormulaStorage(depth)
    {
        std::copy(parameters.begin(), parameters.end(), cells_.begin() + kParameterCell);
    }
    // Also the base the parameters' cells are found from.
    double* Found() { return cells_.data(); }
    double* Stack() { return cells_.data() + kStackCell; }
    double* Cells() { return cells_.data(); }

private:
    std::vector<double> cells_;
};

// The formulas' unary minus, -value, as the parser is given it (see
// typed_system.cpp): a function of our own, so that the generated code knows
// it and flips the sign instead of calling it.
double Negated(double value);

// The addresses the parser's variables were bound to: state[0..10] for x,
// y1..y10, found[j] for fj, parameters[i] for parameter i of parameterCount.
// present: bit j set when equation j has a formula; an fj of an absent one
// reads as 0. Throws platform::Error for code it does not know.
FormulaProgram TranslateFormula(const mu::ParserBase& parser, const double* state, const double* found,
                                std::uint32_t present, const double* parameters = nullptr,
                                int parameterCount = 0);

// A fault that the checked walk found in equation `Equation()` at the
// stage state `State()` (x is `X()`); its message is the fault's own.
class FormulaFault : public platform::FloatError {
public:
    // where: what the message names before the fault, e.g. "y2' at x = 0.5".
    FormulaFault(platform::FloatFault fault, int equation, const TStateVector& state, const std::string& where)
        : FloatError(fault, where), equation_(equation), state_(state)
    {
    }
    int Equation() const noexcept { return equation_; }
    double X() const noexcept { return state_[0]; }
    const TStateVector& State() const noexcept { return state_; }

private:
    int equation_;
    TStateVector state_;
};

// A fault in a step's own arithmetic, outside the formulas: of component
// `Component()` (y1..y10, or 0 for x) in a stage value or in the update of the
// step from `X()`; its message is the fault's own.
class StepFault : public platform::FloatError {
public:
    // where: what the message names before the fault, e.g. "y1 at x = 711".
    StepFault(platform::FloatFault fault, int component, double x, const std::string& where)
        : FloatError(fault, where), component_(component), x_(x)
    {
    }
    int Component() const noexcept { return component_; }
    double X() const noexcept { return x_; }

private:
    int component_;
    double x_;
};

// The program one step a line, for a reader: the step's index, the values on
// the stack before it, the operation and its operand ("3  [1]  State y1";
// a parameter by its row, "Parameter 1").
std::string ProgramText(const FormulaProgram& program);

// The program's value at the state v; found is the storage's Found(), where
// the parameters are read too. checked: the status flags are tested
// after every step and the first fault throws platform::FloatError; call it
// with the flags clear.
double WalkFormula(const FormulaProgram& program, const TStateVector& v, const double* found, double* stack);
double WalkFormulaChecked(const FormulaProgram& program, const TStateVector& v, const double* found,
                          double* stack);

} // namespace odesolve
