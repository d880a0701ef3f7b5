/*
 * Reduces raised flags to one fault, overflow before division by zero; whatever is left counts as
 * invalid.
 */
#include "platform/fpfault.h"

namespace platform::fp {

FloatFault FaultOf(int flags) noexcept
{
    if (flags & FE_OVERFLOW) return FloatFault::Overflow;
    if (flags & FE_DIVBYZERO) return FloatFault::DivisionByZero;
    return FloatFault::InvalidOperation;
}

void ThrowFault(int flags) { throw FloatError(FaultOf(flags)); }

} // namespace platform::fp
