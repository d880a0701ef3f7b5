#include "platform/shortestfloat.h"

#include "platform/floatconv.h"

#include <charconv>
#include <cmath>

namespace platform {

std::string FloatToStrShortest(double value, std::string_view decimalSeparator)
{
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";

    // to_chars without a precision gives the fewest digits that read back:
    // [-]d[.ddd]e[+-]xx
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));

    // Fixed notation below the exponent 15, as FloatToStr writes.
    return LayOutScientific(sci, 15, decimalSeparator);
}

} // namespace platform
