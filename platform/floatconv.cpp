/*
 * Swaps the caller's decimal separator for a point on the way in and puts it back on the way out.
 * StrToFloat checks the syntax itself while it rebuilds the number for from_chars, and keeps a
 * rough decimal exponent to tell overflow from underflow. In the other direction to_chars does the
 * rounding, and LayOutScientific only arranges the digits it is given.
 */
#include "platform/floatconv.h"

#include "platform/errors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr std::int64_t kExponentCap = 1'000'000'000; // far beyond any double

} // namespace

double StrToFloat(std::string_view text, std::string_view decimalSeparator)
{
    const std::string original(text);
    std::size_t i = 0, end = text.size();
    while (i < end && IsBlank(text[i])) ++i;
    while (end > i && IsBlank(text[end - 1])) --end;

    // Rebuilt in the form from_chars reads: [-]digits[.digits][e[-]digits]
    std::string normal;
    normal.reserve(end - i + 2);
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // from_chars refuses a leading plus, so only a minus is copied.
    if (negative) normal.push_back('-');

    std::size_t digits = 0;
    bool separatorSeen = false;
    bool nonzeroSeen = false;
    std::int64_t magnitude = 0; // decimal exponent of the leading nonzero digit, roughly
    while (i < end) {
        const char c = text[i];
        if (IsDigit(c)) {
            normal.push_back(c);
            ++digits;
            // The value is 0.ddd times ten to the magnitude: 123.4 counts up to 3, 0.001 counts
            // down to -2.
            if (!nonzeroSeen && c != '0') nonzeroSeen = true;
            if (nonzeroSeen && !separatorSeen && magnitude < kExponentCap) ++magnitude;
            if (!nonzeroSeen && separatorSeen && magnitude > -kExponentCap) --magnitude;
            ++i;
        } else if (!separatorSeen && !decimalSeparator.empty()
                   && text.substr(i, decimalSeparator.size()) == decimalSeparator) {
            normal.push_back('.');
            separatorSeen = true;
            i += decimalSeparator.size();
        } else {
            break;
        }
    }
    // Either side of the separator may be empty: "5." and ".5" pass, "." alone does not.
    if (digits == 0) throw NotAFloat(original);

    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        normal.push_back('e');
        bool expNegative = false;
        if (i < end && (text[i] == '+' || text[i] == '-')) {
            expNegative = text[i] == '-';
            if (expNegative) normal.push_back('-');
            ++i;
        }
        std::size_t expDigits = 0;
        std::int64_t exponent = 0;
        while (i < end && IsDigit(text[i])) {
            normal.push_back(text[i]);
            // The cap is tested before the multiplication, so the exponent stays below 10^10
            // however many digits follow, and adding it to magnitude cannot overflow.
            if (exponent < kExponentCap) exponent = exponent * 10 + (text[i] - '0');
            ++expDigits;
            ++i;
        }
        if (expDigits == 0) throw NotAFloat(original);
        magnitude += expNegative ? -exponent : exponent;
    }
    if (i != end) throw NotAFloat(original);

    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value,
                                           std::chars_format::general);
    if (ptr != normal.data() + normal.size()) throw NotAFloat(original);
    // The error code is the same at both ends, so the sign of magnitude decides: 1E400 reaches 401
    // and throws, 1E-400 reaches -399 and becomes a zero that keeps its sign.
    if (ec == std::errc::result_out_of_range) {
        // from_chars reports both ends of the range; only the top one is an error.
        if (nonzeroSeen && magnitude > 0) throw FloatError(FloatFault::Overflow);
        return negative ? -0.0 : 0.0;
    }
    if (ec != std::errc()) throw NotAFloat(original);
    return value;
}

std::string FloatToStr(double value, std::string_view decimalSeparator)
{
    return FloatToStrDigits(value, 15, decimalSeparator);
}

std::string FloatToStrDigits(double value, int digits, std::string_view decimalSeparator)
{
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    // Catches -0.0 too, which to_chars would write with a minus.
    if (value == 0.0) return "0";
    digits = std::clamp(digits, 1, 17);

    // The significant digits, rounded once: d.ddd...e[+-]x
    char buf[64];
    // The precision counts digits after the point only, hence one less. With at most 17 digits the
    // text always fits the buffer.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, digits - 1);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));

    // The layout is chosen from the rounded exponent: 999.6 at 3 digits is 1.00e+03, and as 3 is
    // not below 3 it becomes "1E3".
    return LayOutScientific(sci, digits, decimalSeparator);
}

std::string LayOutScientific(std::string_view sci, int fixedBelow, std::string_view decimalSeparator)
{
    std::string out;
    // Relies on a non-empty text with an 'e' and an exponent after it; nothing below checks for
    // them.
    if (sci.front() == '-') {
        out.push_back('-');
        sci.remove_prefix(1);
    }
    const std::size_t ePos = sci.find('e');
    std::string mantissa;
    for (char c : sci.substr(0, ePos))
        if (IsDigit(c)) mantissa.push_back(c);
    int exponent = 0;
    std::string_view expText = sci.substr(ePos + 1);
    // from_chars would stop at the plus and leave the exponent at 0.
    if (expText.front() == '+') expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();

    if (exponent >= -4 && exponent < fixedBelow) {
        if (exponent >= 0) {
            // 1.5e+03 has 4 integer digits, so "15" is padded to "1500"; 1.2345e+02 has 3 and
            // splits into "123" and "45".
            const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
            if (mantissa.size() <= intDigits) {
                out += mantissa;
                out.append(intDigits - mantissa.size(), '0');
            } else {
                out.append(mantissa, 0, intDigits);
                out += decimalSeparator;
                out.append(mantissa, intDigits);
            }
        } else {
            out.push_back('0');
            out += decimalSeparator;
            // 1.5e-03 needs two zeros after the separator: "0.0015".
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += mantissa;
        }
        return out;
    }

    out.push_back(mantissa[0]);
    if (mantissa.size() > 1) {
        out += decimalSeparator;
        out.append(mantissa, 1);
    }
    out.push_back('E');
    // Printing the number afresh drops the plus and the padding: e+20 becomes E20, e-05 becomes
    // E-5.
    out += std::to_string(exponent);
    return out;
}

} // namespace platform
