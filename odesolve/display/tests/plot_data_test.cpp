#include "odesolve/display/plot_data.h"

#include "platform/floatconv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace odesolve {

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

std::vector<std::string> Labels(const PlotAxis& axis)
{
    std::vector<std::string> out;
    for (const AxisTick& t : axis.ticks) out.push_back(t.label);
    return out;
}

std::string Joined(const PlotAxis& axis)
{
    std::string out;
    for (const AxisTick& t : axis.ticks) out += t.label + " ";
    return out;
}

// What any fitted axis must give a reader: finite, ascending, evenly spaced
// ticks with distinct labels, and the data inside the drawn range.
void ExpectReadable(const PlotAxis& axis, double lo, double hi)
{
    ASSERT_GE(axis.ticks.size(), 2u);
    EXPECT_LE(axis.ticks.size(), 12u);
    EXPECT_TRUE(std::isfinite(axis.min) && std::isfinite(axis.max));
    EXPECT_LT(axis.min, axis.max);
    std::set<std::string> seen;
    const double step = axis.ticks[1].value - axis.ticks[0].value;
    for (std::size_t i = 0; i < axis.ticks.size(); ++i) {
        const AxisTick& t = axis.ticks[i];
        EXPECT_TRUE(std::isfinite(t.value));
        EXPECT_GE(t.value, axis.min);
        EXPECT_LE(t.value, axis.max);
        EXPECT_TRUE(seen.insert(t.label).second) << "repeated label " << t.label;
        EXPECT_EQ(t.label.find_first_of("NI"), std::string::npos) << t.label;
        if (i > 0) {
            EXPECT_NEAR(t.value - axis.ticks[i - 1].value, step, step * 1e-9);
        }
    }
    EXPECT_GE(axis.ToDisplay(std::min(lo, hi)), axis.min - step * 1e-9);
    EXPECT_LE(axis.ToDisplay(std::max(lo, hi)), axis.max + step * 1e-9);
    // Neither a hair's breadth of data on a wide axis nor the other way round.
    const double dataSpan = axis.ToDisplay(std::max(lo, hi)) - axis.ToDisplay(std::min(lo, hi));
    if (lo != hi) {
        EXPECT_GE(dataSpan, (axis.max - axis.min) * 0.4);
        // At most 5 % of the axis empty at either end.
        const double span = axis.max - axis.min;
        EXPECT_LE(axis.ToDisplay(std::min(lo, hi)) - axis.min, 0.05 * span);
        EXPECT_LE(axis.max - axis.ToDisplay(std::max(lo, hi)), 0.05 * span);
    }
    // Each label names the value where it stands, in a value a double holds,
    // and one format for all: with an exponent or without.
    std::size_t withExponent = 0, zeros = 0;
    for (const AxisTick& t : axis.ticks) {
        const double named = axis.ToDisplay(platform::StrToFloat(t.label) + axis.offset);
        EXPECT_NEAR(named, t.value, step * 0.02) << t.label;
        withExponent += t.label.find('E') != std::string::npos;
        zeros += t.label == "0";
    }
    EXPECT_TRUE(withExponent == 0 || withExponent + zeros == axis.ticks.size()) << Joined(axis);
}

struct RangeCase {
    double lo, hi;
    std::vector<std::string> labels; // empty: only the general checks
    std::string offsetText;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << "[" << c.lo << ", " << c.hi << "]"; }

class FitAxisRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(FitAxisRanges, GiveRoundDistinctTicksAroundTheData)
{
    const RangeCase& c = GetParam();
    const PlotAxis axis = FitAxis(c.lo, c.hi);
    ExpectReadable(axis, c.lo, c.hi);
    if (!c.labels.empty()) {
        EXPECT_EQ(Labels(axis), c.labels);
    }
    EXPECT_EQ(axis.offsetText, c.offsetText);
    const double lo = std::min(c.lo, c.hi), hi = std::max(c.lo, c.hi);
    if (lo < 0 && hi > 0) {
        bool zero = false;
        for (const AxisTick& t : axis.ticks) zero |= t.label == "0" && axis.ToDisplay(0) == t.value;
        EXPECT_TRUE(zero) << "no tick at zero";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FitAxisRanges, ::testing::Values(
    RangeCase{0, 15, {"0", "5", "10", "15"}, ""},
    RangeCase{0, 0.001, {"0", "0.0002", "0.0004", "0.0006", "0.0008", "0.001"}, ""},
    RangeCase{0, 2, {"0", "0.5", "1", "1.5", "2"}, ""},
    RangeCase{0, 1e-12, {"0", "2E-13", "4E-13", "6E-13", "8E-13", "1E-12"}, ""},
    RangeCase{0, 1e-10, {"0", "2E-11", "4E-11", "6E-11", "8E-11", "1E-10"}, ""},
    // No round value between has a double: the ends are the ticks.
    RangeCase{0, 5e-324, {"0", "5E-324"}, ""},
    RangeCase{1e-320, 2e-320, {}, ""},
    // Doubles near 1E15 are 0.125 apart: 1E15 + 0.2 is none of them.
    RangeCase{1e15, 1000000000000001.0, {"0", "0.5", "1"}, " - 1E15"},
    RangeCase{-1000000000000001.0, -1e15, {"-1", "-0.5", "0"}, " + 1E15"},
    RangeCase{10, 0, {"0", "2", "4", "6", "8", "10"}, ""},
    RangeCase{-3, 7, {"-2", "0", "2", "4", "6"}, ""},
    RangeCase{-2.7755575615628914e-17, 0.11, {"0", "0.05", "0.1"}, ""},
    RangeCase{0.1, 0.3, {"0.1", "0.15", "0.2", "0.25", "0.3"}, ""},
    RangeCase{-1.7e308, 1.7e308, {"-1E308", "0", "1E308"}, ""},
    RangeCase{9e14, 1.1e15, {"9E14", "9.5E14", "1E15", "1.05E15", "1.1E15"}, ""},
    RangeCase{5, 5, {"4.9", "4.95", "5", "5.05", "5.1"}, ""},
    RangeCase{0, 0, {"-1", "-0.5", "0", "0.5", "1"}, ""},
    RangeCase{5e-324, 5e-324, {}, ""},
    RangeCase{1.7e308, 1.7e308, {}, ""}));

TEST(FitAxis, LabelsUseTheDecimalSeparatorAndNonFiniteEndsGiveTheDefault)
{
    EXPECT_EQ(Labels(FitAxis(0, 2, ",")), (std::vector<std::string>{"0", "0,5", "1", "1,5", "2"}));
    const PlotAxis axis = FitAxis(NAN, INFINITY);
    ExpectReadable(axis, 0, 1);
}

TEST(MakePlot, OneCurvePerEquationOverTheReturnedRows)
{
    const auto rows = Rows(5, 0.0, 0.5, [](int e, double x) { return e * x; });
    const PlotData plot = MakePlot(rows, 4, 3);
    ASSERT_EQ(plot.curves.size(), 3u);
    EXPECT_EQ(plot.curves[0].name, "y1");
    EXPECT_EQ(plot.curves[2].name, "y3");
    ASSERT_EQ(plot.curves[1].points.size(), 5u);
    EXPECT_EQ(plot.curves[1].points[4], (std::pair{2.0, 4.0}));
    EXPECT_EQ(plot.horizontalName, "x");
    ExpectReadable(plot.x, 0.0, 2.0);
    EXPECT_LE(plot.left.min, 0.0);
    EXPECT_GE(plot.left.max, 6.0);
    EXPECT_FALSE(plot.hasRightAxis);
}

TEST(MakePlot, ABackwardsIntervalAndASingleIntervalStayReadable)
{
    const auto back = Rows(2, 10.0, -10.0, [](int, double x) { return x; });
    const PlotData plot = MakePlot(back, 1, 1);
    ASSERT_EQ(plot.curves[0].points.size(), 2u);
    ExpectReadable(plot.x, 0.0, 10.0);
    EXPECT_LE(plot.left.min, 0.0);
    EXPECT_GE(plot.left.max, 10.0);
}

TEST(MakePlot, FlatCurvesGetABandAndTinyCurvesTheirOwnAxis)
{
    const auto rows = Rows(3, 0.0, 1.0, [](int e, double x) {
        return e == 1 ? 1e9 * x : e == 2 ? 1e-6 * x : 0.0;
    });
    const PlotData plot = MakePlot(rows, 2, 3);
    EXPECT_FALSE(plot.curves[0].onRightAxis);
    EXPECT_TRUE(plot.curves[1].onRightAxis);
    EXPECT_FALSE(plot.curves[2].onRightAxis); // zero all along: at home on any axis
    ASSERT_TRUE(plot.hasRightAxis);
    ExpectReadable(plot.right, 0, 2e-6);
    EXPECT_EQ(plot.right.ticks.front().label, "0");
    EXPECT_EQ(plot.right.ticks.back().label, "2E-6");

    const auto zero = Rows(3, 0.0, 1.0, [](int, double) { return 0.0; });
    const PlotData flat = MakePlot(zero, 2, 2);
    EXPECT_LT(flat.left.min, 0.0);
    EXPECT_GT(flat.left.max, 0.0);
}

TEST(MakePlot, LongHorizontalLabelsGetFewerTicksToStandSideBySide)
{
    const auto tiny = Rows(5, 1e-320, 2.5e-321, [](int, double x) { return x; });
    const PlotData plot = MakePlot(tiny, 4, 1);
    ExpectReadable(plot.x, tiny[0][0], tiny[4][0]);
    EXPECT_LE(plot.x.ticks.size(), 4u);
    EXPECT_EQ(plot.x.ticks.back().label, "2E-320");
    // The vertical axis has room for more.
    ExpectReadable(plot.left, tiny[0][1], tiny[4][1]);
    EXPECT_GE(plot.left.ticks.size(), 5u);
    const auto plain = Rows(5, 0.0, 0.5, [](int, double x) { return x; });
    EXPECT_EQ(MakePlot(plain, 4, 1).x.ticks.size(), 5u);
}

TEST(MakePlot, AChosenComponentIsTheHorizontalAxisOfEveryOtherCurve)
{
    const auto rows = Rows(4, 1.0, 1.0, [](int e, double x) { return e * 10 + x * x; });
    const PlotData plot = MakePlot(rows, 3, 3, 2);
    EXPECT_EQ(plot.horizontalName, "y2");
    ASSERT_EQ(plot.curves.size(), 2u);
    EXPECT_EQ(plot.curves[0].name, "y1");
    EXPECT_EQ(plot.curves[1].name, "y3");
    for (const PlotCurve& curve : plot.curves) {
        const int e = curve.name == "y1" ? 1 : 3;
        ASSERT_EQ(curve.points.size(), 4u);
        for (int r = 0; r < 4; ++r) EXPECT_EQ(curve.points[r], (std::pair{rows[r][2], rows[r][e]}));
    }
    ExpectReadable(plot.x, 21, 36);

    // One equation plotted against itself leaves nothing to draw, but axes.
    const PlotData alone = MakePlot(rows, 3, 1, 1);
    EXPECT_TRUE(alone.curves.empty());
    ExpectReadable(alone.x, 11, 26);
    // A choice beyond the run's equations falls back to x.
    EXPECT_EQ(MakePlot(rows, 3, 2, 3).horizontalName, "x");
    EXPECT_EQ(HorizontalChoices(3), (std::vector<std::string>{"x", "y1", "y2", "y3"}));
}

struct ViewCase {
    double lo, hi;       // the data of the whole axis
    double from, to;     // the view, as shares of the whole axis
    std::string offsetText;
};

void PrintTo(const ViewCase& c, std::ostream* os)
{
    *os << "[" << c.lo << ", " << c.hi << "] from " << c.from << " to " << c.to;
}

class ViewAxes : public ::testing::TestWithParam<ViewCase> {};

// A zoomed part of an axis: exactly the part asked for, with round ticks of
// its own inside it that name the values where they stand.
TEST_P(ViewAxes, SpanThePartWithTicksOfTheirOwn)
{
    const ViewCase& c = GetParam();
    const PlotAxis full = FitAxis(c.lo, c.hi);
    const double span = full.max - full.min;
    const double min = full.min + c.from * span, max = full.min + c.to * span;
    const PlotAxis view = ViewAxis(full, min, max);
    EXPECT_EQ(view.min, min);
    EXPECT_EQ(view.max, max);
    EXPECT_EQ(view.offset, full.offset); // the curves' coordinates stay as they are
    EXPECT_EQ(view.scaleExponent, full.scaleExponent);
    EXPECT_EQ(view.offsetText, c.offsetText);
    ASSERT_GE(view.ticks.size(), 2u) << Joined(view);
    EXPECT_LE(view.ticks.size(), 12u);
    std::set<std::string> seen;
    const double step = view.ticks[1].value - view.ticks[0].value;
    for (const AxisTick& t : view.ticks) {
        EXPECT_GE(t.value, min);
        EXPECT_LE(t.value, max);
        EXPECT_TRUE(seen.insert(t.label).second) << t.label;
        // The label, read as a number (plus the view's own offset), is the
        // real value at the tick.
        double own = 0;
        if (!view.offsetText.empty()) own = platform::StrToFloat(view.offsetText.substr(3)) * (view.offsetText[1] == '-' ? 1 : -1);
        EXPECT_NEAR(full.ToDisplay(platform::StrToFloat(t.label) + own), t.value, std::fabs(step) * 0.02) << t.label;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ViewAxes, ::testing::Values(
    ViewCase{0, 10, 0.2, 0.3, ""},
    ViewCase{0, 10, 0.0, 1.0, ""},
    ViewCase{-1, 1, 0.49, 0.51, ""},
    ViewCase{0, 1e-12, 0.1, 0.2, ""},
    ViewCase{123456789, 123456889, 0.4, 0.41, " - 123456800"},
    ViewCase{0, 1e6, 0.5, 0.5000001, " - 500000"}));

// A view of [0, 1] over device pixels 0..1 (two columns: x = 1 starts the
// second), eight points at most before the columns reduce.
struct ShownCase {
    const char* name;
    std::vector<std::pair<double, double>> points;
    double xMin, xMax;
    std::vector<std::pair<double, double>> shown;
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class ShownPointsOf : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownPointsOf, AViewAreItsNeighboursAndEachColumnsFirstLowestHighestAndLast)
{
    const ShownCase& c = GetParam();
    EXPECT_EQ(ShownPoints(c.points, PlotAxis{}, PlotAxis{}, ViewColumns{c.xMin, c.xMax, 0, 1}), c.shown);
}

// Ten points in the first column, y 0 2 -1 2 -1 0 0 0 0 0.5 (equal extremes
// keep the earliest), with neighbours outside the view.
std::vector<std::pair<double, double>> TenInAColumn(bool backwards)
{
    const double ys[] = {0, 2, -1, 2, -1, 0, 0, 0, 0, 0.5};
    std::vector<std::pair<double, double>> out{{-0.5, 7}};
    for (int i = 0; i < 10; ++i) out.emplace_back(i / 16.0, ys[i]);
    out.insert(out.end(), {{2, 9}, {3, 1}});
    if (backwards) std::reverse(out.begin(), out.end());
    return out;
}

INSTANTIATE_TEST_SUITE_P(Table, ShownPointsOf, ::testing::Values(
    ShownCase{"a column of more points than it keeps", TenInAColumn(false), 0, 1,
              {{-0.5, 7}, {0, 0}, {1 / 16.0, 2}, {2 / 16.0, -1}, {9 / 16.0, 0.5}, {2, 9}}},
    ShownCase{"the same with x falling", TenInAColumn(true), 0, 1,
              {{2, 9}, {9 / 16.0, 0.5}, {4 / 16.0, -1}, {3 / 16.0, 2}, {0, 0}, {-0.5, 7}}},
    ShownCase{"few points are all kept", {{-1, 0}, {0, 1}, {0.5, 3}, {0.7, 2}, {1, 5}, {1.5, 0}, {4, 4}}, 0, 1,
              {{-1, 0}, {0, 1}, {0.5, 3}, {0.7, 2}, {1, 5}, {1.5, 0}}},
    ShownCase{"a view between two points", {{0, 0}, {10, 5}, {11, 6}}, 2, 3, {{0, 0}, {10, 5}}},
    ShownCase{"a view past the end", {{0, 0}, {10, 5}}, 12, 13, {{10, 5}}},
    ShownCase{"no points", {}, 0, 1, {}}));

} // namespace

} // namespace odesolve
