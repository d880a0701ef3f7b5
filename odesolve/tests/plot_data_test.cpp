/*
 * Checks how MakePlot turns solution rows into named curves, an x range and one or two value axes.
 * Rows builds the matrix from a formula, so each test knows the points and extremes to expect. The
 * cases go from plain curves to reversed, very unequal, flat and nearly overflowing values.
 */
#include "odesolve/plot_data.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TSolutionMatrix Rows(int count, double x0, double dx, double (*y)(int eq, double x))
{
    TSolutionMatrix rows{};
    for (int r = 0; r < count; ++r) {
        rows[r][0] = x0 + r * dx;
        for (int e = 1; e <= 10; ++e) rows[r][e] = y(e, rows[r][0]);
    }
    return rows;
}

TEST(MakePlot, OneCurvePerEquationOverTheReturnedRows)
{
    const auto rows = Rows(5, 0.0, 0.5, [](int e, double x) { return e * x; });
    // A return count of 4 means five rows, since the starting row is included; y3 peaks at 3 * 2.0
    // = 6, which the padded left range must pass.
    const PlotData plot = MakePlot(rows, 4, 3);
    ASSERT_EQ(plot.curves.size(), 3u);
    EXPECT_EQ(plot.curves[0].name, "y1");
    EXPECT_EQ(plot.curves[2].name, "y3");
    ASSERT_EQ(plot.curves[1].points.size(), 5u);
    EXPECT_EQ(plot.curves[1].points[4], (std::pair{2.0, 4.0}));
    EXPECT_EQ(plot.x.min, 0.0);
    EXPECT_EQ(plot.x.max, 2.0);
    EXPECT_LT(plot.left.min, 0.0);
    EXPECT_GT(plot.left.max, 6.0);
    EXPECT_FALSE(plot.hasRightAxis);
}

TEST(MakePlot, ABackwardsIntervalAndASingleIntervalStayReadable)
{
    const auto back = Rows(2, 10.0, -10.0, [](int, double x) { return x; });
    const PlotData plot = MakePlot(back, 1, 1);
    ASSERT_EQ(plot.curves[0].points.size(), 2u);
    EXPECT_EQ(plot.x.min, 0.0);
    EXPECT_EQ(plot.x.max, 10.0);
    EXPECT_LE(plot.left.min, 0.0);
    EXPECT_GE(plot.left.max, 10.0);
}

TEST(MakePlot, FlatCurvesGetABandAndTinyCurvesTheirOwnAxis)
{
    // On the scale of y1, which reaches 2e9, the 2e-6 peak of y2 would look like zero, so y2 needs
    // the right axis.
    const auto rows = Rows(3, 0.0, 1.0, [](int e, double x) {
        return e == 1 ? 1e9 * x : e == 2 ? 1e-6 * x : 0.0;
    });
    const PlotData plot = MakePlot(rows, 2, 3);
    EXPECT_FALSE(plot.curves[0].onRightAxis);
    EXPECT_TRUE(plot.curves[1].onRightAxis);
    EXPECT_FALSE(plot.curves[2].onRightAxis); // zero all along: at home on any axis
    ASSERT_TRUE(plot.hasRightAxis);
    EXPECT_LE(plot.right.min, 0.0);
    EXPECT_GE(plot.right.max, 2e-6);
    EXPECT_LT(plot.right.max, 1e-5);

    const auto zero = Rows(3, 0.0, 1.0, [](int, double) { return 0.0; });
    const PlotData flat = MakePlot(zero, 2, 2);
    EXPECT_LT(flat.left.min, 0.0);
    EXPECT_GT(flat.left.max, 0.0);
    // The span of 3.4e308 exceeds the largest double, so a plain max - min would be infinite.
    const AxisRange huge = PaddedRange(-1.7e308, 1.7e308);
    EXPECT_TRUE(std::isfinite(huge.min) && std::isfinite(huge.max));
}

} // namespace
