/*
 * Integrates the built-in model with its formulas inlined into the stepping loop, and offers the
 * same formulas as a table of plain functions. Both routes share the Deriv1Of to Deriv3Of
 * templates, so a change to a formula there reaches the two together.
 */
#include "odesolve/solver/model.h"

#include "odesolve/solver/rk4.h"

namespace {

// The model's entries called directly.
struct ModelEval {
    static constexpr bool kSseOnly = true; // our own formulas, nothing else
    template <class A>
    void EvalDerivatives(const TStateVector& v, double h, TSlopes& k) const
    {
        k[1] = A::Mul(h, Deriv1Of<A>(v));
        k[2] = A::Mul(h, Deriv2Of<A>(v));
        k[3] = A::Mul(h, Deriv3Of(v));
        // Multiplies as TableEval does with an entry that returns 0.0, so a negative h gives the
        // same negative zero on both routes.
        for (std::size_t i = 4; i <= kMaxEquations; ++i) k[i] = A::Mul(h, 0.0); // Deriv4..Deriv10
    }
};

} // namespace

double Deriv1(const TStateVector& v) { return Deriv1Of(v); }
double Deriv2(const TStateVector& v) { return Deriv2Of(v); }
double Deriv3(const TStateVector& v) { return Deriv3Of(v); }
double Deriv4(const TStateVector&) { return 0.0; }
double Deriv5(const TStateVector&) { return 0.0; }
double Deriv6(const TStateVector&) { return 0.0; }
double Deriv7(const TStateVector&) { return 0.0; }
double Deriv8(const TStateVector&) { return 0.0; }
double Deriv9(const TStateVector&) { return 0.0; }
double Deriv10(const TStateVector&) { return 0.0; }

const TDerivTable& ModelDerivTable()
{
    // Built on the first call and kept until the program ends, so the returned reference may be
    // held.
    static const TDerivTable table{Deriv1, Deriv2, Deriv3, Deriv4, Deriv5,
                                   Deriv6, Deriv7, Deriv8, Deriv9, Deriv10};
    return table;
}

void SolveModelRK4(std::int32_t NumEq, const TStateVector& InitialValues, std::int32_t NumReturn,
                   double LowLimit, double UpperLimit, std::int32_t NumIntervals,
                   TSolutionMatrix& Solution, std::uint8_t& SolveError, TRunControl* control,
                   PlotTrace* trace)
{
    // The model's own three equations get loops unrolled for their count.
    const auto solve = [&](auto count) {
        SolveRK4With(ModelEval{}, count, InitialValues, NumReturn, LowLimit, UpperLimit, NumIntervals,
                     Solution, SolveError, control, trace);
    };
    // Each case is a separate instantiation of the solver. The default takes 4 to 10 equations,
    // and also the counts out of range, which CheckInputs then refuses.
    switch (NumEq) {
    case 1: return solve(FixedEqCount<1>{});
    case 2: return solve(FixedEqCount<2>{});
    case 3: return solve(FixedEqCount<3>{});
    default: return solve(EqCount{NumEq});
    }
}
