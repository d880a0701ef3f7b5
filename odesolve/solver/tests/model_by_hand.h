#pragma once
// The built-in model's run written by hand: x and y1..y3 in locals, the same
// operations in the same order as the stepping does them, no checks, no rows.
// The stages' x is left out: the model does not read it.

#include <array>
#include <cstdint>

namespace odesolve {

// {x, y1, y2, y3} after `steps` steps from {low, y1, y2, y3} to upper.
inline std::array<double, 4> ModelByHand(double low, double upper, std::int64_t steps, double y1, double y2,
                                         double y3)
{
    const double h = (upper - low) / static_cast<double>(steps);
    double x = low;
    const auto d1 = [](double a1, double a3) { return ((1.0 - a3) * 0.135 - a1) / 1.2; };
    const auto d2 = [](double f1, double a1, double a2) { return (f1 * 1.0 + a1 - a2) / 0.5; };
    for (std::int64_t n = 0; n < steps; ++n) {
        const double f1 = d1(y1, y3);
        const double k11 = h * f1, k12 = h * d2(f1, y1, y2), k13 = h * y2;
        double s1 = y1 + 0.5 * k11, s2 = y2 + 0.5 * k12, s3 = y3 + 0.5 * k13;
        const double g1 = d1(s1, s3);
        const double k21 = h * g1, k22 = h * d2(g1, s1, s2), k23 = h * s2;
        s1 = y1 + 0.5 * k21, s2 = y2 + 0.5 * k22, s3 = y3 + 0.5 * k23;
        const double e1 = d1(s1, s3);
        const double k31 = h * e1, k32 = h * d2(e1, s1, s2), k33 = h * s2;
        s1 = y1 + k31, s2 = y2 + k32, s3 = y3 + k33;
        const double c1 = d1(s1, s3);
        const double k41 = h * c1, k42 = h * d2(c1, s1, s2), k43 = h * s2;
        y1 = y1 + (k11 + 2.0 * k21 + 2.0 * k31 + k41) / 6.0;
        y2 = y2 + (k12 + 2.0 * k22 + 2.0 * k32 + k42) / 6.0;
        y3 = y3 + (k13 + 2.0 * k23 + 2.0 * k33 + k43) / 6.0;
        x = x + h;
    }
    return {x, y1, y2, y3};
}

} // namespace odesolve
