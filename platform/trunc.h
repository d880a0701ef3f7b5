#pragma once
// Truncation of a number towards zero to a 64-bit integer; a value beyond
// that range (or not a number) is an invalid operation.

#include "platform/errors.h"

#include <cmath>
#include <cstdint>

namespace platform {

inline std::int64_t Trunc(double value)
{
    // Doubles are spaced 2048 apart near 2^63, so [-2^63, 2^63) is exactly
    // the set whose truncation fits.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(value >= -kLimit && value < kLimit)) throw FloatError(FloatFault::InvalidOperation);
    return static_cast<std::int64_t>(std::trunc(value));
}

} // namespace platform
