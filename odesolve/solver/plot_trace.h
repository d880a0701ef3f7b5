#pragma once
// What the plot keeps of a run, gathered as the steps go (an observer of the
// stepping loop beside ReturnPoints), so that the curves follow the solution
// between the returned rows without a second run. Short runs are kept whole.
// Longer ones keep, for each bucket of consecutive steps and each component,
// its first, last, smallest and largest value with their x: a line drawn
// through these per pixel column is the line through every step, and no
// extreme is lost. For plots of one component against another, every k-th
// state. The memory is bounded whatever the number of steps. No widgets.

#include "odesolve/solver/initval.h"
#include "odesolve/solver/orbit_coverage.h"
#include "odesolve/solver/orbit_feed.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace odesolve {

// Which cells of a grid over a box of the plane (one component across,
// another up) the run's path went through: each step's segment from the
// state before, so that no motion between two kept states is lost however
// fast it is. A grid as fine as the screen's pixels draws the path as a
// line through every step, in memory that does not grow with the steps.
class PhaseCoverage {
public:
    // The box's real values: x0..x1 across, y0..y1 up (either may run either way).
    struct Box {
        double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
        bool operator==(const Box&) const = default;
    };
    // At most this many cells each way.
    static constexpr int kMaxCells = 8192;

    // Component `vertical` (1..NumEq) against `horizontal` (1..NumEq) over
    // `box`, in cols x rows cells (1..kMaxCells each).
    PhaseCoverage(int horizontal, int vertical, Box box, int cols, int rows);

    int Horizontal() const { return horizontal_; }
    int Vertical() const { return vertical_; }
    const Box& Area() const { return box_; }
    int Cols() const { return cols_; }
    int Rows() const { return rows_; }

    // Forgets the path.
    void Clear();
    // The next state's point: the segment from the last one is covered (the
    // first point alone, after Clear). Points that are not finite break the path.
    void Add(double x, double y);
    // The cell (col from x0, row from y0) was passed through.
    bool Covered(int col, int row) const
    {
        const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(col);
        return (bits_[at / 64] >> (at % 64)) & 1;
    }
    // f(col, row) for every covered cell, row by row.
    template <class F>
    void ForEachCovered(F f) const
    {
        for (std::size_t w = 0; w < bits_.size(); ++w)
            for (std::uint64_t word = bits_[w]; word; word &= word - 1) {
                const std::size_t at = w * 64 + static_cast<std::size_t>(__builtin_ctzll(word));
                f(static_cast<int>(at % static_cast<std::size_t>(cols_)), static_cast<int>(at / static_cast<std::size_t>(cols_)));
            }
    }

private:
    void set(int col, int row)
    {
        const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(col);
        bits_[at / 64] |= std::uint64_t{1} << (at % 64);
    }
    void segment(double u0, double v0, double u1, double v1);
    void line(int i0, int j0, int i1, int j1);

    int horizontal_, vertical_;
    Box box_;
    int cols_, rows_;
    double sx_, sy_; // cells per unit
    std::vector<std::uint64_t> bits_;
    bool hasLast_ = false;
    double lastU_ = 0, lastV_ = 0; // the last point, in cells
    // Segments between the same two cells cover the same cells: the last
    // few thousand drawn are not drawn again (a closed orbit repeats them).
    std::vector<std::uint64_t> drawn_;
};

class PlotTrace {
public:
    // Runs of up to this many steps are kept whole; longer ones keep this
    // many states for the phase plots (and the last).
    static constexpr std::int64_t kWholeSteps = 16384;
    // Longer runs keep at most this many buckets: more than a screen has
    // pixel columns.
    static constexpr std::int64_t kBuckets = 4096;

    using Points = std::vector<std::pair<double, double>>;

    // Forgets what was kept and gets ready for a run of numIntervals steps
    // of numEq components.
    void Start(int numEq, std::int64_t numIntervals);

    // The state after `step` (0 to numIntervals, in order). count is the
    // stepping's count of equations: its loop may be written out.
    template <class Count>
    void Observe(std::int64_t step, const TStateVector& s, Count count)
    {
        if (whole_) {
            double* out = samples_.data() + static_cast<std::size_t>(step) * stride_;
            out[0] = s[0];
            count.ForEach([&](int i) { out[i] = s[static_cast<std::size_t>(i)]; });
            if (!coverage_.empty()) cover(s);
            return;
        }
        const double x = s[0];
        if (bucketOpen_) {
            count.ForEach([&](int i) {
                const auto u = static_cast<std::size_t>(i);
                const double v = s[u];
                if (v < min_[u]) {
                    min_[u] = v;
                    minX_[u] = x;
                }
                if (v > max_[u]) {
                    max_[u] = v;
                    maxX_[u] = x;
                }
            });
        } else {
            openBucket(s);
        }
        // Both counts end on the last step, whatever is left of them.
        if (--untilBucketEnd_ == 0) closeBucket(step, s);
        if (--untilSample_ == 0) keepSample(step, s);
        if (!coverage_.empty()) cover(s);
        if (feed_.feed) feed_.feed->Push(s, count);
    }
    // The run has ended, however it ended: its orbits are covered whole.
    // (Start and the destructor finish a run's too.)
    void Finish() noexcept { feed_.feed.reset(); }

    bool Empty() const { return numEq_ == 0; }
    int NumEq() const { return numEq_; }
    std::int64_t NumIntervals() const { return intervals_; }
    // Every step's state was kept.
    bool Whole() const { return whole_; }

    // Component e (1..NumEq) against x, in step order: every step when
    // whole, else each bucket's first, extremes and last in the order they
    // came.
    Points AgainstX(int e) const;
    // Component e against component h (0 is x, 1..NumEq the ys), every kept
    // state in step order.
    Points Against(int h, int e) const;
    // The smallest and largest finite value of component e (0..NumEq) over
    // every step; {+inf, -inf} if none.
    std::pair<double, double> Extent(int e) const;

    // Grids to cover during the next runs (Start clears their paths, not
    // them), each for components up to the run's NumEq.
    void CoverPhases(std::vector<PhaseCoverage> grids) { coverage_ = std::move(grids); }
    const std::vector<PhaseCoverage>& Coverage() const { return coverage_; }
    // Orbits to cover during the next runs that are not kept whole, over
    // whatever extent they reach (a run kept whole drops them: its plot
    // joins every step).
    void CoverOrbits(std::vector<OrbitCoverage> orbits) { orbits_ = std::move(orbits); }
    // The run's coverage of component e against component h, if it had one
    // (none until the run is finished).
    const OrbitCoverage* Orbit(int h, int e) const;

private:
    void openBucket(const TStateVector& s);
    void closeBucket(std::int64_t step, const TStateVector& s);
    void keepSample(std::int64_t step, const TStateVector& s);
    void cover(const TStateVector& s);

    int numEq_ = 0;
    std::size_t stride_ = 1; // x, y1..y<numEq>
    std::int64_t intervals_ = 0;
    bool whole_ = true;
    std::vector<double> samples_; // stride_ values per kept state

    // Above kWholeSteps.
    std::int64_t stepsPerSample_ = 1;
    std::int64_t untilSample_ = 1;
    std::int64_t stepsPerBucket_ = 1;
    std::int64_t untilBucketEnd_ = 1;
    bool bucketOpen_ = false;
    double firstX_ = 0.0;
    std::array<double, kMaxEquations + 1> first_{}, min_{}, minX_{}, max_{}, maxX_{};
    // Per bucket: first x, last x, then per component first, last, min, min
    // x, max, max x.
    std::vector<double> buckets_;
    std::vector<PhaseCoverage> coverage_;
    std::vector<OrbitCoverage> orbits_;
    // Covers orbits_ during a run not kept whole. A copy of a trace has
    // none: traces are copied once their runs have ended.
    struct FeedSlot {
        std::unique_ptr<OrbitFeed> feed;
        FeedSlot() = default;
        FeedSlot(const FeedSlot&) {}
        FeedSlot& operator=(const FeedSlot&)
        {
            feed.reset();
            return *this;
        }
        FeedSlot(FeedSlot&&) noexcept = default;
        FeedSlot& operator=(FeedSlot&&) noexcept = default;
        ~FeedSlot() = default;
    };
    FeedSlot feed_; // after orbits_, so that it ends before them
};

} // namespace odesolve
