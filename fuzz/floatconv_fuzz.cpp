// StrToFloat and FloatToStr: never crash; every accepted text gives a finite
// value or reports overflow; formatting a finite double whose 15-digit
// rounding is within range, reading it back and formatting again gives the
// same text.
#include "platform/errors.h"
#include "platform/floatconv.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace platform;

namespace {

void RoundTrip(double d, const char* sep)
{
    if (!std::isfinite(d)) return;
    const std::string once = FloatToStr(d, sep);
    double back;
    try {
        back = StrToFloat(once, sep);
    } catch (const FloatError& e) {
        // Only a value that rounds past the largest double may overflow.
        if (e.fault() != FloatFault::Overflow || std::fabs(d) < 1.7976931348623e308) std::abort();
        return;
    }
    if (FloatToStr(back, sep) != once) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const char* sep = (data[0] & 1) ? "," : ".";
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        const double v = StrToFloat(text, sep);
        if (!std::isfinite(v)) std::abort();
        RoundTrip(v, sep);
    } catch (const ConversionError&) {
    } catch (const FloatError& e) {
        if (e.fault() != FloatFault::Overflow) std::abort();
    }
    if (size >= 9) {
        double d;
        std::memcpy(&d, data + 1, sizeof d);
        RoundTrip(d, sep);
    }
    return 0;
}
