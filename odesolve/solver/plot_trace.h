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

#include <array>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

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
    }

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

private:
    void openBucket(const TStateVector& s);
    void closeBucket(std::int64_t step, const TStateVector& s);
    void keepSample(std::int64_t step, const TStateVector& s);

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
};
