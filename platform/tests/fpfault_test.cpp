/*
 * Checks which fault checked arithmetic reports first and how a FaultScope treats flags raised
 * before and inside it. FaultOfReplay runs a calculation inside such a scope and turns the
 * FloatError it throws into a value that can be compared.
 */
#include "platform/fpfault.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace platform::fp;
using platform::FloatError;
using platform::FloatFault;

namespace {

FloatFault FaultOfReplay(double (*f)())
{
    FaultScope scope;
    try {
        f();
    } catch (const FloatError& e) {
        return e.Fault();
    }
    // Reached only when f threw no FloatError. The failure is recorded here because the value
    // returned next could equal the expected fault.
    ADD_FAILURE() << "no fault";
    return FloatFault::InvalidOperation;
}

// Volatile, so the operands are read at run time and the arithmetic cannot be folded into a
// constant.
volatile double vMax = DBL_MAX;
volatile double vZero = 0.0;
volatile double vOne = 1.0;

TEST(CheckedArith, NamesTheFirstFaultingOperation)
{
    // An overflow whose infinity then meets its negation: overflow comes first.
    EXPECT_EQ(FaultOfReplay([] {
                  const double inf = CheckedArith::Mul(vMax, 2.0);
                  return CheckedArith::Sub(inf, inf);
              }),
              FloatFault::Overflow);
    EXPECT_EQ(FaultOfReplay([] { return CheckedArith::Div(vOne, vZero); }), FloatFault::DivisionByZero);
    EXPECT_EQ(FaultOfReplay([] { return CheckedArith::Div(vZero, vZero); }), FloatFault::InvalidOperation);
    // Underflow is not a fault: the second operation is the first that faults.
    EXPECT_EQ(FaultOfReplay([] {
                  CheckedArith::Mul(1e-300, 1e-300);
                  return CheckedArith::Div(vOne, vZero);
              }),
              FloatFault::DivisionByZero);
}

TEST(FaultScope, StartsCleanAndRestoresTheCallersFlags)
{
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_DIVBYZERO);
    {
        FaultScope scope;
        EXPECT_EQ(RaisedFaults(), 0);
        std::feraiseexcept(FE_OVERFLOW);
    }
    // The division flag raised before the scope is back, and the overflow raised inside it has not
    // leaked out.
    EXPECT_EQ(std::fetestexcept(kFaultFlags), FE_DIVBYZERO);
    std::feclearexcept(FE_ALL_EXCEPT);
}

} // namespace
