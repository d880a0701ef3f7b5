#include "odesolve/solver/model.h"

#include "odesolve/solver/rk4.h"

namespace odesolve {

namespace {

// The model's entries called directly. Slopes above kSlopes are never read
// (a run of at most three equations), and h * 0 cannot fault: they are left
// unwritten.
template <std::size_t kSlopes>
struct ModelEval {
    static constexpr bool kSseOnly = true; // our own formulas, nothing else
    template <class A>
    void EvalDerivatives(const TStateVector& v, double h, TSlopes& k) const
    {
        // All three before the first store: a store into k might be one into
        // v for all the compiler knows, and Deriv2's Deriv1 would be redone.
        const double k1 = A::Mul(h, Deriv1Of<A>(v));
        const double k2 = A::Mul(h, Deriv2Of<A>(v));
        const double k3 = A::Mul(h, Deriv3Of(v));
        k[1] = k1, k[2] = k2, k[3] = k3;
        for (std::size_t i = 4; i <= kSlopes; ++i) k[i] = A::Mul(h, 0.0); // Deriv4..Deriv10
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
        constexpr std::size_t slopes = std::is_same_v<decltype(count), EqCount> ? kMaxEquations : 3;
        SolveRK4With(ModelEval<slopes>{}, count, InitialValues, NumReturn, LowLimit, UpperLimit, NumIntervals,
                     Solution, SolveError, control, trace);
    };
    switch (NumEq) {
    case 1: return solve(FixedEqCount<1>{});
    case 2: return solve(FixedEqCount<2>{});
    case 3: return solve(FixedEqCount<3>{});
    default: return solve(EqCount{NumEq});
    }
}

} // namespace odesolve
