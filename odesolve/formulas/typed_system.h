#pragma once
// A system of up to ten right-hand sides typed as formulas: texts in, a
// checked system the solver runs, or the first error.
// Formulas are checked by muparser and then run as programs of our own: they
// read only x and y1..y10 of the stage's state and write only the stage's
// slopes and the run's own storage.

#include "odesolve/formulas/parameters.h"
#include "odesolve/solver/initval.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace odesolve {

class PlotTrace;

using TEquationTexts = std::array<std::string, kMaxEquations>; // [i - 1] is equation i

// The longest formula the parser reads, in characters (a formula is ASCII).
inline constexpr std::size_t kMaxFormulaChars = 19999;

// The built-in model written out, in the locale's number format: its three
// formulas (the second naming the first as f1) and "0" for the rest.
TEquationTexts BuiltInFormulas(const std::string& decimalSeparator);
// "0" for every starting value.
TEquationTexts BuiltInStartingValues(const std::string& decimalSeparator);

// A starting value's text: a plain number, read as StrToFloat reads it, or
// else a formula without variables (numbers, pi, _e, the functions, the
// parameters `names` with their `values`: "sqrt(1.1/0.9)", "2 * k"),
// evaluated once. A bad text, a formula naming x, a y or an f, and a fault
// throw platform's errors naming box ("y1(x0): ...").
double ReadStartingValue(const std::string& text, const std::string& box, const std::string& decimalSeparator,
                         const TParameterNames& names = {}, const TParameterValues& values = {});

// For the next reader of the translation: muparser's own dump of the code
// it made for `formula` (as equation eq, which may name f1..f(eq-1) and the
// parameters), then our program from it, one step a line. A bad formula
// throws platform::Error as the system's check does.
std::string TranslationDump(const std::string& formula, const std::string& decimalSeparator, int eq = 1,
                            const TParameterNames& parameters = {});

// Names a formula may use, for the help text beside the boxes.
std::string FormulaHelp(const std::string& decimalSeparator);

struct FormulaProgram;
class StageCode;
class StepCode;

class TypedSystem {
public:
    // How the checked formulas run: as code generated for this machine where
    // it can be (else as below), or always by the walk over their programs.
    enum class Evaluation : std::uint8_t { GeneratedWherePossible, Walk };

    // Checks equations 1 to numEq in order and throws platform::Error naming
    // the first bad one, e.g. "y2': unknown name "z"". An empty formula is 0,
    // and so is every equation above numEq, unchecked. A fault in a run names
    // the equation and the stage's x, written with decimalSeparator.
    // After checking nothing in the system changes: copies of a session may
    // share it, each run evaluating in storage of its own.
    TypedSystem(const TEquationTexts& formulas, const std::string& decimalSeparator, int numEq = kMaxEquations,
                Evaluation evaluation = Evaluation::GeneratedWherePossible)
        : TypedSystem(formulas, decimalSeparator, numEq, TParameterNames{}, evaluation)
    {
    }
    // Formulas that may also name these parameters (CheckParameterNames'
    // rules): each run gives their values, read from its own storage, so a
    // new value needs no new system.
    TypedSystem(const TEquationTexts& formulas, const std::string& decimalSeparator, int numEq,
                const TParameterNames& parameters, Evaluation evaluation = Evaluation::GeneratedWherePossible);
    // All ten equations, run as `evaluation` says.
    TypedSystem(const TEquationTexts& formulas, const std::string& decimalSeparator, Evaluation evaluation)
        : TypedSystem(formulas, decimalSeparator, kMaxEquations, evaluation)
    {
    }
    ~TypedSystem();
    TypedSystem(const TypedSystem&) = delete;
    TypedSystem& operator=(const TypedSystem&) = delete;

    // Whether the formulas run as generated code.
    bool RunsGeneratedCode() const { return code_ != nullptr; }
    // Whether a run of NumEq() equations makes each whole step in generated code.
    bool RunsGeneratedSteps() const { return stepCode_ != nullptr; }
    // What the formulas were checked for.
    const TEquationTexts& Formulas() const { return formulas_; }
    int NumEq() const { return numEq_; }
    const std::string& DecimalSeparator() const { return separator_; }
    const TParameterNames& ParameterNames() const { return parameterNames_; }

    // One stage as a run evaluates it: k[i] = h * (equation i)(v) for i = 1..10
    // in order, each fj the value found before it at v. The first
    // floating-point fault throws FormulaFault (formula_program.h) naming its
    // equation; k is then unspecified. parameters: the values the formulas read.
    void StageSlopes(const TStateVector& v, double h, std::array<double, kMaxEquations + 1>& k,
                     const TParameterValues& parameters = TParameterValues{}) const;

    // A grid over the plane of components a and b (0 for x), the rest of
    // the state as in `first`: cols x rows points (a = a0 + col * da,
    // b = b0 + row * db), row by row.
    struct PlaneGrid {
        int a = 1, b = 2;
        double a0 = 0, da = 0, b0 = 0, db = 0;
        std::size_t cols = 0, rows = 0;
    };
    // StageSlopes' k[ea] and k[eb] at every point of the grid into
    // outA[point] and outB[point] (NaN where the stage faults), in one fault
    // scope, the flags read once a row: a field over a plane needs thousands.
    // parameters: the values the formulas read.
    void PlaneSlopes(const TStateVector& first, double h, const PlaneGrid& grid, int ea, int eb, double* outA,
                     double* outB, const TParameterValues& parameters = TParameterValues{}) const;

    // The state a formula reads, through the fj it names too: bit 0 for x,
    // bit i for yi (equation eq of 1..10; an absent formula reads nothing).
    std::uint32_t Reads(int eq) const;

    // SolveSystemRK4 over a table of these right-hand sides: the same rows
    // and the same faults, with each formula evaluated once per stage (an fj
    // is the value found earlier in the same stage) and the first faulting
    // operation reported in evaluation order, saying where: FormulaFault in a
    // formula, StepFault in a stage value or the update ("y1 at x = 711"),
    // and "UpperLimit - LowLimit" for a width beyond a double. parameters:
    // this run's values.
    void SolveRK4(std::int32_t NumEq, const TStateVector& InitialValues, std::int32_t NumReturn,
                  double LowLimit, double UpperLimit, std::int32_t NumIntervals, TSolutionMatrix& Solution,
                  std::uint8_t& SolveError, TRunControl* control = nullptr,
                  PlotTrace* trace = nullptr, const TParameterValues& parameters = TParameterValues{}) const;

private:
    template <bool kSseOnly>
    struct StageEval;

    std::string separator_; // the locale's, for the x in a fault's message
    TEquationTexts formulas_;
    int numEq_ = kMaxEquations;
    TParameterNames parameterNames_;
    // [i - 1]: equation i's program, null for an absent formula (0).
    std::array<std::unique_ptr<const FormulaProgram>, kMaxEquations> programs_;
    std::unique_ptr<const StageCode> code_;
    std::unique_ptr<const StepCode> stepCode_; // a whole step of NumEq() equations
    int depth_ = 0;             // the deepest program's stack
    bool callsLibrary_ = false; // some formula calls a library function
};

} // namespace odesolve
