// StrToFloat and FloatToStr against the C library: a text is accepted exactly
// when it is a decimal number in the documented form (checked here with a
// pattern of its own), and then its value is strtod's in the C locale, bit
// for bit, once the separator is mapped to "."; a value beyond the range of a
// double is the overflow error and nothing else. Formatting a finite double
// whose 15-digit rounding is within range, reading it back and formatting
// again gives the same text. With fewer digits, the text is C's %G at that
// precision, its exponent written the platform's way.
#include "platform/errors.h"
#include "platform/floatconv.h"
#include "platform/testing/c_general_format.h"

#include <locale.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

using namespace platform;

namespace {

// The decimal separators the programs meet: ".", "," and the Arabic "٫" (two bytes).
const char* const kSeparators[] = {".", ",", "\xd9\xab"};

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

const std::regex& Form(std::size_t which)
{
    static const std::regex forms[] = {
        std::regex(R"([ \t]*[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?[ \t]*)"),
        std::regex(R"([ \t]*[+-]?([0-9]+(,[0-9]*)?|,[0-9]+)([eE][+-]?[0-9]+)?[ \t]*)"),
        std::regex("[ \\t]*[+-]?([0-9]+(\xd9\xab[0-9]*)?|\xd9\xab[0-9]+)([eE][+-]?[0-9]+)?[ \\t]*"),
    };
    return forms[which];
}

// The value the C library reads from an accepted text: the separator as ".".
double CLibraryValue(const std::string& text, const char* sep)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    std::string plain = text;
    const std::size_t at = plain.find(sep);
    if (at != std::string::npos) plain.replace(at, std::strlen(sep), ".");
    char* end = nullptr;
    const double v = strtod_l(plain.c_str(), &end, c);
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') std::abort(); // the pattern let through what strtod does not read
    return v;
}

void RoundTrip(double d, const char* sep)
{
    if (!std::isfinite(d)) return;
    const std::string once = FloatToStr(d, sep);
    double back;
    try {
        back = StrToFloat(once, sep);
    } catch (const FloatError& e) {
        // Only a value that rounds past the largest double may overflow.
        if (e.Fault() != FloatFault::Overflow || std::fabs(d) < 1.7976931348623e308) std::abort();
        return;
    }
    if (FloatToStr(back, sep) != once) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::size_t which = data[0] % 3;
    const char* sep = kSeparators[which];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const bool wellFormed = text.find('\0') == std::string::npos && std::regex_match(text, Form(which));
    try {
        const double v = StrToFloat(text, sep);
        if (!wellFormed) std::abort();
        if (!SameBits(v, CLibraryValue(text, sep))) std::abort();
        RoundTrip(v, sep);
    } catch (const ConversionError&) {
        if (wellFormed) std::abort();
    } catch (const FloatError& e) {
        if (e.Fault() != FloatFault::Overflow || !wellFormed) std::abort();
        if (!std::isinf(CLibraryValue(text, sep))) std::abort();
    }
    if (size >= 9) {
        double d;
        std::memcpy(&d, data + 1, sizeof d);
        RoundTrip(d, sep);
        const int digits = data[0] / 3 % 15 + 1;
        if (std::isfinite(d) && d != 0.0 && FloatToStrDigits(d, digits) != platform::testing::CGeneralFormat(d, digits))
            std::abort();
    }
    return 0;
}
