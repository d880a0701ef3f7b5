// The coverage a run gathers of its orbit before it knows the plot's box,
// drawn as an image of the path's extent: against the path's segments.
#include "odesolve/solver/orbit_coverage.h"
#include "odesolve/solver/plot_trace.h"
#include "odesolve/solver/rk4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace odesolve {

namespace {

using Path = std::vector<std::pair<double, double>>;

struct OrbitCase {
    const char* name;
    Path path;
};

void PrintTo(const OrbitCase& c, std::ostream* os) { *os << c.name; }

// A circle about (cx, cy) of radius r, `turn` radians a step.
Path Circle(double cx, double cy, double r, double turn, int steps)
{
    Path p;
    for (int k = 0; k <= steps; ++k) p.emplace_back(cx + r * std::cos(k * turn), cy + r * std::sin(k * turn));
    return p;
}

// From 1e-6 out to about 100, growing 0.6 % a step: the grid grows about
// 27 times as the path spreads.
Path Spiral()
{
    Path p;
    for (int k = 0; k <= 3200; ++k) {
        const double r = 1e-6 * std::pow(1.006, k);
        p.emplace_back(r * std::cos(0.1 * k), r * std::sin(0.1 * k));
    }
    return p;
}

Path Broken()
{
    Path p = Circle(0, 0, 1, 0.3, 10);
    p.emplace_back(NAN, 0);
    for (const auto& q : Circle(5, 3, 1, -0.3, 10)) p.push_back(q);
    return p;
}

class OrbitOfAPath : public ::testing::TestWithParam<OrbitCase> {};

// The image of the extent (and 4 % more) at 200 x 150 pixels from a
// coverage asked for two cells a pixel and a tenth more, as the window asks:
// every painted pixel's middle within 2 pixels of a segment, and every
// point of every segment within 1.5 pixels of a painted one (no gap).
TEST_P(OrbitOfAPath, PaintsItsSegmentsAtThePlotsResolution)
{
    const Path& path = GetParam().path;
    constexpr int kWidth = 200, kHeight = 150;
    OrbitCoverage orbit(1, 2, kWidth * 22 / 10, kHeight * 22 / 10);
    double xlo = INFINITY, xhi = -INFINITY, ylo = INFINITY, yhi = -INFINITY;
    for (const auto& [x, y] : path) {
        orbit.Add(x, y);
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        xlo = std::min(xlo, x), xhi = std::max(xhi, x), ylo = std::min(ylo, y), yhi = std::max(yhi, y);
    }
    const double mx = 0.02 * (xhi - xlo), my = 0.02 * (yhi - ylo);
    const OrbitCoverage::Box box{xlo - mx, xhi + mx, ylo - my, yhi + my};
    ASSERT_TRUE(orbit.FineFor(box, kWidth, kHeight));
    std::set<std::pair<int, int>> painted;
    orbit.ForEachPixel(box, kWidth, kHeight, [&](int c, int r) {
        ASSERT_TRUE(c >= 0 && c < kWidth && r >= 0 && r < kHeight) << c << ", " << r;
        painted.emplace(c, r);
    });
    ASSERT_FALSE(painted.empty());
    // In pixels of the image.
    const auto px = [&](double x) { return (x - box.x0) / (box.x1 - box.x0) * kWidth; };
    const auto py = [&](double y) { return (y - box.y0) / (box.y1 - box.y0) * kHeight; };
    std::vector<std::pair<std::pair<double, double>, std::pair<double, double>>> segments;
    for (std::size_t k = 0; k + 1 < path.size(); ++k) {
        const auto [ax, ay] = path[k];
        const auto [bx, by] = path[k + 1];
        if (std::isfinite(ax + ay + bx + by)) segments.push_back({{px(ax), py(ay)}, {px(bx), py(by)}});
    }
    const auto distance = [&](double x, double y) {
        double best = INFINITY;
        for (const auto& [a, b] : segments) {
            const double dx = b.first - a.first, dy = b.second - a.second, len = dx * dx + dy * dy;
            const double t = len > 0 ? std::clamp(((x - a.first) * dx + (y - a.second) * dy) / len, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(a.first + t * dx - x, a.second + t * dy - y));
        }
        return best;
    };
    for (const auto& [c, r] : painted) ASSERT_LE(distance(c + 0.5, r + 0.5), 2) << "pixel " << c << ", " << r;
    for (const auto& [a, b] : segments) {
        const double len = std::hypot(b.first - a.first, b.second - a.second);
        for (double t = 0; t <= 1; t += 0.25 / std::max(len, 1.0)) {
            const double x = a.first + t * (b.first - a.first), y = a.second + t * (b.second - a.second);
            bool near = false;
            for (int c = static_cast<int>(x) - 2; c <= static_cast<int>(x) + 2 && !near; ++c)
                for (int r = static_cast<int>(y) - 2; r <= static_cast<int>(y) + 2 && !near; ++r)
                    near = painted.count({c, r}) && std::hypot(c + 0.5 - x, r + 0.5 - y) <= 1.5;
            ASSERT_TRUE(near) << "nothing painted near " << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, OrbitOfAPath, ::testing::Values(
    OrbitCase{"a circle walked fast, many times", Circle(0, 0, 1, 0.05067, 20000)},
    OrbitCase{"a small circle far from 0", Circle(1e6, -3e5, 1e-2, 0.3, 300)},
    OrbitCase{"a spiral out over eight orders", Spiral()},
    OrbitCase{"a segment a step, across and back", Path{{0, 0}, {1000, 1}, {-3, -0.5}, {999, 0.9}}},
    OrbitCase{"a path broken by a value that is not finite", Broken()}));

// Zoomed in past its cells, the coverage is not fine enough: the plot
// covers such a view by a second run.
TEST(OrbitOfARun, IsFineOnlyForViewsAsCoarseAsItsCells)
{
    OrbitCoverage orbit(1, 2, 160, 160);
    EXPECT_FALSE(orbit.FineFor({-1, 1, -1, 1}, 80, 80)) << "before any point";
    for (const auto& [x, y] : Circle(0, 0, 1, 0.1, 100)) orbit.Add(x, y);
    EXPECT_TRUE(orbit.FineFor({-1.04, 1.04, -1.04, 1.04}, 80, 80));
    EXPECT_TRUE(orbit.FineFor({-0.5, 1.58, -1.04, 1.04}, 80, 80)) << "panned";
    EXPECT_FALSE(orbit.FineFor({-0.1, 0.1, -1.04, 1.04}, 80, 80)) << "zoomed in";
    EXPECT_FALSE(orbit.FineFor({-1.04, 1.04, -1.04, 1.04}, 800, 800)) << "a larger plot";
    orbit.Clear();
    EXPECT_FALSE(orbit.FineFor({-1, 1, -1, 1}, 80, 80));
}

// A run not kept whole covers the orbits asked for as it goes; one kept
// whole drops them, its plot joining every step.
TEST(OrbitOfARun, IsGatheredByTheTraceOfALongRun)
{
    PlotTrace trace;
    trace.CoverOrbits({OrbitCoverage(1, 2, 160, 160)});
    const std::int64_t steps = PlotTrace::kWholeSteps * 2;
    trace.Start(2, steps);
    TStateVector s{};
    for (std::int64_t k = 0; k <= steps; ++k) {
        s[0] = static_cast<double>(k);
        s[1] = std::cos(0.05 * static_cast<double>(k));
        s[2] = std::sin(0.05 * static_cast<double>(k));
        trace.Observe(k, s, FixedEqCount<2>{});
    }
    EXPECT_EQ(trace.Orbit(1, 2), nullptr) << "while the run goes on";
    trace.Finish();
    const OrbitCoverage* orbit = trace.Orbit(1, 2);
    ASSERT_NE(orbit, nullptr);
    EXPECT_EQ(trace.Orbit(2, 1), nullptr);
    EXPECT_TRUE(orbit->FineFor({-1.04, 1.04, -1.04, 1.04}, 80, 80));
    int count = 0;
    orbit->ForEachPixel({-1.04, 1.04, -1.04, 1.04}, 80, 80, [&](int c, int r) {
        count += 1;
        EXPECT_NEAR(std::hypot((c + 0.5) / 40 - 1, (r + 0.5) / 40 - 1) * 40, 40 / 1.04, 1.8);
    });
    EXPECT_GT(count, 200);

    trace.Start(2, PlotTrace::kWholeSteps);
    EXPECT_EQ(trace.Orbit(1, 2), nullptr);
}

// The pixels a coverage paints of a box at 160 x 120.
std::set<std::pair<int, int>> Painted(const OrbitCoverage& orbit, const OrbitCoverage::Box& box)
{
    std::set<std::pair<int, int>> painted;
    orbit.ForEachPixel(box, 160, 120, [&](int c, int r) { painted.emplace(c, r); });
    return painted;
}

// A long run's orbits are covered beside the stepping, chunk by chunk: what
// each paints is what the same states added one by one paint, over many
// chunks, with the grid moving as the path spreads and a state that is not
// finite breaking it; x across too.
TEST(OrbitOfARun, PaintsWhatItsStatesAddedInOrderPaint)
{
    const Path spiral = Spiral();
    const std::int64_t steps = 400'000;
    const auto state = [&](std::int64_t k) {
        TStateVector s{};
        const auto& [x, y] = spiral[static_cast<std::size_t>(k % static_cast<std::int64_t>(spiral.size()))];
        s[0] = static_cast<double>(k);
        s[1] = x;
        s[2] = k == 250'001 ? NAN : y;
        s[3] = std::sin(0.37 * static_cast<double>(k)) * (1 + static_cast<double>(k) / 1000);
        return s;
    };
    std::vector<OrbitCoverage> asked = {OrbitCoverage(1, 2, 352, 264), OrbitCoverage(1, 3, 352, 264),
                                        OrbitCoverage(3, 2, 352, 264), OrbitCoverage(0, 3, 352, 264)};
    std::vector<OrbitCoverage> oracle = asked;
    PlotTrace trace;
    trace.CoverOrbits(asked);
    trace.Start(3, steps);
    for (std::int64_t k = 0; k <= steps; ++k) {
        const TStateVector s = state(k);
        trace.Observe(k, s, FixedEqCount<3>{});
        for (OrbitCoverage& o : oracle)
            o.Add(s[static_cast<std::size_t>(o.Horizontal())], s[static_cast<std::size_t>(o.Vertical())]);
    }
    trace.Finish();
    for (const OrbitCoverage& want : oracle) {
        SCOPED_TRACE(testing::Message() << want.Vertical() << " against " << want.Horizontal());
        const OrbitCoverage* got = trace.Orbit(want.Horizontal(), want.Vertical());
        ASSERT_NE(got, nullptr);
        for (const OrbitCoverage::Box& box : {OrbitCoverage::Box{-110, 110, -110, 110},
                                              OrbitCoverage::Box{-1e-3, 1e-3, -1e-3, 1e-3},
                                              OrbitCoverage::Box{-500, 1000, 400'400, -400'400},
                                              OrbitCoverage::Box{-1000, 401'000, -410, 410}}) {
            EXPECT_EQ(got->FineFor(box, 160, 120), want.FineFor(box, 160, 120));
            const auto painted = Painted(*got, box);
            EXPECT_EQ(painted, Painted(want, box));
        }
        EXPECT_FALSE(Painted(want, {-1000, 401'000, -410, 410}).empty());
    }
}

// A run stopped part way, by its control or by a fault, leaves its trace
// finished (no coverage goes on behind it), and the next run covers afresh.
TEST(OrbitOfARun, EndsWithTheRunHoweverItEnds)
{
    struct StopAt : TRunControl {
        std::int64_t at;
        explicit StopAt(std::int64_t n) : at(n) {}
        bool Continue(std::int64_t done, std::int64_t) override { return done < at; }
    };
    TDerivTable table;
    table.fill([](const TStateVector&) { return 0.0; });
    table[0] = [](const TStateVector& s) { return s[2]; };
    table[1] = [](const TStateVector& s) { return -s[1]; };
    PlotTrace trace;
    trace.CoverOrbits({OrbitCoverage(1, 2, 160, 160)});
    const TStateVector init{0, 1, 0};
    TSolutionMatrix rows{};
    std::uint8_t error = 0;
    StopAt stop(200'000);
    EXPECT_THROW(SolveRK4With(TableEval{table}, EqCount{2}, init, 10, 0.0, 1000.0, 1'000'000, rows, error, &stop, &trace),
                 SolveCancelled);
    const OrbitCoverage* stopped = trace.Orbit(1, 2);
    ASSERT_NE(stopped, nullptr) << "finished when the run stopped";
    EXPECT_FALSE(Painted(*stopped, {-1.04, 1.04, -1.04, 1.04}).empty());

    SolveRK4With(TableEval{table}, EqCount{2}, init, 10, 0.0, 100.0, 100'000, rows, error, nullptr, &trace);
    ASSERT_EQ(error, kSolveOk);
    const OrbitCoverage* whole = trace.Orbit(1, 2);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(Painted(*whole, {-1.04, 1.04, -1.04, 1.04}), Painted(*stopped, {-1.04, 1.04, -1.04, 1.04}))
        << "the same circle";
}

} // namespace

} // namespace odesolve
