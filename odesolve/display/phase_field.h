#pragma once
// What a phase plane shows beside the curves, from the run's own right-hand
// sides evaluated by the typed system's code: a direction field (or, for one
// equation against x, a slope field), the nullclines of the two plotted
// equations and their equilibria with the kind each one is. No widgets.

#include "odesolve/formulas/typed_system.h"
#include "odesolve/run/session.h"
#include "odesolve/solver/plot_trace.h"

#include <memory>
#include <string>
#include <vector>

namespace odesolve {

enum class EquilibriumKind : std::uint8_t {
    StableNode,
    UnstableNode,
    Saddle,
    StableSpiral,
    UnstableSpiral,
    Centre,
    Degenerate, // a zero eigenvalue: not isolated to first order
};

// "stable node", "saddle", "centre", ...
const char* EquilibriumName(EquilibriumKind kind);

struct Equilibrium {
    double u = 0, v = 0; // horizontal and vertical component
    EquilibriumKind kind = EquilibriumKind::Degenerate;
    double trace = 0, det = 0; // of the Jacobian there
};

// An arrow of the field: where it stands (its middle) and which way it
// points on the screen, a unit vector in pixels, up positive.
struct FieldArrow {
    double u = 0, v = 0;
    double dx = 0, dy = 0;
};

struct FieldSegment {
    double u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

struct FieldView {
    std::vector<FieldArrow> arrows;
    std::vector<FieldSegment> nullclines[2]; // [0]: the horizontal's equation is 0, [1]: the vertical's
    std::vector<Equilibrium> equilibria;
};

class PhaseField {
public:
    // The field of `session`'s system (a run that succeeded) against
    // `horizontal` (0 for x: a slope field of y1, when it is the only
    // equation; i for yi: the plane of yi and the one other plotted y).
    PhaseField(const IntegratorSession& session, int horizontal);

    // Whether a field applies; if not, why ("y1' uses y3").
    bool Applies() const { return why_.empty(); }
    const std::string& Why() const { return why_; }
    bool SlopeField() const { return horizontal_ == 0; }
    int Horizontal() const { return horizontal_; }
    int Vertical() const { return vertical_; }

    // The two right-hand sides at (u, v) (for a slope field du is 1): false
    // where one faults or is not finite.
    bool At(double u, double v, double& du, double& dv) const;

    static constexpr int kArrows = 20;     // a side of the arrows' grid
    static constexpr int kNullGrid = 200;  // a side of the nullclines' grid
    // Over box, shown in pxWidth x pxHeight pixels: arrows on a kArrows
    // grid, nullclines by marching squares on kNullGrid cells, equilibria
    // inside the box (phase planes only).
    FieldView Over(const PhaseCoverage::Box& box, double pxWidth, double pxHeight) const;

    // The equilibrium nearest (u, v) by Newton's method, classified; false
    // if it does not converge.
    bool Refine(double u, double v, Equilibrium& out) const;

private:
    std::shared_ptr<const TypedSystem> system_;
    TStateVector state_{};
    TParameterValues parameters_{}; // the run's
    int horizontal_ = 0, vertical_ = 1;
    std::string why_;
    // The nullclines' grid of each function, reused from view to view.
    mutable std::vector<double> scratchF_, scratchG_;
};

} // namespace odesolve
