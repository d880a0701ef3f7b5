#pragma once
// Text <-> double in the programs' own number format. The decimal separator is
// a parameter (the user's locale's in the windows), so nothing here depends on
// the C library's locale.

#include <string>
#include <string_view>

namespace platform {

// Accepts optional blanks around the number, an optional sign, digits with at
// most one decimal separator and at least one digit, and an optional exponent
// (E or e, optional sign, digits). Throws ConversionError for anything else,
// FloatError(Overflow) for a value beyond the range of a double; a value too
// small becomes a subnormal or zero.
double StrToFloat(std::string_view text, std::string_view decimalSeparator = ".");

// General format, at most 15 significant digits, no trailing zeros: fixed for
// 0.0001 <= |value| < 1E15 after rounding (and for 0), else "1.5E20", "1E-5".
std::string FloatToStr(double value, std::string_view decimalSeparator = ".");

// The same format with `digits` (1 to 17) significant digits: fixed for
// 0.0001 <= |value| < 10^digits after rounding, so that no digit shown is a
// filler zero. FloatToStr is FloatToStrDigits(value, 15).
std::string FloatToStrDigits(double value, int digits, std::string_view decimalSeparator = ".");

// to_chars' scientific text of a finite value ([-]d[.ddd]e[+-]xx) in that
// format: fixed while -4 <= exponent < fixedBelow, else d.dddEx, trailing
// zeros of the digits dropped.
std::string LayOutScientific(std::string_view sci, int fixedBelow, std::string_view decimalSeparator);

} // namespace platform
