/*
 * Integrates a table of right-hand sides in fixed steps and hands back the sampled rows.
 * SolveSystemRK4 first lets CheckInputs refuse bad arguments, then works out the step and looks
 * the table up among the registered compiled solvers, falling back to the general stepping loop
 * when none matches. The registry is shared by the whole process and guarded by one mutex, so a
 * compiled solver must be registered before the run that is to use it.
 */
#include "odesolve/initval.h"

#include "odesolve/rk4.h"

#include "platform/fpfault.h"

#include <mutex>

namespace {

struct CompiledTable {
    TDerivTable table;
    TCompiledSolve solve;
};

// A handful at most: the programs register their built-in models.
constexpr int kMaxCompiled = 8;
CompiledTable gCompiled[kMaxCompiled];
int gCompiledCount = 0;
std::mutex gCompiledMutex;

TCompiledSolve CompiledFor(const TDerivTable& table)
{
    // Held for the lookup alone: the pointer is copied out, so long runs do not block each other.
    std::lock_guard lock(gCompiledMutex);
    for (int i = 0; i < gCompiledCount; ++i)
        if (gCompiled[i].table == table) return gCompiled[i].solve;
    return nullptr;
}

} // namespace

void RegisterCompiledTable(const TDerivTable& table, TCompiledSolve solve)
{
    std::lock_guard lock(gCompiledMutex);
    for (int i = 0; i < gCompiledCount; ++i)
        if (gCompiled[i].table == table) {
            gCompiled[i].solve = solve;
            return;
        }
    // With all eight slots taken the registration is dropped, and that table goes through the
    // general loop.
    if (gCompiledCount < kMaxCompiled) gCompiled[gCompiledCount++] = {table, solve};
}

std::uint8_t CheckInputs(std::int32_t NumEq, std::int32_t NumReturn, double LowLimit,
                         double UpperLimit, std::int32_t NumIntervals)
{
    // Later tests overwrite earlier ones, so the last failing test decides: NumReturn 0 with NumEq
    // 0 gives kEqBelowOne. A kSolveOk result implies 1 <= NumReturn <= NumIntervals, which keeps
    // the step's divisor above zero.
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
                    const TDerivTable& DerivTable, TRunControl* control)
{
    using namespace platform::fp;
    SolveError = CheckInputs(NumEq, NumReturn, LowLimit, UpperLimit, NumIntervals);
    if (SolveError != kSolveOk) return;

    FaultScope scope;
    // Checked because finite limits can lie too far apart: -1e308 to 1e308 exceeds a double. A
    // backwards interval gives a negative h.
    const double width = CheckedArith::Sub(UpperLimit, LowLimit);
    const double h = CheckedArith::Div(width, static_cast<double>(NumIntervals));

    TSolutionMatrix rows; // written to Solution only when the whole run succeeds
    if (const TCompiledSolve compiled = CompiledFor(DerivTable))
        compiled(NumEq, InitialValues, NumReturn, h, NumIntervals, rows, control);
    else
        RunSteps(TableEval{DerivTable}, EqCount{NumEq}, InitialValues, NumReturn, h, NumIntervals, rows, control);
    // Rows above NumReturn keep whatever Solution held before.
    for (std::int32_t r = 0; r <= NumReturn; ++r) Solution[r] = rows[r];
}

void SolveSystemRK4(std::int32_t NumEq, const TStateVector& InitialValues, std::int32_t NumReturn,
                    double LowLimit, double UpperLimit, std::int32_t NumIntervals,
                    TSolutionMatrix& Solution, std::uint8_t& SolveError,
                    const TDerivTable& DerivTable)
{
    SolveSystemRK4(NumEq, InitialValues, NumReturn, LowLimit, UpperLimit, NumIntervals, Solution,
                   SolveError, DerivTable, nullptr);
}
