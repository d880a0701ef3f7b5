#include "odesolve/display/plot_data.h"

#include "odesolve/display/table_text.h"

#include "platform/floatconv.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace odesolve {

namespace {

// a * 10^n in steps that stay within the range of a double on the way, so
// that subnormal values scale up without first vanishing.
double Scale10(double a, int n)
{
    while (n > 300) {
        a *= 1e300;
        n -= 300;
    }
    while (n < -300) {
        a *= 1e-300;
        n += 300;
    }
    return a * std::pow(10.0, n);
}

// The text of digits * 10^e (digits a whole number) in the memo's format.
std::string DecimalText(double digits, int e, const std::string& sep)
{
    if (digits == 0) return "0";
    if (e >= -290 && e <= 290) return platform::FloatToStr(Scale10(digits, e), sep);
    // Near the ends of the range the double is too coarse for the digits (or
    // overflows): format a value shifted towards 1 and put the exponent back.
    const int shift = e < 0 ? -200 : 200;
    std::string text = platform::FloatToStr(Scale10(digits, e - shift), sep);
    const std::size_t ePos = text.find('E');
    if (ePos == std::string::npos) return text;
    const int exponent = std::stoi(text.substr(ePos + 1)) + shift;
    text.resize(ePos + 1);
    text += std::to_string(exponent);
    return text;
}

// Labels need no more digits than this before an offset takes over.
constexpr double kMaxTickDigits = 1e5;
// Steps between 10^-6 and 10^12 are drawn in the values themselves.
constexpr int kPlainLow = -6, kPlainHigh = 12;

struct Step {
    double mant = 1; // 1, 2 or 5
    int e = 0;       // step = mant * 10^e
    double kLo = 0;  // outermost ticks kLo*step <= lo, kHi*step >= hi
    double kHi = 1;
};

// Round ticks, about `intervals` intervals, around lo < hi.
Step ChooseStep(double lo, double hi, int intervals)
{
    const double span = hi - lo;
    const bool finite = std::isfinite(span);
    const double half = hi / 2 - lo / 2; // where the span itself overflows
    const double logSpan = finite ? std::log10(span) : std::log10(half) + std::log10(2.0);
    Step s;
    s.e = static_cast<int>(std::floor(logSpan - std::log10(double(intervals))));
    const double f = (finite ? Scale10(span, -s.e) : 2 * Scale10(half, -s.e)) / intervals;
    const double slack = 1 + 1e-9;
    if (f <= 1 * slack) s.mant = 1;
    else if (f <= 2 * slack) s.mant = 2;
    else if (f <= 5 * slack) s.mant = 5;
    else {
        s.mant = 1;
        ++s.e;
    }
    s.kLo = std::floor(Scale10(lo, -s.e) / s.mant + 1e-9);
    s.kHi = std::ceil(Scale10(hi, -s.e) / s.mant - 1e-9);
    if (s.kHi <= s.kLo) s.kHi = s.kLo + 1;
    return s;
}

// digits * 10^e (digits a whole number) written with an exponent, as the
// memo writes large and small values: "9E14", "1.05E15", "-2.5E-7".
std::string ExponentText(double digits, int e, const std::string& sep)
{
    if (digits == 0) return "0";
    std::string text = digits < 0 ? "-" : "";
    auto whole = static_cast<long long>(std::llround(std::fabs(digits)));
    while (whole % 10 == 0) {
        whole /= 10;
        ++e;
    }
    const std::string d = std::to_string(whole);
    text += d[0];
    if (d.size() > 1) text += sep + d.substr(1);
    text += 'E';
    text += std::to_string(e + static_cast<int>(d.size()) - 1);
    return text;
}

// The double nearest offset + digits * 10^e lies within a hundredth of a
// step of it: near the ends of the range, or far from zero, most round
// values have no double of their own.
bool Holds(double digits, int e, double mant, double offset)
{
    const double v = offset + Scale10(digits, e);
    return std::isfinite(v) && std::fabs(Scale10(v - offset, -e) - digits) <= 1e-2 * mant;
}

// The shortest text that reads back as v, in the memo's format when that is
// as short: "5E-324" for the smallest subnormal, not 15 digits of it.
std::string ShortestText(double v, const std::string& sep)
{
    std::string memo = platform::FloatToStr(v, sep);
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific).ptr;
    std::string text(buffer, end);
    const std::size_t e = text.find('e');
    if (e == std::string::npos || memo.size() <= text.size()) return memo;
    std::string mantissa = text.substr(0, e);
    if (const std::size_t dot = mantissa.find('.'); dot != std::string::npos) mantissa.replace(dot, 1, sep);
    return mantissa + "E" + std::to_string(std::stoi(text.substr(e + 1)));
}

// A share of the data's span left empty at each end of a fitted axis.
constexpr double kMargin = 0.02;

// Round ticks inside [lo - margin, hi + margin] (lo < hi, both less the
// offset), the axis spanning exactly that. No ticks at all if one of them
// has no double of its own: evenly spaced or none.
PlotAxis TicksFor(double lo, double hi, const Step& s, double offset, double margin, const std::string& sep)
{
    PlotAxis axis;
    axis.offset = offset;
    const bool plain = s.e >= kPlainLow && s.e <= kPlainHigh;
    axis.scaleExponent = plain ? 0 : s.e;
    const double dlo = Scale10(lo, -axis.scaleExponent), dhi = Scale10(hi, -axis.scaleExponent);
    const double room = (dhi / 2 - dlo / 2) * 2 * margin;
    axis.min = dlo - room;
    axis.max = dhi + room;
    const double slack = (axis.max - axis.min) * 1e-9;
    std::vector<double> kept; // the ticks' digits, in units of 10^s.e
    for (double k = s.kLo; k <= s.kHi; ++k) {
        const double digits = k * s.mant;
        // Whole multiples of the step, so a zero tick is exactly zero.
        const double value = plain ? Scale10(digits, s.e) : digits;
        if (value < axis.min - slack || value > axis.max + slack) continue;
        if (!Holds(digits, s.e, s.mant, offset)) {
            axis.ticks.clear();
            return axis;
        }
        kept.push_back(digits);
        axis.ticks.push_back({value, DecimalText(digits, s.e, sep)});
    }
    // One format per axis: all with an exponent if any has one.
    bool anyExponent = false;
    for (const AxisTick& t : axis.ticks) anyExponent |= t.label.find('E') != std::string::npos;
    if (anyExponent)
        for (std::size_t i = 0; i < kept.size(); ++i) axis.ticks[i].label = ExponentText(kept[i], s.e, sep);
    return axis;
}

// Round ticks over lo < hi with about `intervals` intervals.
PlotAxis RoundTicks(double lo, double hi, const std::string& sep, int intervals, double margin)
{
    const Step s = ChooseStep(lo, hi, intervals);
    if (std::max(std::fabs(s.kLo), std::fabs(s.kHi)) * s.mant < kMaxTickDigits)
        return TicksFor(lo, hi, s, 0, margin, sep);
    // A narrow band far from zero: label the distance from a round value
    // near the data, so the labels stay short and distinct.
    const int q = s.e + 3;
    const double base = lo > 0 ? Scale10(std::floor(Scale10(lo, -q)), q) : Scale10(std::ceil(Scale10(hi, -q)), q);
    const double rlo = lo - base, rhi = hi - base;
    PlotAxis axis = TicksFor(rlo, rhi, ChooseStep(rlo, rhi, intervals), base, margin, sep);
    axis.offsetText = base >= 0 ? " - " : " + ";
    axis.offsetText += platform::FloatToStr(std::fabs(base), sep);
    return axis;
}

// An axis over lo < hi with `margin` of the span empty at each end.
PlotAxis FitSpan(double lo, double hi, const std::string& sep, int intervals, double margin)
{
    // Without a margin to hold the outermost ticks, fewer round values may
    // fall inside than the step was chosen for, and near the ends of the
    // range some have no double: a finer step then, else a coarser one.
    for (int n = intervals; n <= 10; ++n) {
        PlotAxis axis = RoundTicks(lo, hi, sep, n, margin);
        if (axis.ticks.size() >= 2) return axis;
    }
    for (int n = intervals - 1; n >= 2; --n) {
        PlotAxis axis = RoundTicks(lo, hi, sep, n, margin);
        if (axis.ticks.size() >= 2) return axis;
    }
    // No two round values with a double of their own (subnormal data): the
    // ends of the data are the ticks.
    PlotAxis axis = RoundTicks(lo, hi, sep, intervals, margin);
    axis.ticks = {{Scale10(lo - axis.offset, -axis.scaleExponent), ShortestText(lo - axis.offset, sep)},
                  {Scale10(hi - axis.offset, -axis.scaleExponent), ShortestText(hi - axis.offset, sep)}};
    return axis;
}

} // namespace

double PlotAxis::ToDisplay(double value) const
{
    // The same value as Scale10 gives for 0, without its pow: a view maps every point.
    return scaleExponent == 0 ? value - offset : Scale10(value - offset, -scaleExponent);
}

double PlotAxis::FromDisplay(double display) const { return Scale10(display, scaleExponent) + offset; }

PlotAxis FitAxis(double lo, double hi, const std::string& sep, int intervals)
{
    intervals = std::clamp(intervals, 2, 10);
    if (!std::isfinite(lo) || !std::isfinite(hi)) return FitAxis(0, 1, sep, intervals);
    if (lo > hi) std::swap(lo, hi);
    if (lo == hi) {
        // A band around a single value, a tenth of its size each side.
        if (lo == 0) return FitAxis(-1, 1, sep, intervals);
        const int e = static_cast<int>(std::floor(std::log10(std::fabs(lo))));
        const double pad = Scale10(1, e - 1);
        if (pad > 0 && std::isfinite(lo - pad) && std::isfinite(hi + pad)) return FitAxis(lo - pad, hi + pad, sep, intervals);
        // Too close to the end of the range for a band at that size: widen
        // towards zero, which always has room.
        return lo > 0 ? FitAxis(0, lo, sep, intervals) : FitAxis(lo, 0, sep, intervals);
    }
    return FitSpan(lo, hi, sep, intervals, kMargin);
}

PlotAxis ViewAxis(const PlotAxis& full, double min, double max, const std::string& sep, int intervals)
{
    if (!(min < max)) return full;
    const double lo = full.FromDisplay(min), hi = full.FromDisplay(max);
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo < hi)) return full;
    const PlotAxis own = FitSpan(lo, hi, sep, std::clamp(intervals, 2, 10), 0);
    PlotAxis view;
    view.min = min;
    view.max = max;
    view.offset = full.offset;
    view.scaleExponent = full.scaleExponent;
    view.offsetText = own.offsetText;
    for (const AxisTick& t : own.ticks) {
        const double at = full.ToDisplay(own.FromDisplay(t.value));
        if (std::isfinite(at) && at >= min && at <= max) view.ticks.push_back({at, t.label});
    }
    return view;
}

std::vector<std::string> HorizontalChoices(int numEq)
{
    // The table's column names are the same choices.
    return ColumnNames(numEq);
}

namespace {

struct Extent {
    double lo = INFINITY;
    double hi = -INFINITY;
    void Add(double v)
    {
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    bool Empty() const { return lo > hi; }
    // How much room the curve needs: its span, or its size when flat.
    double Size() const
    {
        if (Empty()) return 0;
        const double span = hi / 2 - lo / 2;
        return span > 0 ? span : std::max(std::fabs(lo), std::fabs(hi)) / 2;
    }
};

PlotAxis AxisOver(const Extent& e, const std::string& sep)
{
    return e.Empty() ? FitAxis(0, 1, sep) : FitAxis(e.lo, e.hi, sep);
}

// The horizontal axis, with fewer ticks where its labels are long.
PlotAxis HorizontalOver(const Extent& e, const std::string& sep)
{
    PlotAxis axis = AxisOver(e, sep);
    for (const AxisTick& t : axis.ticks)
        if (t.label.size() > kLongLabel) return e.Empty() ? axis : FitAxis(e.lo, e.hi, sep, 3);
    return axis;
}

} // namespace

namespace {

PlotData Build(const TSolutionMatrix& rows, int numReturn, int numEq, int horizontal, const std::string& sep,
               const PlotTrace* trace)
{
    PlotData plot;
    numReturn = std::clamp(numReturn, 0, kMaxReturn);
    numEq = std::clamp(numEq, 0, kMaxEquations);
    if (horizontal < 0 || horizontal > numEq) horizontal = 0;
    if (trace && (trace->Empty() || trace->NumEq() != numEq)) trace = nullptr;
    plot.horizontalName = HorizontalChoices(numEq)[static_cast<std::size_t>(horizontal)];
    plot.alongX = horizontal == 0;
    const auto h = static_cast<std::size_t>(horizontal);

    Extent xs;
    std::vector<Extent> ys;
    for (int e = 1; e <= numEq; ++e) {
        if (e == horizontal) continue;
        PlotCurve curve;
        curve.name = "y";
        curve.name += std::to_string(e);
        curve.component = e;
        for (int r = 0; r <= numReturn; ++r) {
            const TStateVector& row = rows[static_cast<std::size_t>(r)];
            curve.marks.emplace_back(row[h], row[static_cast<std::size_t>(e)]);
        }
        Extent ye;
        if (trace && !trace->Whole() && horizontal != 0) {
            // Every step's extremes span the axes; the coverage draws the path.
            curve.fromCoverage = true;
            const auto [xLo, xHi] = trace->Extent(horizontal);
            xs.Add(xLo);
            xs.Add(xHi);
            const auto [lo, hi] = trace->Extent(e);
            ye.Add(lo);
            ye.Add(hi);
        } else {
            curve.points = !trace ? curve.marks : horizontal == 0 ? trace->AgainstX(e) : trace->Against(horizontal, e);
        }
        for (const auto* points : {&curve.points, &curve.marks})
            for (const auto& [x, y] : *points) {
                xs.Add(x);
                ye.Add(y);
            }
        plot.curves.push_back(std::move(curve));
        ys.push_back(ye);
    }
    if (plot.curves.empty()) {
        for (int r = 0; r <= numReturn && numEq > 0; ++r) xs.Add(rows[static_cast<std::size_t>(r)][h]);
        if (trace && numEq > 0)
            for (const auto& [x, y] : trace->Against(horizontal, horizontal)) xs.Add(x);
        plot.x = HorizontalOver(xs, sep);
        plot.left = FitAxis(0, 1, sep);
        return plot;
    }
    plot.x = HorizontalOver(xs, sep);

    double largest = 0;
    for (const Extent& e : ys) largest = std::max(largest, e.Size());
    Extent left, right;
    for (std::size_t i = 0; i < ys.size(); ++i) {
        const double size = ys[i].Size();
        const bool small = size > 0 && size < largest * kRightAxisShare;
        plot.curves[i].onRightAxis = small;
        if (!ys[i].Empty()) {
            (small ? right : left).Add(ys[i].lo);
            (small ? right : left).Add(ys[i].hi);
        }
        plot.hasRightAxis |= small;
    }
    plot.left = AxisOver(left, sep);
    if (plot.hasRightAxis) plot.right = AxisOver(right, sep);
    return plot;
}

} // namespace

std::vector<PhaseCoverage> CoverageGrids(const PlotData& plot, int horizontal, double x0, double x1, double y0,
                                         double y1, int cols, int rows)
{
    std::vector<PhaseCoverage> grids;
    const auto real = [](const PlotAxis& a, double share) { return a.FromDisplay(a.min + share * (a.max - a.min)); };
    for (const PlotCurve& curve : plot.curves) {
        if (!curve.fromCoverage) continue;
        const PlotAxis& vertical = curve.onRightAxis ? plot.right : plot.left;
        const PhaseCoverage::Box box{real(plot.x, x0), real(plot.x, x1), real(vertical, y0), real(vertical, y1)};
        grids.emplace_back(horizontal, curve.component, box, cols, rows);
    }
    return grids;
}

PlotData MakePlot(const TSolutionMatrix& rows, int numReturn, int numEq, int horizontal, const std::string& sep)
{
    return Build(rows, numReturn, numEq, horizontal, sep, nullptr);
}

PlotData MakePlot(const TSolutionMatrix& rows, int numReturn, int numEq, const PlotTrace& trace, int horizontal,
                  const std::string& sep)
{
    return Build(rows, numReturn, numEq, horizontal, sep, &trace);
}

std::vector<std::pair<double, double>> ShownPoints(const std::vector<std::pair<double, double>>& points,
                                                   const PlotAxis& x, const PlotAxis& y, const ViewColumns& view)
{
    std::vector<std::pair<double, double>> out;
    const std::size_t n = points.size();
    if (n == 0 || !(view.xMin < view.xMax) || !(view.width > 0)) return out;
    // x runs one way: the points in view are one stretch of them.
    const bool rising = x.ToDisplay(points.front().first) <= x.ToDisplay(points.back().first);
    const auto before = [&](std::size_t i) {
        const double d = x.ToDisplay(points[i].first);
        return rising ? d < view.xMin : d > view.xMax;
    };
    const auto within = [&](std::size_t i) {
        const double d = x.ToDisplay(points[i].first);
        return rising ? d <= view.xMax : d >= view.xMin;
    };
    const auto firstWhere = [&](auto beyond) { // the first point for which beyond(i) fails
        std::size_t lo = 0, hi = n;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (beyond(mid)) lo = mid + 1;
            else hi = mid;
        }
        return lo;
    };
    const std::size_t from = firstWhere(before);
    const std::size_t to = std::max(from, firstWhere(within)); // one past the last in view
    const auto add = [&](std::size_t i) { out.emplace_back(x.ToDisplay(points[i].first), y.ToDisplay(points[i].second)); };
    if (from > 0) add(from - 1);
    const double perDisplay = view.width / (view.xMax - view.xMin);
    const auto column = [&](std::size_t i) {
        return std::floor(view.left + (x.ToDisplay(points[i].first) - view.xMin) * perDisplay);
    };
    const double columns = std::floor(view.left + view.width) - std::floor(view.left) + 1;
    if (static_cast<double>(to - from) <= kPointsPerColumn * columns) {
        for (std::size_t i = from; i < to; ++i) add(i);
    } else {
        for (std::size_t i = from; i < to;) {
            const double c = column(i);
            std::size_t last = i, low = i, high = i;
            double lowY = y.ToDisplay(points[i].second), highY = lowY;
            for (std::size_t j = i + 1; j < to && column(j) == c; ++j) {
                last = j;
                const double v = y.ToDisplay(points[j].second);
                if (v < lowY) {
                    lowY = v;
                    low = j;
                }
                if (v > highY) {
                    highY = v;
                    high = j;
                }
            }
            std::size_t kept[4] = {i, std::min(low, high), std::max(low, high), last};
            for (std::size_t k = 0; k < 4; ++k)
                if (k == 0 || kept[k] != kept[k - 1]) add(kept[k]);
            i = last + 1;
        }
    }
    if (to < n) add(to);
    return out;
}

} // namespace odesolve
