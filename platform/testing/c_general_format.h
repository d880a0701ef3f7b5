#pragma once
// The C library's general format, the reference the number formatting is
// checked against: snprintf's "%.*G" (in the C locale's "."), its exponent
// written as the programs write it ("E+05" -> "E5"). Header only, so the
// fuzzers use it without the test libraries.

#include <cstdio>
#include <string>

namespace platform::testing {

inline std::string CGeneralFormat(double value, int digits)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", digits, value);
    std::string text(buf);
    const std::size_t e = text.find('E');
    if (e == std::string::npos) return text;
    std::string exponent = text.substr(e + 1);
    const bool negative = exponent[0] == '-';
    exponent.erase(0, exponent.find_first_not_of("+-0"));
    return text.substr(0, e + 1) + (negative ? "-" : "") + exponent;
}

} // namespace platform::testing
