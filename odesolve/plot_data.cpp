/*
 * Turns solution rows into named curves and the axis ranges to draw them in. MakePlot collects the
 * points and each curve's extent in one pass, because a curve's axis can be chosen only once the
 * largest extent is known. A second pass then assigns the axes and merges the extents on each
 * side, which PaddedRange widens.
 */
#include "odesolve/plot_data.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

AxisRange PaddedRange(double lo, double hi)
{
    if (lo > hi) std::swap(lo, hi);
    // Halves first, so that nothing here overflows near the ends of the range.
    const double halfSpan = hi / 2 - lo / 2;
    // A twentieth of the full span on each side: 0 to 10 becomes -0.5 to 10.5.
    double pad = halfSpan * 0.1;
    // A flat range takes a tenth of its size instead: 4 becomes 3.6 to 4.4, and 0 becomes -1 to 1.
    if (!(pad > 0)) {
        const double size = std::max(std::fabs(lo), std::fabs(hi));
        pad = size > 0 ? size * 0.1 : 1.0;
    }
    const double newLo = lo - pad;
    const double newHi = hi + pad;
    return {std::isfinite(newLo) ? newLo : -DBL_MAX, std::isfinite(newHi) ? newHi : DBL_MAX};
}

namespace {

struct Extent {
    // Starts inside out, so the first Add sets both ends.
    double lo = INFINITY;
    double hi = -INFINITY;
    void Add(double v)
    {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // How much room the curve needs: its span, or its size when flat.
    double Size() const
    {
        const double span = hi / 2 - lo / 2;
        // Halved to match the halved span above: a curve flat at 6 counts as 3.
        return span > 0 ? span : std::max(std::fabs(lo), std::fabs(hi)) / 2;
    }
};

} // namespace

PlotData MakePlot(const TSolutionMatrix& rows, int numReturn, int numEq)
{
    PlotData plot;
    numReturn = std::clamp(numReturn, 0, kMaxReturn);
    numEq = std::clamp(numEq, 0, kMaxEquations);

    Extent xs;
    std::vector<Extent> ys(static_cast<std::size_t>(numEq));
    for (int e = 1; e <= numEq; ++e) {
        PlotCurve curve;
        curve.name = "y" + std::to_string(e);
        for (int r = 0; r <= numReturn; ++r) {
            const double x = rows[static_cast<std::size_t>(r)][0];
            const double y = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(e)];
            curve.points.emplace_back(x, y);
            xs.Add(x);
            ys[static_cast<std::size_t>(e - 1)].Add(y);
        }
        plot.curves.push_back(std::move(curve));
    }
    if (plot.curves.empty()) return plot;
    // The x axis gets no margin unless all x values coincide.
    plot.x = xs.lo < xs.hi ? AxisRange{xs.lo, xs.hi} : PaddedRange(xs.lo, xs.hi);

    double largest = 0;
    for (const Extent& e : ys) largest = std::max(largest, e.Size());
    Extent left, right;
    for (std::size_t i = 0; i < ys.size(); ++i) {
        const double size = ys[i].Size();
        // With a largest size of 1000, curves below 1 go right. All-zero curves stay left, and so
        // does the largest, so the left axis has at least one curve.
        const bool small = size > 0 && size < largest * kRightAxisShare;
        plot.curves[i].onRightAxis = small;
        (small ? right : left).Add(ys[i].lo);
        (small ? right : left).Add(ys[i].hi);
        plot.hasRightAxis |= small;
    }
    plot.left = PaddedRange(left.lo, left.hi);
    if (plot.hasRightAxis) plot.right = PaddedRange(right.lo, right.hi);
    return plot;
}
