#pragma once
// A polyline as a screen shows it, with only the vertices the pixels need.
// No widgets.

#include "odesolve/display/plot_data.h"

#include <utility>

namespace odesolve {

// Where an axis's real values land along a side of the plot area: as
// PlotAxis::ToDisplay and the range shown (from shownMin at `from` to
// shownMax `length` pixels on) place them, in one multiply-add a value.
class AxisPixels {
public:
    AxisPixels(const PlotAxis& axis, double shownMin, double shownMax, double from, double length)
        : offset_(axis.offset), scale_(axis.ToDisplay(axis.offset + 1) / (shownMax - shownMin) * length),
          start_(from - (shownMin - axis.ToDisplay(axis.offset)) / (shownMax - shownMin) * length)
    {
    }
    double operator()(double value) const { return (value - offset_) * scale_ + start_; }

private:
    double offset_, scale_, start_;
};

// Calls keep(x, y) for those points of a polyline, mapped to pixels by
// toPixels(u, v), that a screen needs: the first, each one further than
// `tolerance` pixels from the last one kept (or not finite), and the last.
// The line drawn moves by at most the tolerance, through far fewer vertices
// for a painter to join and dash: a run of 10^4 steps round an orbit of a
// few hundred pixels keeps about one a pixel.
template <class Points, class Map, class Keep>
void ThinForScreen(const Points& points, Map toPixels, double tolerance, Keep keep)
{
    const double most = tolerance * tolerance;
    bool any = false, held = false;
    double lastX = 0, lastY = 0, heldX = 0, heldY = 0;
    for (const auto& [u, v] : points) {
        const auto [x, y] = toPixels(u, v);
        const double dx = x - lastX, dy = y - lastY;
        if (any && dx * dx + dy * dy <= most) {
            held = true; // left out, unless it is the last
            heldX = x;
            heldY = y;
            continue;
        }
        keep(x, y);
        any = true;
        held = false;
        lastX = x;
        lastY = y;
    }
    if (held) keep(heldX, heldY);
}

} // namespace odesolve
