#pragma once
// What the solution plot shows: one curve per integrated equation, y_i
// against x over the returned rows, with axis ranges that stay readable for
// backwards intervals, flat curves and curves of very different sizes.

#include "odesolve/initval.h"

#include <string>
#include <utility>
#include <vector>

struct AxisRange {
    double min = 0.0;
    double max = 1.0;
};

struct PlotCurve {
    std::string name;                            // "y1", "y2", ...
    std::vector<std::pair<double, double>> points; // (x, y), row order
    bool onRightAxis = false;                    // far smaller than the largest curve
};

struct PlotData {
    std::vector<PlotCurve> curves;
    AxisRange x;
    AxisRange left;
    bool hasRightAxis = false;
    AxisRange right;
};

// Curves whose extent is below this share of the largest go on a second axis.
inline constexpr double kRightAxisShare = 1e-3;

// Rows 0..numReturn, equations 1..numEq (both as a successful run left them).
PlotData MakePlot(const TSolutionMatrix& rows, int numReturn, int numEq);

// A range around [lo, hi] with a margin; a single value gets a band around it.
AxisRange PaddedRange(double lo, double hi);
