/*
 * Checks that FloatToStrShortest writes the fewest digits that read back as the same double. A
 * table fixes the exact text at the edges of the format, and a random sweep covers the rest. Both
 * read the text back twice, through StrToFloat and through the C library, so that an error shared
 * by the writer and its own reader would still show.
 */
#include "platform/floatconv.h"
#include "platform/shortestfloat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

using platform::FloatToStr;
using platform::FloatToStrShortest;
using platform::StrToFloat;

namespace {

// The C library's reading, with "." in place of the separator.
double ReadByC(std::string text, const std::string& sep)
{
    // Only the first separator is replaced, as a number has at most one. Text without one, such as
    // "5E-324", goes to strtod unchanged.
    if (const std::size_t at = text.find(sep); sep != "." && at != std::string::npos) text.replace(at, sep.size(), ".");
    return std::strtod(text.c_str(), nullptr);
}

void ExpectReadsBack(double value, const std::string& sep)
{
    const std::string text = FloatToStrShortest(value, sep);
    // Bits are compared rather than values because 0.0 == -0.0 holds, and a lost sign would pass.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(StrToFloat(text, sep)), std::bit_cast<std::uint64_t>(value)) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(ReadByC(text, sep)), std::bit_cast<std::uint64_t>(value)) << text;
}

struct Shortest {
    double value;
    const char* sep;
    const char* text;
};

// GoogleTest finds this by argument lookup and shows the expected text for a failing case instead
// of the bytes of the struct.
void PrintTo(const Shortest& s, std::ostream* os) { *os << s.text; }

class FloatToStrShortestCase : public ::testing::TestWithParam<Shortest> {};

TEST_P(FloatToStrShortestCase, WritesTheFewestDigitsThatReadBack)
{
    const Shortest& s = GetParam();
    EXPECT_EQ(FloatToStrShortest(s.value, s.sep), s.text);
    ExpectReadsBack(s.value, s.sep);
}

// Some neighbours mark where the form changes: 0.0001 is fixed but 1e-5 has an exponent, and
// 999999999999999.9 is fixed but 1e15 has an exponent.
INSTANTIATE_TEST_SUITE_P(Table, FloatToStrShortestCase, ::testing::Values(
    Shortest{0.1 + 0.2, ".", "0.30000000000000004"},
    Shortest{0.1 + 0.2, ",", "0,30000000000000004"},
    Shortest{0.3, ".", "0.3"},
    Shortest{DBL_MAX, ".", "1.7976931348623157E308"},
    Shortest{-DBL_MAX, ",", "-1,7976931348623157E308"},
    Shortest{0.0, ".", "0"},
    Shortest{-0.0, ".", "-0"},
    Shortest{std::numeric_limits<double>::denorm_min(), ".", "5E-324"},
    Shortest{-std::numeric_limits<double>::denorm_min(), ".", "-5E-324"},
    Shortest{DBL_MIN, ".", "2.2250738585072014E-308"},
    Shortest{4e-320, ".", "4E-320"},
    Shortest{1e-5, ".", "1E-5"},
    Shortest{0.0001, ".", "0.0001"},
    Shortest{0.00012345678901234567, ".", "0.00012345678901234567"},
    Shortest{123456789.0, ".", "123456789"},
    Shortest{1.0 / 3.0, ".", "0.3333333333333333"},
    Shortest{-2.0 / 3.0, ",", "-0,6666666666666666"},
    Shortest{-1.25, ".", "-1.25"},
    Shortest{100.0, ".", "100"},
    Shortest{999999999999999.9, ".", "999999999999999.9"},
    Shortest{1e15, ".", "1E15"},
    Shortest{1234567890123456.0, ".", "1.234567890123456E15"},
    Shortest{2e20, ".", "2E20"},
    Shortest{0.000746590677675535, ".", "0.000746590677675535"},
    Shortest{std::exp(1.0), ".", "2.718281828459045"}));

TEST(FloatToStrShortest, NonFiniteValuesAreWrittenAsFloatToStrWritesThem)
{
    EXPECT_EQ(FloatToStrShortest(std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(FloatToStrShortest(INFINITY), "INF");
    EXPECT_EQ(FloatToStrShortest(-INFINITY), "-INF");
}

// Over doubles of every exponent: the text reads back bit for bit, no fewer
// digits would (C's rounding to fewer digits reads as another double), and
// where FloatToStr's 15 digits already read back the two texts are the same.
TEST(FloatToStrShortest, EveryDoubleReadsBackFromTheFewestDigitsInFloatToStrsFormat)
{
    // A fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937_64 random(20261221);
    // Powers of ten from 1e-7 to 1e18 reach past both ends of the fixed form, 0.0001 and 1e15.
    std::uniform_real_distribution<double> decades(-7, 18);
    for (int i = 0; i < 40000; ++i) {
        // Any bit pattern, or a value near the fixed form's range.
        const double value = i % 4 < 2 ? std::bit_cast<double>(random())
                                       : (i % 4 == 2 ? 1 : -1) * std::pow(10.0, decades(random));
        // A random pattern with all exponent bits set is an infinity or a NaN, which has no digits
        // to count.
        if (!std::isfinite(value)) continue;
        const std::string sep = i % 2 ? "," : ".";
        const std::string text = FloatToStrShortest(value, sep);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(StrToFloat(text, sep)), std::bit_cast<std::uint64_t>(value)) << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(ReadByC(text, sep)), std::bit_cast<std::uint64_t>(value)) << text;

        const std::string mantissa = text.substr(0, text.find('E'));
        // Counts significant digits: zeros before the first other digit are skipped, so "0.00012"
        // has 2, and in "100" the trailing zeros are taken off again below, which leaves 1.
        int digits = 0;
        bool leading = true;
        for (char c : mantissa)
            if (c >= '0' && c <= '9' && !(leading && c == '0')) {
                leading = false;
                ++digits;
            }
        // Trailing zeros of a whole number in fixed form are not significant.
        if (mantissa.find(sep) == std::string::npos)
            for (auto c = mantissa.rbegin(); c != mantissa.rend() && *c == '0' && digits > 1; ++c) --digits;
        // 17 significant digits are enough to tell any two doubles apart.
        ASSERT_LE(digits, 17) << text;
        if (digits > 1) {
            char fewer[64];
            // %e writes one digit before the point, so a precision of digits - 2 gives one digit
            // fewer in all. For 0.30000000000000004 that is 16 digits instead of 17, which read
            // back as 0.3, another double.
            std::snprintf(fewer, sizeof fewer, "%.*e", digits - 2, value);
            ASSERT_NE(std::strtod(fewer, nullptr), value) << text << " and " << fewer;
        }
        const std::string memo = FloatToStr(value, sep);
        // Zero is left out because == cannot tell 0 from -0, so a match would not prove that the
        // sign was kept.
        if (StrToFloat(memo, sep) == value && value != 0.0) {
            ASSERT_EQ(text, memo);
        }
    }
}

} // namespace
