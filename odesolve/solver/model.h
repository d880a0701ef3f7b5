#pragma once
// The built-in three-equation model that the window integrates. Each formula
// is written once over an arithmetic policy, so that the plain table entries
// and a checked replay compute exactly the same operations.

#include "odesolve/solver/initval.h"
#include "platform/fpfault.h"

namespace odesolve {

class PlotTrace;

template <class A = platform::fp::PlainArith>
double Deriv1Of(const TStateVector& v)
{
    const double a = A::Sub(1.0, v[3]);
    const double b = A::Mul(a, 0.135);
    const double c = A::Sub(b, v[1]);
    return A::Div(c, 1.2);
}

template <class A = platform::fp::PlainArith>
double Deriv2Of(const TStateVector& v)
{
    const double d1 = Deriv1Of<A>(v); // evaluated afresh on the same state
    const double a = A::Mul(d1, 1.0);
    const double b = A::Add(a, v[1]);
    const double c = A::Sub(b, v[2]);
    return A::Div(c, 0.5);
}

inline double Deriv3Of(const TStateVector& v) { return v[2]; }

double Deriv1(const TStateVector& v);
double Deriv2(const TStateVector& v);
double Deriv3(const TStateVector& v);
// Entries without a formula of their own.
double Deriv4(const TStateVector& v);
double Deriv5(const TStateVector& v);
double Deriv6(const TStateVector& v);
double Deriv7(const TStateVector& v);
double Deriv8(const TStateVector& v);
double Deriv9(const TStateVector& v);
double Deriv10(const TStateVector& v);

// Deriv1 to Deriv10, in that order.
const TDerivTable& ModelDerivTable();

// SolveSystemRK4 with ModelDerivTable(), the same rows and the same faults,
// but with the model's formulas compiled into the stepping loop instead of
// called through the table. trace, if any, gets what the plot keeps.
void SolveModelRK4(std::int32_t NumEq, const TStateVector& InitialValues, std::int32_t NumReturn,
                   double LowLimit, double UpperLimit, std::int32_t NumIntervals,
                   TSolutionMatrix& Solution, std::uint8_t& SolveError,
                   TRunControl* control = nullptr, PlotTrace* trace = nullptr);

} // namespace odesolve
