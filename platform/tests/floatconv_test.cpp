/*
 * Pins down the conversion of floating point numbers to and from text, and their cut to 64-bit
 * integers, at the edges of what a double holds. Tables drive the single conversions, accepted,
 * refused and formatted. Sweeps then check what a table cannot list, such as a text reading back
 * to itself or agreement with a second formatter at each precision. Failures are told apart by
 * exception: a malformed text is a ConversionError, a value out of range a FloatError carrying its
 * fault.
 */
#include "platform/errors.h"
#include "platform/floatconv.h"
#include "platform/testing/c_general_format.h"
#include "platform/trunc.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using platform::ConversionError;
using platform::FloatError;
using platform::FloatFault;
using platform::FloatToStr;
using platform::StrToFloat;

namespace {

struct Accepted {
    const char* text;
    const char* separator;
    double value;
};

void PrintTo(const Accepted& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class StrToFloatAccepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(StrToFloatAccepts, ReadsTheValue)
{
    const Accepted& c = GetParam();
    const double v = StrToFloat(c.text, c.separator);
    EXPECT_EQ(v, c.value) << c.text;
    // -0.0 compares equal to 0.0, so only the sign bit shows that "-0" and "-1e-400" kept their
    // minus.
    EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.text;
}

// Values too small for a double become a signed zero instead of failing. A zero mantissa stays
// zero even with an exponent too big for 64 bits.
INSTANTIATE_TEST_SUITE_P(Table, StrToFloatAccepts, ::testing::Values(
    Accepted{"0", ".", 0.0},
    Accepted{"-0", ".", -0.0},
    Accepted{"  12.5  ", ".", 12.5},
    Accepted{"\t+3\t", ".", 3.0},
    Accepted{"-7.", ".", -7.0},
    Accepted{".5", ".", 0.5},
    Accepted{"1e3", ".", 1000.0},
    Accepted{"1E-3", ".", 0.001},
    Accepted{"2.5e+2", ".", 250.0},
    Accepted{"0.1", ".", 0.1},
    Accepted{"10.9", ".", 10.9},
    Accepted{"1,25", ",", 1.25},
    Accepted{"1.7976931348623157e308", ".", DBL_MAX},
    Accepted{"4.9e-324", ".", std::numeric_limits<double>::denorm_min()},
    Accepted{"1e-400", ".", 0.0},
    Accepted{"-1e-400", ".", -0.0},
    Accepted{"0e99999999999999999999", ".", 0.0},
    Accepted{"000123.4500", ".", 123.45}));

struct Refused {
    const char* text;
    const char* separator;
};

void PrintTo(const Refused& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class StrToFloatRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(StrToFloatRefuses, WithTheConversionMessage)
{
    const Refused& c = GetParam();
    try {
        StrToFloat(c.text, c.separator);
        FAIL() << "accepted '" << c.text << "'";
    } catch (const ConversionError& e) {
        EXPECT_EQ(std::string(e.what()), std::string("'") + c.text + "' is not a valid floating point value");
    }
}

// Among these are forms that C's strtod takes, such as "nan", "inf" and "0x1p3". Only the given
// separator counts: "1.5" fails when it is a comma, and "1,000" is no grouped thousand.
INSTANTIATE_TEST_SUITE_P(Table, StrToFloatRefuses, ::testing::Values(
    Refused{"", "."}, Refused{"   ", "."}, Refused{"Edit1", "."}, Refused{"nan", "."},
    Refused{"inf", "."}, Refused{"-INF", "."}, Refused{"0x1p3", "."}, Refused{"1.2.3", "."},
    Refused{".", "."}, Refused{"-", "."}, Refused{"+-1", "."}, Refused{"1e", "."},
    Refused{"1e+", "."}, Refused{"e5", "."}, Refused{"1 000", "."}, Refused{"1,000", "."},
    Refused{"1.5", ","}, Refused{"- 1", "."}, Refused{"1d", "."}, Refused{"١٢", "."},
    Refused{"12\xd0\x81", "."}));

TEST(StrToFloat, ValuesBeyondADoubleOverflow)
{
    // 1.8e308 lies just above DBL_MAX. In "100000e304" the exponent alone would fit, but the value
    // is 1e309, so mantissa and exponent must be judged together.
    for (const char* text : {"1e400", "-1e400", "1.8e308", "1e99999999999999999999", "100000e304"}) {
        try {
            StrToFloat(text);
            FAIL() << text;
        } catch (const FloatError& e) {
            EXPECT_EQ(e.Fault(), FloatFault::Overflow) << text;
            EXPECT_STREQ(e.what(), "Floating point overflow");
        }
    }
}

struct Formatted {
    double value;
    const char* separator;
    const char* text;
};

void PrintTo(const Formatted& c, std::ostream* os) { *os << c.text; }

class FloatToStrFormats : public ::testing::TestWithParam<Formatted> {};

TEST_P(FloatToStrFormats, AsThePlatformWritesIt)
{
    EXPECT_EQ(FloatToStr(GetParam().value, GetParam().separator), GetParam().text);
}

// Fifteen significant digits are kept, and the notation is chosen after rounding:
// 999999999999999.9 becomes 1E15, while 999999999999999 stays plain. On the small side 0.0001 is
// plain and 1e-5 is not. Negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(Table, FloatToStrFormats, ::testing::Values(
    Formatted{0.0, ".", "0"},
    Formatted{-0.0, ".", "0"},
    Formatted{0.1, ".", "0.1"},
    Formatted{1.0, ".", "1"},
    Formatted{-2.5, ".", "-2.5"},
    Formatted{1e-5, ".", "1E-5"},
    Formatted{0.0001, ".", "0.0001"},
    Formatted{0.00012345, ".", "0.00012345"},
    Formatted{1e15, ".", "1E15"},
    Formatted{999999999999999.0, ".", "999999999999999"},
    Formatted{999999999999999.9, ".", "1E15"},
    Formatted{123456789012345678.0, ".", "1.23456789012346E17"},
    Formatted{1.5e20, ".", "1.5E20"},
    Formatted{-2.5e-7, ".", "-2.5E-7"},
    Formatted{1.0 / 3.0, ".", "0.333333333333333"},
    Formatted{2.0 / 3.0, ",", "0,666666666666667"},
    Formatted{0.30000000000000004, ".", "0.3"},
    Formatted{DBL_MAX, ".", "1.79769313486232E308"},
    Formatted{std::numeric_limits<double>::denorm_min(), ".", "4.94065645841247E-324"},
    Formatted{-1234.5, ",", "-1234,5"}));

TEST(FloatToStr, ReadsBackToTheSameText)
{
    for (double v : {0.1, 1.0 / 7.0, 6.02214076e23, -1e-300, 12345.678, 5e-324}) {
        const std::string once = FloatToStr(v, ",");
        // Fifteen digits do not identify every double, so it is the text that must survive the
        // trip, not the exact value.
        EXPECT_EQ(FloatToStr(StrToFloat(once, ","), ","), once);
    }
}

TEST(FloatToStrDigits, RoundsAsCsPercentGDoesAtEveryPrecision)
{
    // The fixed seed gives the same values in each run, so a failure can be repeated.
    std::mt19937_64 random(20261221);
    // Several of these carry into a new power of ten: 9.99995 to four digits is 10, and
    // 0.000099995 to three is 0.0001, where the notation changes too.
    std::vector<double> values{0.0206953774467859, 9.99995, 99999.95, 0.000099995, 123456.0, -1e-5,
                               DBL_MAX, std::numeric_limits<double>::denorm_min(), 2.5, 0.5e-4};
    for (int i = 0; i < 2000; ++i) {
        double v;
        const std::uint64_t bits = random();
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v) && v != 0.0) values.push_back(v);
        // Integers from -1000000 to 1000000 scaled by 2 to the power of -60 to 19: short binary
        // fractions, some of which fall exactly halfway between two decimal roundings, as 2.5 does
        // at one digit.
        values.push_back(std::ldexp(static_cast<double>(random() % 2000001) - 1e6, static_cast<int>(random() % 80) - 60));
    }
    for (double v : values) {
        if (v == 0.0) continue;
        for (int digits = 1; digits <= 15; ++digits)
            ASSERT_EQ(platform::FloatToStrDigits(v, digits), platform::testing::CGeneralFormat(v, digits)) << v << " at " << digits;
        EXPECT_EQ(platform::FloatToStrDigits(v, 15, ","), FloatToStr(v, ","));
    }
}

TEST(Trunc, TowardsZeroWithinTheSixtyFourBitRange)
{
    EXPECT_EQ(platform::Trunc(10.9), 10);
    EXPECT_EQ(platform::Trunc(-10.9), -10);
    EXPECT_EQ(platform::Trunc(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
    // The largest double below 2^63, which is 1024 less. 2^63 itself is refused below, although
    // -2^63 is accepted: the 64-bit range has one more value on its negative side.
    EXPECT_EQ(platform::Trunc(9223372036854774784.0), 9223372036854774784LL);
    for (double v : {9223372036854775808.0, -9223372036854777856.0, 1e300,
                     std::numeric_limits<double>::quiet_NaN(), HUGE_VAL}) {
        try {
            platform::Trunc(v);
            FAIL() << v;
        } catch (const FloatError& e) {
            EXPECT_EQ(e.Fault(), FloatFault::InvalidOperation);
        }
    }
}

} // namespace
