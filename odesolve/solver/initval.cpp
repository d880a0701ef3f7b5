/*
 * Checks a run's inputs and hands table-driven runs to the SolveRK4With template, which
 * SolveModelRK4 also uses; the overload without a control forwards to the other with null.
 */
#include "odesolve/solver/initval.h"

#include "odesolve/solver/rk4.h"

namespace odesolve {

std::uint8_t CheckInputs(std::int32_t NumEq, std::int32_t NumReturn, double LowLimit,
                         double UpperLimit, std::int32_t NumIntervals)
{
    std::uint8_t code = kSolveOk;
    if (NumReturn <= 0) code = kReturnBelowOne;
    // Also catches a zero or negative NumIntervals, since an accepted NumReturn is at least 1.
    if (NumReturn > NumIntervals) code = kReturnAboveIntervals;
    if (NumEq < 1) code = kEqBelowOne;
    // Only equality is refused here: a LowLimit above UpperLimit passes.
    if (LowLimit == UpperLimit) code = kEmptyInterval;
    if (NumEq > kMaxEquations) code = kEqAboveTable;
    // Tested last, so it wins: NumReturn 60, NumIntervals 40 and NumEq 11 set 2, then 5, and
    // return 6.
    if (NumReturn > kMaxReturn) code = kReturnAboveRows;
    return code;
}

void SolveSystemRK4(std::int32_t NumEq, const TStateVector& InitialValues, std::int32_t NumReturn,
                    double LowLimit, double UpperLimit, std::int32_t NumIntervals,
                    TSolutionMatrix& Solution, std::uint8_t& SolveError,
                    const TDerivTable& DerivTable, TRunControl* control)
{
    // EqCount carries the count as a run-time value, where SolveModelRK4 has fixed counts for one
    // to three equations.
    SolveRK4With(TableEval{DerivTable}, EqCount{NumEq}, InitialValues, NumReturn, LowLimit, UpperLimit,
                 NumIntervals, Solution, SolveError, control);
}

void SolveSystemRK4(std::int32_t NumEq, const TStateVector& InitialValues, std::int32_t NumReturn,
                    double LowLimit, double UpperLimit, std::int32_t NumIntervals,
                    TSolutionMatrix& Solution, std::uint8_t& SolveError,
                    const TDerivTable& DerivTable)
{
    SolveSystemRK4(NumEq, InitialValues, NumReturn, LowLimit, UpperLimit, NumIntervals, Solution,
                   SolveError, DerivTable, nullptr);
}

} // namespace odesolve
