#pragma once
// What the solution plot shows: one curve per component against a chosen
// horizontal component (x, or a y for a phase portrait), and axes fitted to
// the data with round ticks labelled in the memo's number format. No widgets:
// the chart draws in "display" coordinates that stay well scaled whatever the
// size of the values (subnormal, huge, or a narrow band far from zero).

#include "odesolve/solver/initval.h"
#include "odesolve/solver/plot_trace.h"

#include <string>
#include <utility>
#include <vector>

namespace odesolve {

struct AxisTick {
    double value = 0.0;   // the tick's value in display coordinates
    std::string label;    // the real value (less the offset), as the memo writes it
};

// One axis: display = (value - offset) * 10^-scaleExponent.
struct PlotAxis {
    double min = 0.0; // display coordinates, at or beyond the outermost data
    double max = 1.0;
    std::vector<AxisTick> ticks; // ascending, distinct labels, within [min, max]
    double offset = 0.0;         // subtracted from the values before labelling
    int scaleExponent = 0;       // 0 unless the values are very small or large
    std::string offsetText;      // "" or " - 1E15" / " + 3", for the axis title

    double ToDisplay(double value) const;
    double FromDisplay(double display) const;
};

// Fitted axis for data in [lo, hi] (any order; equal ends get a band around
// them): a small margin at each end, about `intervals` intervals between
// round ticks inside, every tick a value a double holds and all labels in one
// format. Non-finite ends give the default axis.
PlotAxis FitAxis(double lo, double hi, const std::string& decimalSeparator = ".", int intervals = 5);

// A part [min, max] of `full` (in its display coordinates), as a zoomed view
// shows it: ticks at round values inside, in full's display coordinates.
PlotAxis ViewAxis(const PlotAxis& full, double min, double max, const std::string& decimalSeparator = ".",
                  int intervals = 5);

// Horizontal labels longer than this get fewer ticks, so that they fit side by side.
inline constexpr std::size_t kLongLabel = 6;

struct PlotCurve {
    std::string name;                              // "y1", "y2", ...
    int component = 1;                             // 1 for y1, ...: its colour whatever the horizontal axis
    std::vector<std::pair<double, double>> points; // (horizontal, y) real values, step order
    std::vector<std::pair<double, double>> marks;  // the returned rows, row order
    bool onRightAxis = false;                      // far smaller than the largest curve
    // A long run's curve against a y: drawn from a PhaseCoverage of every
    // step over the view (points is then empty), since kept states alone
    // would alias any motion faster than the steps between them.
    bool fromCoverage = false;
};

struct PlotData {
    std::vector<PlotCurve> curves;
    std::string horizontalName = "x";
    bool alongX = true; // the curves' points move one way across (against x)
    PlotAxis x;
    PlotAxis left;
    bool hasRightAxis = false;
    PlotAxis right;
};

// Curves whose extent is below this share of the largest go on a second axis.
inline constexpr double kRightAxisShare = 1e-3;

// Rows 0..numReturn, equations 1..numEq (both as a successful run left them).
// horizontal 0 plots every y against x; horizontal i (1..numEq) plots every
// other y against y_i. The curves go through the rows.
PlotData MakePlot(const TSolutionMatrix& rows, int numReturn, int numEq, int horizontal = 0,
                  const std::string& decimalSeparator = ".");

// The same with the curves through what `trace` kept of the same run, the
// rows marked on them.
PlotData MakePlot(const TSolutionMatrix& rows, int numReturn, int numEq, const PlotTrace& trace, int horizontal = 0,
                  const std::string& decimalSeparator = ".");

// Pixel columns of a view across: display values xMin..xMax of the
// horizontal axis fall on device pixels left..left + width, column c
// covering [c, c + 1).
struct ViewColumns {
    double xMin = 0, xMax = 1;
    double left = 0, width = 1;
};

// A view draws at most this many points a column of a curve: more, and it
// draws the column's first, lowest, highest and last.
inline constexpr double kPointsPerColumn = 4;

// What a view draws of a curve whose points move one way across, in
// display coordinates (x on axis `x`, y on axis `y`), in step order: the
// last point before the view, those within it, the first after it. Within
// the view every point, or, where they are more than kPointsPerColumn a
// column, each column's first, lowest, highest and last (the earliest of
// equal ones): a line through these spans each column as high, and enters
// and leaves it where, the line through all of them does.
std::vector<std::pair<double, double>> ShownPoints(const std::vector<std::pair<double, double>>& points,
                                                   const PlotAxis& x, const PlotAxis& y, const ViewColumns& view);

// Grids for the curves drawn from coverage, over the part of the plot shown
// (as shares of each axis, as a view gives them), cols x rows cells each.
std::vector<PhaseCoverage> CoverageGrids(const PlotData& plot, int horizontal, double x0, double x1, double y0,
                                         double y1, int cols, int rows);

// The names a horizontal axis can take for numEq equations: "x", "y1", ...
std::vector<std::string> HorizontalChoices(int numEq);

} // namespace odesolve
