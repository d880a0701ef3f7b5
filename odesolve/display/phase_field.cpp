/*
 * Turns a run's right-hand sides into what a phase plane or slope field draws. The constructor
 * decides once whether the chosen plane makes sense, and views and equilibria are refused if it
 * does not. A view samples the plane twice, on a coarse grid for the arrows and on a fine one
 * whose sign changes give both the nullclines and the starting points for Newton's method. Both
 * samplings write the same two scratch buffers, so the arrows are taken out before the second one
 * overwrites them.
 */
#include "odesolve/display/phase_field.h"

#include "platform/errors.h"

#include <algorithm>
#include <cmath>

namespace odesolve {

const char* EquilibriumName(EquilibriumKind kind)
{
    switch (kind) {
    case EquilibriumKind::StableNode: return "stable node";
    case EquilibriumKind::UnstableNode: return "unstable node";
    case EquilibriumKind::Saddle: return "saddle";
    case EquilibriumKind::StableSpiral: return "stable spiral";
    case EquilibriumKind::UnstableSpiral: return "unstable spiral";
    case EquilibriumKind::Centre: return "centre";
    case EquilibriumKind::Degenerate: return "degenerate";
    }
    // Reached only by a value that is none of the enumerators.
    return "";
}

namespace {

// Texts appended piece by piece: GCC 12 at -O3 takes a + of strings for
// overlapping copies (-Wrestrict).
std::string& Append(std::string& text, const char* letter, int i)
{
    text += letter;
    text += std::to_string(i);
    return text;
}

// Why equation eq is not a function of the plane of components a and b
// alone ("" if it is; a is 0 for x).
std::string OutsidePlane(const TypedSystem& system, int eq, int a, int b)
{
    // Bit 0 stands for x and bit i for yi. If y1' reads y1 and y3 in the plane of y1 and y2, the
    // mask 1010 in binary loses bit 1 and leaves 1000, so the text is "y1' uses y3".
    const std::uint32_t others = system.Reads(eq) & ~(std::uint32_t{1} << a) & ~(std::uint32_t{1} << b);
    std::string why;
    if (!others) return why;
    // The lowest bit left names the first outside variable. __builtin_ctz is undefined for 0,
    // which the return above rules out.
    const int first = __builtin_ctz(others);
    Append(why, "y", eq) += "' uses ";
    if (first == 0) why += "x";
    else Append(why, "y", first);
    return why;
}

} // namespace

// An empty why_ is the mark of success. The early returns leave system_ null as well, but a
// failure in the last loop leaves it set, so a non-null system_ does not mean that the field
// applies.
PhaseField::PhaseField(const IntegratorSession& session, int horizontal) : horizontal_(horizontal)
{
    const int numEq = session.NumEq;
    state_ = session.InitialValues;
    // Slot 0 is x. A slope field overwrites it with each u, and a phase plane is refused when a
    // plotted equation reads x, so this start value never shapes a field that applies.
    state_[0] = session.LowLimit;
    parameters_ = session.ParameterValues;
    if (numEq < 1 || numEq > kMaxEquations || horizontal < 0 || horizontal > numEq) {
        why_ = "No run to show a field of";
        return;
    }
    if (horizontal == 0) {
        vertical_ = 1;
        if (numEq != 1) {
            why_ = "Against x, a slope field shows one equation alone";
            return;
        }
    } else {
        if (numEq != 2) {
            if (numEq == 1) {
                why_ = "Nothing is plotted against y1";
            } else {
                why_ = "A direction field shows two equations, not ";
                why_ += std::to_string(numEq);
            }
            return;
        }
        vertical_ = horizontal == 1 ? 2 : 1;
    }
    // A run that did not use typed right-hand sides gets the built-in formulas, put through the
    // same typed system, so the rest of the class has one way to evaluate slopes.
    system_ = session.SolvedSystem == IntegratorSession::RightHandSides::Typed && session.Typed
                  ? session.Typed
                  : std::make_shared<const TypedSystem>(BuiltInFormulas("."), ".", numEq);
    for (int eq : {horizontal_, vertical_}) {
        // x has no equation of its own to test.
        if (eq == 0) continue;
        why_ = OutsidePlane(*system_, eq, horizontal_, vertical_);
        if (!why_.empty()) return;
    }
}

bool PhaseField::At(double u, double v, double& du, double& dv) const
{
    // Null when the constructor gave up before choosing a system.
    if (!system_) return false;
    TStateVector s = state_;
    s[static_cast<std::size_t>(horizontal_)] = u;
    s[static_cast<std::size_t>(vertical_)] = v;
    std::array<double, kMaxEquations + 1> k{};
    try {
        system_->StageSlopes(s, 1.0, k, parameters_);
    } catch (const platform::Error&) {
        return false;
    }
    du = horizontal_ == 0 ? 1.0 : k[static_cast<std::size_t>(horizontal_)];
    dv = k[static_cast<std::size_t>(vertical_)];
    // du and dv are already written when this is false, so callers must go by the result and not
    // by the values.
    return std::isfinite(du) && std::isfinite(dv);
}

namespace {

// The segments where the sampled values f (n+1 by n+1, row by row from v0)
// cross zero, by marching squares.
std::vector<FieldSegment> ZeroLine(const double* f, int n, const PhaseCoverage::Box& box)
{
    std::vector<FieldSegment> out;
    out.reserve(4 * static_cast<std::size_t>(n));
    // Rows are n + 1 values long, one more than the cells in a row.
    const auto at = [&](int i, int j) { return f[static_cast<std::size_t>(j) * static_cast<std::size_t>(n + 1) + static_cast<std::size_t>(i)]; };
    const double du = (box.x1 - box.x0) / n, dv = (box.y1 - box.y0) / n;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Corners counter-clockwise from the lower left.
            const double c[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
            // Written out: GCC at -O1 with the sanitizers takes a loop's k
            // for uninitialised here. Most cells have no zero: they go
            // first, before the test of each corner (a NaN is not > 0).
            const int index = (c[0] > 0 ? 1 : 0) | (c[1] > 0 ? 2 : 0) | (c[2] > 0 ? 4 : 0) | (c[3] > 0 ? 8 : 0);
            // All corners are on one side, so nothing crosses. Zero counts as not positive, which
            // means a function that only touches zero from below draws no line, while one touching
            // it from above can.
            if (index == 0 || index == 15) continue;
            // A NaN corner also counts as not positive and would look like a crossing beside a
            // positive one, so cells that touch a hole are dropped.
            if (!std::all_of(std::begin(c), std::end(c), [](double x) { return std::isfinite(x); })) continue;
            const double cu[4] = {0, 1, 1, 0}, cv[4] = {0, 0, 1, 1};
            // Where the zero lies on edge k (from corner k to k + 1).
            const auto edge = [&](int k, double& u, double& v) {
                const int a = k, b = (k + 1) % 4;
                // Linear interpolation: corner values 3 and -1 give t = 3 / 4, three quarters of
                // the way to the second corner. Only crossed edges may be passed in; there one end
                // is positive and the other is not, so the divisor is not zero.
                const double t = c[a] / (c[a] - c[b]);
                u = box.x0 + (i + cu[a] + t * (cu[b] - cu[a])) * du;
                v = box.y0 + (j + cv[a] + t * (cv[b] - cv[a])) * dv;
            };
            // The edges whose ends differ in sign, in order round the cell.
            int crossed[4], m = 0;
            // Going round a closed cell the sign changes an even number of times, so m is 2 or 4
            // once the uniform cells are gone.
            for (int k = 0; k < 4; ++k)
                if ((c[k] > 0) != (c[(k + 1) % 4] > 0)) crossed[m++] = k;
            const auto add = [&](int ka, int kb) {
                FieldSegment s;
                edge(ka, s.u0, s.v0);
                edge(kb, s.u1, s.v1);
                out.push_back(s);
            };
            if (m == 2) {
                add(crossed[0], crossed[1]);
            } else if (m == 4) {
                // A saddle of the samples: the middle decides which corners join.
                const double centre = (c[0] + c[1] + c[2] + c[3]) / 4;
                if ((centre > 0) == (c[0] > 0)) {
                    add(0, 3);
                    add(1, 2);
                } else {
                    add(0, 1);
                    add(2, 3);
                }
            }
        }
    return out;
}

} // namespace

bool PhaseField::Refine(double u, double v, Equilibrium& out) const
{
    if (!Applies() || SlopeField()) return false;
    // Fills f with the two slopes at (x, y) and j with their central differences, row by equation
    // and column by variable. It fails if the point or one of its four neighbours cannot be
    // evaluated, so a root right at the edge of a formula's domain is given up.
    const auto jacobian = [&](double x, double y, double j[2][2], double f[2]) {
        if (!At(x, y, f[0], f[1])) return false;
        // The step grows with the coordinate, so that it does not vanish in rounding: 1e-6 up to
        // size 1, and 5e-4 at x = 500.
        const double hx = 1e-6 * std::max(1.0, std::fabs(x)), hy = 1e-6 * std::max(1.0, std::fabs(y));
        double a[2], b[2], c[2], d[2];
        if (!At(x + hx, y, a[0], a[1]) || !At(x - hx, y, b[0], b[1]) || !At(x, y + hy, c[0], c[1])
            || !At(x, y - hy, d[0], d[1]))
            return false;
        for (int r = 0; r < 2; ++r) {
            j[r][0] = (a[r] - b[r]) / (2 * hx);
            j[r][1] = (c[r] - d[r]) / (2 * hy);
        }
        return true;
    };
    double j[2][2], f[2];
    for (int it = 0; it < 40; ++it) {
        if (!jacobian(u, v, j, f)) return false;
        const double det = j[0][0] * j[1][1] - j[0][1] * j[1][0];
        // Without an inverse there is no Newton step. This also gives up on a start where the
        // Jacobian is exactly singular.
        if (det == 0 || !std::isfinite(det)) return false;
        // Cramer's rule for J * (su, sv) = f; the step is then subtracted.
        const double su = (f[0] * j[1][1] - f[1] * j[0][1]) / det;
        const double sv = (j[0][0] * f[1] - j[1][0] * f[0]) / det;
        u -= su;
        v -= sv;
        if (!std::isfinite(u) || !std::isfinite(v)) return false;
        // Both steps must be tiny relative to their own coordinate. Running out of the 40 rounds
        // is not a failure by itself, since the test on the slopes below decides.
        if (std::fabs(su) <= 1e-13 * std::max(1.0, std::fabs(u)) && std::fabs(sv) <= 1e-13 * std::max(1.0, std::fabs(v)))
            break;
    }
    // j and f still belong to the point before the last step, so they are taken anew where the
    // search ended.
    if (!jacobian(u, v, j, f)) return false;
    const double scale = std::max({std::fabs(j[0][0]), std::fabs(j[0][1]), std::fabs(j[1][0]), std::fabs(j[1][1])});
    // |f| / scale is roughly the distance still to go to the zero, so the limit is about 1e-8 of
    // the point's size, whatever units the slopes have.
    if (scale == 0 || std::hypot(f[0], f[1]) > 1e-8 * scale * std::max({1.0, std::fabs(u), std::fabs(v)})) return false;
    out.u = u;
    out.v = v;
    out.trace = j[0][0] + j[1][1];
    out.det = j[0][0] * j[1][1] - j[0][1] * j[1][0];
    const double t = out.trace, d = out.det;
    // The order matters. The determinant is compared with scale squared because it is a product of
    // two entries. A trace near zero is tested before its sign, since differences seldom give
    // exactly 0; "centre" therefore holds to first order only. Then t * t - 4 * d < 0 means
    // complex eigenvalues, a spiral. Trace -3 and determinant 2 give 9 - 8 = 1, so a stable node
    // (eigenvalues -1 and -2).
    if (std::fabs(d) <= 1e-9 * scale * scale) out.kind = EquilibriumKind::Degenerate;
    else if (d < 0) out.kind = EquilibriumKind::Saddle;
    else if (std::fabs(t) <= 1e-6 * scale) out.kind = EquilibriumKind::Centre;
    else if (t * t - 4 * d < 0) out.kind = t < 0 ? EquilibriumKind::StableSpiral : EquilibriumKind::UnstableSpiral;
    else out.kind = t < 0 ? EquilibriumKind::StableNode : EquilibriumKind::UnstableNode;
    return true;
}

FieldView PhaseField::Over(const PhaseCoverage::Box& box, double pxWidth, double pxHeight) const
{
    FieldView view;
    if (!Applies()) return view;
    const double w = box.x1 - box.x0, h = box.y1 - box.y0;
    // An axis may run backwards, with negative w or h, but a flat or infinite box has no scale and
    // gives an empty view.
    if (!(std::isfinite(w) && std::isfinite(h) && w != 0 && h != 0)) return view;
    const double sx = pxWidth / w, sy = pxHeight / h; // pixels per unit
    // Against x, the horizontal slope is 1: the vertical's taken twice.
    const int ea = horizontal_ == 0 ? vertical_ : horizontal_;
    const std::size_t arrows = static_cast<std::size_t>(kArrows);
    // Arrows stand in the middle of their cells: across 0 to 10 they are 0.5 apart, from 0.25 to
    // 9.75.
    const TypedSystem::PlaneGrid arrowGrid{horizontal_, vertical_, box.x0 + 0.5 * w / kArrows, w / kArrows,
                                           box.y0 + 0.5 * h / kArrows, h / kArrows, arrows, arrows};
    const int n = kNullGrid;
    const std::size_t side = static_cast<std::size_t>(n) + 1;
    // Kept between views: fresh, their pages would be mapped anew each time.
    scratchF_.resize(side * side);
    scratchG_.resize(side * side);
    double* f = scratchF_.data();
    double* g = scratchG_.data();
    system_->PlaneSlopes(state_, 1.0, arrowGrid, ea, vertical_, f, g, parameters_);
    view.arrows.reserve(arrows * arrows);
    for (std::size_t k = 0; k < arrows * arrows; ++k) {
        const double du = horizontal_ == 0 ? 1.0 : f[k], dv = g[k];
        // Scaled to pixels before the length is taken, so the arrow has the slope the curve has on
        // the screen. Slopes 1 and 1 at 50 and 100 pixels per unit point along (0.45, 0.89).
        const double px = du * sx, py = dv * sy, len = std::hypot(px, py);
        // No arrow where both slopes are zero or one is not finite; a NaN length fails the first
        // test.
        if (!(len > 0) || !std::isfinite(len)) continue;
        const double u = arrowGrid.a0 + static_cast<double>(k % arrows) * arrowGrid.da;
        const double v = arrowGrid.b0 + static_cast<double>(k / arrows) * arrowGrid.db;
        view.arrows.push_back({u, v, px / len, py / len});
    }
    if (SlopeField()) return view;

    // Samples lie on the corners of the cells, 201 a side, so the first and last fall on the edges
    // of the box.
    system_->PlaneSlopes(state_, 1.0, {horizontal_, vertical_, box.x0, w / n, box.y0, h / n, side, side}, ea,
                         vertical_, f, g, parameters_);
    // A point where one of the two is not finite is a hole in both.
    for (std::size_t k = 0; k < side * side; ++k)
        if (!std::isfinite(f[k]) || !std::isfinite(g[k])) f[k] = g[k] = NAN;
    view.nullclines[0] = ZeroLine(f, n, box);
    view.nullclines[1] = ZeroLine(g, n, box);

    // Equilibria: from every cell where both change sign, Newton's method.
    const auto changes = [&](const double* values, int i, int j) {
        bool pos = false, neg = false;
        for (int dj = 0; dj <= 1; ++dj)
            for (int di = 0; di <= 1; ++di) {
                const double x = values[static_cast<std::size_t>(j + dj) * side + static_cast<std::size_t>(i + di)];
                if (!std::isfinite(x)) return false;
                pos |= x >= 0;
                neg |= x <= 0;
            }
        return pos && neg;
    };
    const double lo = std::min(box.x0, box.x1), hi = std::max(box.x0, box.x1);
    const double vlo = std::min(box.y0, box.y1), vhi = std::max(box.y0, box.y1);
    // The limit of 50 bounds the work where both functions vanish over a whole region and every
    // cell would qualify.
    for (int j = 0; j < n && view.equilibria.size() < 50; ++j)
        for (int i = 0; i < n && view.equilibria.size() < 50; ++i) {
            if (!changes(f, i, j) || !changes(g, i, j)) continue;
            Equilibrium e;
            if (!Refine(box.x0 + w * (i + 0.5) / n, box.y0 + h * (j + 0.5) / n, e)) continue;
            // Newton's method may leave the cell it started from and end outside the view.
            if (e.u < lo || e.u > hi || e.v < vlo || e.v > vhi) continue;
            const bool known = std::any_of(view.equilibria.begin(), view.equilibria.end(), [&](const Equilibrium& k) {
                // Neighbouring cells often lead to the same point. Two count as one within a
                // thousandth of a cell each way: 5e-5 for a box 10 wide, whose cells are 0.05.
                return std::fabs(k.u - e.u) <= 1e-3 * std::fabs(w) / n && std::fabs(k.v - e.v) <= 1e-3 * std::fabs(h) / n;
            });
            if (!known) view.equilibria.push_back(e);
        }
    return view;
}

} // namespace odesolve
