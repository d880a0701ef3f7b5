// The phase plane's field, nullclines and equilibria of typed systems,
// against the systems written out here.
#include "odesolve/display/phase_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace odesolve {

namespace {

using Plane = std::function<std::pair<double, double>(double, double)>;

// Builds a session the way the tests need it: reset, then the inputs, then the equations. Both
// formulas are handed over even when numEq is 1, which lets a test check what happens when the
// first equation mentions y2.
IntegratorSession SessionOf(const std::string& f1, const std::string& f2, int numEq = 2)
{
    IntegratorSession s;
    s.ResetInputs();
    s.ReadInputs({"0", "1", "10", "10", std::to_string(numEq)}, ".");
    // Slots beyond the first two hold "0", so a case with three equations still has a formula for
    // the third.
    TEquationTexts formulas{f1, f2, "0", "0", "0", "0", "0", "0", "0", "0"};
    s.ReadEquations(formulas, BuiltInStartingValues("."), ".");
    return s;
}

struct Expected {
    double u, v;
    EquilibriumKind kind;
};

// f must compute the same as the texts f1 and f2, because the tests judge the parsed formulas by
// it. The box is given as x0, x1, y0, y1, and equilibria has to list each one inside it, in any
// order.
struct PlaneCase {
    const char* name;
    std::string f1, f2;
    Plane f; // the same, written out
    PhaseCoverage::Box box;
    std::vector<Expected> equilibria;
};

void PrintTo(const PlaneCase& c, std::ostream* os) { *os << c.name; }

class PhasePlane : public ::testing::TestWithParam<PlaneCase> {};

TEST_P(PhasePlane, FindsAndClassifiesEachEquilibriumInView)
{
    const PlaneCase& c = GetParam();
    const IntegratorSession s = SessionOf(c.f1, c.f2);
    const PhaseField field(s, 1);
    ASSERT_TRUE(field.Applies()) << field.Why();
    const FieldView view = field.Over(c.box, 400, 300);
    // Equal counts come first: the search below only proves that the expected points are present,
    // and would not notice an extra one.
    ASSERT_EQ(view.equilibria.size(), c.equilibria.size());
    for (const Expected& e : c.equilibria) {
        const auto found = std::find_if(view.equilibria.begin(), view.equilibria.end(), [&](const Equilibrium& q) {
            return std::fabs(q.u - e.u) < 1e-9 && std::fabs(q.v - e.v) < 1e-9;
        });
        // Stops the test here when nothing matched, since found is dereferenced on the next line.
        ASSERT_NE(found, view.equilibria.end()) << "(" << e.u << ", " << e.v << ")";
        EXPECT_STREQ(EquilibriumName(found->kind), EquilibriumName(e.kind)) << "(" << e.u << ", " << e.v << ")";
    }
}

// Each arrow points along (f1, f2) as the screen shows it: the scales of
// 400 by 300 pixels for the box.
TEST_P(PhasePlane, ArrowsPointAlongTheRightHandSides)
{
    const PlaneCase& c = GetParam();
    // The session is a temporary that ends with this statement, so the field must hold whatever it
    // needs from it by itself.
    const PhaseField field(SessionOf(c.f1, c.f2), 1);
    const FieldView view = field.Over(c.box, 400, 300);
    EXPECT_GE(view.arrows.size(), 390u);
    // Pixels per unit along each axis. For the oscillator's box these are 400 / 4.3 = 93.0 and 300
    // / 3.8 = 78.9, so at (1, 1), where f is (1, -1), the unit arrow is about (0.76, -0.65). Its
    // dy keeps the sign of f2, with no flip for a screen's downward y.
    const double sx = 400 / (c.box.x1 - c.box.x0), sy = 300 / (c.box.y1 - c.box.y0);
    for (const FieldArrow& a : view.arrows) {
        EXPECT_GE(a.u, c.box.x0);
        EXPECT_LE(a.u, c.box.x1);
        const auto [f1, f2] = c.f(a.u, a.v);
        // This is 0 at an equilibrium, where the expected direction would be 0 / 0 and the
        // comparisons would fail, so no arrow may sit exactly on one.
        const double len = std::hypot(f1 * sx, f2 * sy);
        EXPECT_NEAR(a.dx, f1 * sx / len, 1e-9) << a.u << ", " << a.v;
        EXPECT_NEAR(a.dy, f2 * sy / len, 1e-9) << a.u << ", " << a.v;
    }
}

// The nullclines lie where their equation is 0, to within the change of f
// over a cell of the 200 x 200 grid, and there are some wherever a
// function changes sign.
TEST_P(PhasePlane, NullclinesLieWhereTheirEquationVanishes)
{
    const PlaneCase& c = GetParam();
    const PhaseField field(SessionOf(c.f1, c.f2), 1);
    const FieldView view = field.Over(c.box, 400, 300);
    // The size of one grid cell in the units of the plane, 4.3 / 200 = 0.0215 across for the
    // oscillator.
    const double cu = (c.box.x1 - c.box.x0) / PhaseField::kNullGrid, cv = (c.box.y1 - c.box.y0) / PhaseField::kNullGrid;
    for (int which = 0; which < 2; ++which) {
        ASSERT_FALSE(view.nullclines[which].empty()) << "f" << which + 1;
        const auto value = [&](double u, double v) {
            const auto [a, b] = c.f(u, v);
            return which == 0 ? a : b;
        };
        // Both ends of each segment are checked. For the saddle's f1 = y1, the change across two
        // cells is 0.043, so an end may lie that far from y1 = 0. The floor of 1e-12 leaves room
        // for rounding where f hardly changes.
        for (const FieldSegment& s : view.nullclines[which])
            for (const auto& [u, v] : {std::pair{s.u0, s.v0}, std::pair{s.u1, s.v1}}) {
                // How much f changes over a cell about the point.
                const double change = std::max({std::fabs(value(u + cu, v) - value(u - cu, v)),
                                                std::fabs(value(u, v + cv) - value(u, v - cv)), 1e-12});
                ASSERT_LE(std::fabs(value(u, v)), change) << "f" << which + 1 << " at " << u << ", " << v;
            }
    }
}

// The expected kinds follow from the trace and determinant of the derivatives at the point. The
// damped oscillator has trace -0.3 and determinant 1; 0.09 - 4 is negative, so it spirals, and the
// negative trace makes it stable. At (1, 1) Lotka-Volterra has trace 0 and determinant 1, a
// centre, while at the origin its determinant is -1, a saddle.
INSTANTIATE_TEST_SUITE_P(Table, PhasePlane, ::testing::Values(
    PlaneCase{"oscillator", "y2", "-y1", [](double u, double v) { return std::pair{v, -u}; },
              {-2, 2.3, -1.7, 2.1}, {{0, 0, EquilibriumKind::Centre}}},
    PlaneCase{"damped oscillator", "y2", "-y1 - 0.3*y2", [](double u, double v) { return std::pair{v, -u - 0.3 * v}; },
              {-2, 2.3, -1.7, 2.1}, {{0, 0, EquilibriumKind::StableSpiral}}},
    PlaneCase{"saddle", "y1", "-y2", [](double u, double v) { return std::pair{u, -v}; },
              {-2, 2.3, -1.7, 2.1}, {{0, 0, EquilibriumKind::Saddle}}},
    PlaneCase{"Lotka-Volterra", "y1 - y1*y2", "-y2 + y1*y2",
              [](double u, double v) { return std::pair{u - u * v, -v + u * v}; },
              {-0.7, 2.9, -0.6, 3.1}, {{0, 0, EquilibriumKind::Saddle}, {1, 1, EquilibriumKind::Centre}}},
    PlaneCase{"Van der Pol, mu = 1", "y2", "(1 - y1^2)*y2 - y1",
              [](double u, double v) { return std::pair{v, (1 - u * u) * v - u}; },
              {-3, 3.3, -3.2, 3.1}, {{0, 0, EquilibriumKind::UnstableSpiral}}},
    PlaneCase{"unstable node", "2*y1 + y2", "y2", [](double u, double v) { return std::pair{2 * u + v, v}; },
              {-1.1, 1.3, -1, 1.2}, {{0, 0, EquilibriumKind::UnstableNode}}},
    PlaneCase{"stable node off the origin", "-(y1 - 0.5)", "-3*(y2 + 0.25)",
              [](double u, double v) { return std::pair{-(u - 0.5), -3 * (v + 0.25)}; },
              {-1.1, 1.3, -1, 1.2}, {{0.5, -0.25, EquilibriumKind::StableNode}}},
    // One eigenvalue twice (trace^2 = 4 det): a node, not a spiral.
    PlaneCase{"star node", "-y1", "-y2", [](double u, double v) { return std::pair{-u, -v}; },
              {-1.1, 1.3, -1, 1.2}, {{0, 0, EquilibriumKind::StableNode}}}));

// With horizontal 0 a single equation may use x but no other y; with 1 or 2 there must be exactly
// two equations, and neither may use x or a further y. A formula may mention f1: the reason given
// for "f1 * y4" names y4 only.
TEST(PhaseFieldOfARun, AppliesOnlyToAPlaneOfItsOwnAndSaysWhyNot)
{
    struct Case {
        IntegratorSession session;
        int horizontal;
        std::string why;
    } cases[] = {
        {SessionOf("y2", "-y1"), 1, ""},
        {SessionOf("y2", "-y1"), 2, ""},
        {SessionOf("y2 + y3", "-y1"), 1, "y1' uses y3"},
        {SessionOf("y2", "x - y1"), 1, "y2' uses x"},
        {SessionOf("y2", "f1 * y4"), 1, "y2' uses y4"},
        {SessionOf("x - y1", "0", 1), 0, ""},
        {SessionOf("y2 - y1", "0", 1), 0, "y1' uses y2"},
        {SessionOf("y2", "-y1"), 0, "Against x, a slope field shows one equation alone"},
        {SessionOf("y2", "-y1", 3), 1, "A direction field shows two equations, not 3"},
    };
    for (const Case& c : cases) {
        const PhaseField field(c.session, c.horizontal);
        EXPECT_EQ(field.Why(), c.why) << c.session.FormulaTexts[0] << " / " << c.session.FormulaTexts[1];
        // An empty reason and a field that applies must go together, so callers can rely on
        // either.
        EXPECT_EQ(field.Applies(), c.why.empty());
    }
    // The built-in model's equations read all three of its ys.
    IntegratorSession model;
    // Set up by hand because SessionOf fills the formulas after the second with "0", while this
    // check needs the built-in ones.
    model.ResetInputs();
    model.ReadInputs({"0", "1", "10", "10", "2"}, ".");
    model.ReadEquations(BuiltInFormulas("."), BuiltInStartingValues("."), ".");
    EXPECT_EQ(PhaseField(model, 1).Why(), "y1' uses y3");
}

// One equation against x: arrows along (1, f) at the screen's scales.
TEST(PhaseFieldOfARun, ASlopeFieldPointsAlongTheSlope)
{
    const PhaseField field(SessionOf("x - y1*y1", "0", 1), 0);
    ASSERT_TRUE(field.SlopeField());
    const PhaseCoverage::Box box{0, 4, -2, 2};
    const FieldView view = field.Over(box, 300, 200);
    // Unlike in the plane, the full 400 arrows are required: a slope field always moves across, so
    // its direction is defined at each point.
    ASSERT_EQ(view.arrows.size(), 400u);
    EXPECT_TRUE(view.equilibria.empty());
    for (const FieldArrow& a : view.arrows) {
        // Here u is x and v is y1. At (2, 1) the slope is 1, so the arrow runs 75 pixels across
        // and 50 up, which gives (0.83, 0.55) as a unit vector.
        const double px = 300 / 4.0, py = (a.u - a.v * a.v) * 200 / 4.0, len = std::hypot(px, py);
        EXPECT_NEAR(a.dx, px / len, 1e-9);
        EXPECT_NEAR(a.dy, py / len, 1e-9);
    }
}

} // namespace

namespace {

TEST(PhaseFieldOfARun, ReadsTheRunsParameterValues)
{
    // SessionOf passes no parameters, so this session is built directly with k = 3 and a = 1.5.
    IntegratorSession s;
    s.ResetInputs();
    s.ReadInputs({"0", "1", "10", "10", "2"}, ".");
    TEquationTexts formulas{"y2", "-k * y1 + a", "0", "0", "0", "0", "0", "0", "0", "0"};
    s.ReadEquations(formulas, BuiltInStartingValues("."), {{"k", "3", "0", "10"}, {"a", "1.5", "0", "2"}}, ".");
    const PhaseField field(s, 1);
    ASSERT_TRUE(field.Applies()) << field.Why();
    double du = 0, dv = 0;
    ASSERT_TRUE(field.At(0.25, -2.0, du, dv));
    EXPECT_EQ(du, -2.0);
    // -0.75 + 1.5 = 0.75 has no rounding in binary, so exact equality is a fair demand.
    EXPECT_EQ(dv, -3 * 0.25 + 1.5);
    // The equilibrium moves with them: y1 = a / k.
    Equilibrium e;
    // Starts from a rough guess and must land on y1 = 1.5 / 3 = 0.5, y2 = 0. The derivatives there
    // have trace 0 and determinant 3, hence a centre.
    ASSERT_TRUE(field.Refine(0.4, 0.1, e));
    EXPECT_NEAR(e.u, 0.5, 1e-12);
    EXPECT_NEAR(e.v, 0.0, 1e-12);
    EXPECT_EQ(e.kind, EquilibriumKind::Centre);
}

} // namespace

} // namespace odesolve
