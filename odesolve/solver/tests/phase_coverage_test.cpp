// Which cells of a grid a path's segments cover, against the segments
// themselves.
#include "odesolve/solver/plot_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace odesolve {

namespace {

// A grid of 40 x 30 cells over [0, 4] x [0, 3]: each path's segments
// covered, every covered cell near one of them, clipped at the box.
struct CoverCase {
    const char* name;
    std::vector<std::pair<double, double>> path;
};

void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }

class CoverageOfAPath : public ::testing::TestWithParam<CoverCase> {};

TEST_P(CoverageOfAPath, IsTheCellsItsSegmentsCross)
{
    const auto& path = GetParam().path;
    PhaseCoverage grid(1, 2, {0, 4, 0, 3}, 40, 30);
    for (const auto& [x, y] : path) grid.Add(x, y);
    // The distance from a cell's centre to the nearest segment, in cells.
    const auto nearest = [&](int col, int row) {
        const double cx = col + 0.5, cy = row + 0.5;
        double best = INFINITY;
        for (std::size_t k = 0; k + 1 < path.size(); ++k) {
            const double ax = path[k].first * 10, ay = path[k].second * 10;
            const double bx = path[k + 1].first * 10, by = path[k + 1].second * 10;
            if (!std::isfinite(ax + ay + bx + by)) continue;
            const double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
            const double t = len > 0 ? std::clamp(((cx - ax) * dx + (cy - ay) * dy) / len, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(ax + t * dx - cx, ay + t * dy - cy));
        }
        return best;
    };
    int covered = 0;
    for (int row = 0; row < 30; ++row)
        for (int col = 0; col < 40; ++col) {
            const double d = nearest(col, row);
            if (grid.Covered(col, row)) {
                ++covered;
                EXPECT_LE(d, 1.5) << "cell " << col << ", " << row << " is covered, far from the path";
            } else if (d <= 0.35) {
                // On the path: the segment drawn between the cells' centres passes next to it.
                bool beside = false;
                for (int r = std::max(row - 1, 0); r <= std::min(row + 1, 29); ++r)
                    for (int c = std::max(col - 1, 0); c <= std::min(col + 1, 39); ++c) beside |= grid.Covered(c, r);
                EXPECT_TRUE(beside) << "cell " << col << ", " << row << " is on the path, nothing covered near it";
            }
        }
    EXPECT_GT(covered, 0);
    int counted = 0;
    grid.ForEachCovered([&](int col, int row) { counted += grid.Covered(col, row); });
    EXPECT_EQ(counted, covered);
}

INSTANTIATE_TEST_SUITE_P(Table, CoverageOfAPath, ::testing::Values(
    CoverCase{"one long diagonal", {{0.05, 0.05}, {3.95, 2.95}}},
    CoverCase{"back and forth, the same segment twice", {{0.1, 1}, {3.9, 2}, {0.1, 1}, {3.9, 2}}},
    CoverCase{"a square's corners", {{1, 1}, {3, 1}, {3, 2.5}, {1, 2.5}, {1, 1}}},
    CoverCase{"leaving and coming back through the box", {{2, 1.5}, {9, 1.5}, {2, -7}, {-5, 2.9}, {2, 1.5}}},
    CoverCase{"passing right through from outside", {{-10, -1}, {14, 4}}},
    CoverCase{"broken by a value that is not finite", {{0.5, 0.5}, {1, 2}, {NAN, 1}, {3, 0.5}, {3.5, 2.5}}}));

} // namespace

} // namespace odesolve
