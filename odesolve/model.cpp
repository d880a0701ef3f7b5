/*
 * Supplies the ten right-hand sides as plain functions gathered in one table. The first three
 * forward to the model's formulas; the other seven return zero, so those components stay at their
 * starting values.
 */
#include "model.h"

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
    // Built on the first call; later calls return the same object.
    static const TDerivTable table{Deriv1, Deriv2, Deriv3, Deriv4, Deriv5,
                                   Deriv6, Deriv7, Deriv8, Deriv9, Deriv10};
    return table;
}
