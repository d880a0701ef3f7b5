#include "odesolve/formulas/parameter_slider.h"

#include "platform/floatconv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace odesolve {

namespace {

using Wide = __int128;

// value == digits * 10^exponent, digits the shortest that reads back as value.
struct Decimal {
    Wide digits = 0;
    int exponent = 0;
    int length = 0; // of digits, in decimal
};

bool ToDecimal(double value, Decimal& out)
{
    char buffer[40];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (ec != std::errc()) return false;
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = text.find('e');
    bool negative = false;
    for (std::size_t i = 0; i < e; ++i) {
        const char c = text[i];
        if (c == '-') negative = true;
        if (c < '0' || c > '9') continue;
        out.digits = out.digits * 10 + (c - '0');
        ++out.length;
    }
    int exponent = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    out.exponent = exponent - (out.length - 1);
    if (negative) out.digits = -out.digits;
    return true;
}

Wide Power10(int n)
{
    Wide p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

constexpr int kMaxDigits = 17; // what a double's shortest text may need
constexpr int kWideDigits = 34; // well inside __int128 with room for * 100

} // namespace

std::string SliderValueText(double from, double to, int position, const std::string& sep)
{
    position = std::clamp(position, 0, kSliderSteps);
    // Where the exact decimal does not serve: the ends as they are, and
    // between them a blend that no range of finite ends overflows.
    const double t = static_cast<double>(position) / kSliderSteps;
    const double nearest = position == 0 ? from : position == kSliderSteps ? to : from * (1 - t) + to * t;
    Decimal a, b;
    if (!std::isfinite(from) || !std::isfinite(to) || !ToDecimal(from, a) || !ToDecimal(to, b))
        return platform::FloatToStr(nearest, sep);
    // Both ends as whole numbers of 10^-decimals, the positions exact in 10^-(decimals + 2).
    const int decimals = std::max({0, -a.exponent, -b.exponent});
    if (a.length + a.exponent + decimals > kWideDigits || b.length + b.exponent + decimals > kWideDigits)
        return platform::FloatToStr(nearest, sep);
    const Wide low = a.digits * Power10(a.exponent + decimals);
    const Wide high = b.digits * Power10(b.exponent + decimals);
    Wide n = low * kSliderSteps + (high - low) * position;
    if (n == 0) return "0";
    int scale = decimals + 2; // value = n * 10^-scale
    while (n % 10 == 0) {
        n /= 10;
        --scale;
    }
    const bool negative = n < 0;
    std::string digits;
    for (Wide m = negative ? -n : n; m > 0; m /= 10) digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    if (static_cast<int>(digits.size()) > kMaxDigits) return platform::FloatToStr(nearest, sep);
    std::string sci = negative ? "-" : "";
    sci += digits[0];
    if (digits.size() > 1) {
        sci += '.';
        sci.append(digits, 1, std::string::npos);
    }
    sci += 'e';
    sci += std::to_string(static_cast<int>(digits.size()) - 1 - scale);
    return platform::LayOutScientific(sci, 15, sep); // as FloatToStr lays numbers out
}

int SliderPosition(double value, double from, double to)
{
    if (!(to > from) || std::isnan(value)) return 0;
    // In halves: the width of a range of finite ends stays finite.
    const double at = (value / 2 - from / 2) / (to / 2 - from / 2) * kSliderSteps;
    if (!(at > 0)) return 0;
    if (!(at < kSliderSteps)) return kSliderSteps;
    return static_cast<int>(std::lround(at));
}

} // namespace odesolve
