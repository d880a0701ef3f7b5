#pragma once
// The fixed-step Runge-Kutta system integrator: its types, its checks and
// their error codes, and its entry point for a table of right-hand sides
// (model.h has the built-in model's own).

#include <array>
#include <cstdint>
#include <exception>

namespace odesolve {

using TStateVector = std::array<double, 51>;              // [0] is x, [1..50] are y1..y50
using TDerivFunc = double (*)(const TStateVector&);        // right-hand side of one equation
using TDerivTable = std::array<TDerivFunc, 10>;           // [i - 1] is equation i
using TSolutionMatrix = std::array<TStateVector, 51>;     // rows 0..50

enum SolveCode : std::uint8_t {
    kSolveOk = 0,
    kReturnBelowOne = 1,        // NumReturn < 1
    kReturnAboveIntervals = 2,  // NumReturn > NumIntervals
    kEqBelowOne = 3,            // NumEq < 1
    kEmptyInterval = 4,         // LowLimit = UpperLimit
    kEqAboveTable = 5,          // NumEq > 10: no right-hand side for it
    kReturnAboveRows = 6,       // NumReturn > 50: no row for it
};

inline constexpr int kMaxEquations = 10;
inline constexpr int kMaxReturn = 50;

// Lets a long run report its progress and be stopped between steps.
class TRunControl {
public:
    virtual ~TRunControl() = default;
    // Called every few thousand steps; false stops the run.
    virtual bool Continue(std::int64_t stepsDone, std::int64_t stepsTotal) = 0;
};

// A run stopped by its TRunControl; Solution is left untouched.
class SolveCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "The run was cancelled"; }
};

// Runs the checks, then NumIntervals steps from InitialValues, and writes rows
// 0..NumReturn of Solution: row r is the state after step
// ceil(r * NumIntervals / NumReturn). A refused run (SolveError != 0) writes
// nothing. A floating-point fault throws platform::FloatError for the first
// faulting operation and leaves Solution untouched.
void SolveSystemRK4(std::int32_t NumEq, const TStateVector& InitialValues, std::int32_t NumReturn,
                    double LowLimit, double UpperLimit, std::int32_t NumIntervals,
                    TSolutionMatrix& Solution, std::uint8_t& SolveError,
                    const TDerivTable& DerivTable);

// The same, reporting to control (which may be null) as it goes.
void SolveSystemRK4(std::int32_t NumEq, const TStateVector& InitialValues, std::int32_t NumReturn,
                    double LowLimit, double UpperLimit, std::int32_t NumIntervals,
                    TSolutionMatrix& Solution, std::uint8_t& SolveError,
                    const TDerivTable& DerivTable, TRunControl* control);

// CheckInputs: the checks alone, in their order, a later failure overwriting
// an earlier one.
std::uint8_t CheckInputs(std::int32_t NumEq, std::int32_t NumReturn, double LowLimit,
                         double UpperLimit, std::int32_t NumIntervals);

} // namespace odesolve
