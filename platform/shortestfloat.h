#pragma once
// The shortest text that reads back to the same double, for texts a user
// copies and may paste into a box: FloatToStr's format (fixed for
// 0.0001 <= |value| < 1E15, else "1.7976931348623157E308", "1E-5"), with as
// many significant digits as the value needs (at most 17) rather than 15.

#include <string>
#include <string_view>

namespace platform {

// StrToFloat(FloatToStrShortest(v, sep), sep) is v bit for bit for every
// finite v, -0 ("-0") included; "NAN", "INF" and "-INF" as FloatToStr writes them.
std::string FloatToStrShortest(double value, std::string_view decimalSeparator = ".");

} // namespace platform
