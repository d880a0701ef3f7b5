// A parameter's slider: each position's value a short decimal, exactly the
// decimal of the range's steps.
#include "odesolve/formulas/parameter_slider.h"

#include "platform/floatconv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace odesolve {

namespace {

struct SliderCase {
    double from, to;
    int position;
    const char* text;
};

TEST(ParameterSlider, APositionsValueIsTheShortDecimalOfItsStep)
{
    const SliderCase cases[] = {
        {0, 1, 30, "0.3"},       {0, 1, 7, "0.07"},     {0, 10, 3, "0.3"},       {0, 10, 100, "10"},
        {0, 10, 0, "0"},         {-1, 1, 65, "0.3"},    {-1, 1, 35, "-0.3"},     {0.1, 0.2, 1, "0.101"},
        {10, 30, 50, "20"},      {10, 30, 51, "20.2"},  {0, 3, 1, "0.03"},       {0, 7, 33, "2.31"},
        {1.5, 2.5, 33, "1.83"},  {0, 1e-6, 1, "1E-8"},  {0, 2e20, 1, "2E18"},    {-5, -1, 100, "-1"},
        {0, 1, -4, "0"},         {0, 1, 140, "1"}, // clamped to the slider
        {0.1, 0.3, 100, "0.3"},
        // Ends beyond the exact decimals: the steps between them finite still.
        {-1e308, 1e308, 50, "0"}, {-1e308, 1e308, 75, "5E307"}, {-1e308, 1e308, 100, "1E308"},
    };
    for (const SliderCase& c : cases)
        EXPECT_EQ(SliderValueText(c.from, c.to, c.position, "."), c.text) << c.from << ".." << c.to << " @" << c.position;
    EXPECT_EQ(SliderValueText(0, 1, 25, ","), "0,25");
}

// Over ranges of whole numbers the value of position i is the decimal
// (100 from + i (to - from)) / 100: the text reads back as that quotient, rounded once.
TEST(ParameterSlider, EveryPositionReadsBackAsItsExactDecimal)
{
    for (const auto& [from, to] : {std::pair{0, 1}, std::pair{0, 10}, std::pair{-3, 7}, std::pair{2, 1000}}) {
        for (int i = 0; i <= kSliderSteps; ++i) {
            const std::string text = SliderValueText(from, to, i, ".");
            const double exact = (100.0 * from + i * static_cast<double>(to - from)) / 100.0;
            EXPECT_EQ(platform::StrToFloat(text, "."), exact) << text;
            EXPECT_LE(text.size(), 7u) << text;
        }
    }
}

TEST(ParameterSlider, AValueFindsItsNearestPosition)
{
    EXPECT_EQ(SliderPosition(0.3, 0, 1), 30);
    EXPECT_EQ(SliderPosition(0.304, 0, 1), 30);
    EXPECT_EQ(SliderPosition(0.306, 0, 1), 31);
    EXPECT_EQ(SliderPosition(-2, 0, 1), 0);
    EXPECT_EQ(SliderPosition(5, 0, 1), 100);
    EXPECT_EQ(SliderPosition(0.5, 1, 1), 0); // an empty range
    EXPECT_EQ(SliderPosition(std::nan(""), 0, 1), 0);
    EXPECT_EQ(SliderPosition(5e307, -1e308, 1e308), 75);
    EXPECT_EQ(SliderPosition(1e308, -1e308, 1e308), 100);
}

} // namespace

} // namespace odesolve
