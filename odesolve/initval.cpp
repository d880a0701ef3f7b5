#include "initval.h"

#include "return_points.h"
#include "rk4.h"

#include "platform/fpfault.h"

std::uint8_t CheckInputs(std::int32_t NumEq, std::int32_t NumReturn, double LowLimit,
                         double UpperLimit, std::int32_t NumIntervals)
{
    std::uint8_t code = kSolveOk;
    if (NumReturn <= 0) code = kReturnBelowOne;
    if (NumReturn > NumIntervals) code = kReturnAboveIntervals;
    if (NumEq < 1) code = kEqBelowOne;
    if (LowLimit == UpperLimit) code = kEmptyInterval;
    if (NumEq > kMaxEquations) code = kEqAboveTable;
    if (NumReturn > kMaxReturn) code = kReturnAboveRows;
    return code;
}

void SolveSystemRK4(std::int32_t NumEq, const TStateVector& InitialValues, std::int32_t NumReturn,
                    double LowLimit, double UpperLimit, std::int32_t NumIntervals,
                    TSolutionMatrix& Solution, std::uint8_t& SolveError,
                    const TDerivTable& DerivTable)
{
    using namespace platform::fp;
    SolveError = CheckInputs(NumEq, NumReturn, LowLimit, UpperLimit, NumIntervals);
    if (SolveError != kSolveOk) return;

    FaultScope scope;
    const double width = CheckedArith::Sub(UpperLimit, LowLimit);
    const double h = CheckedArith::Div(width, static_cast<double>(NumIntervals));

    TSolutionMatrix rows; // written to Solution only when the whole run succeeds
    ReturnPoints keep(NumIntervals, NumReturn, rows);
    IntegrateFixed(InitialValues, NumEq, h, NumIntervals, TableEval{DerivTable}, keep);
    for (std::int32_t r = 0; r <= NumReturn; ++r) Solution[r] = rows[r];
}
