/*
 * Keeps a bounded record of a run and turns it into curves, extents and covered cells for
 * plotting. Start must come before the steps: it picks between storing every state and thinning,
 * and sizes the buffers that Observe fills. In a thinned run two countdowns, one for buckets and
 * one for samples, decide when a step closes a bucket or is kept, and both are cut short so that
 * they end on the last step. PhaseCoverage works apart from that record, scaling each point to
 * cells, clipping the segment from the point before and marking its cells in a bit set.
 */
#include "odesolve/solver/plot_trace.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace odesolve {

namespace {

// Rounds up, for a >= 0 and b > 0: 16385 over 16384 gives 2.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

constexpr std::size_t kPerComponent = 6; // first, last, min, min x, max, max x

} // namespace

void PlotTrace::Start(int numEq, std::int64_t numIntervals)
{
    // The feed's thread works on orbits_ through a span, so it has to end before the vector is
    // changed below.
    Finish();
    numEq_ = std::clamp(numEq, 0, kMaxEquations);
    stride_ = static_cast<std::size_t>(numEq_) + 1;
    intervals_ = std::max<std::int64_t>(numIntervals, 0);
    whole_ = intervals_ <= kWholeSteps;
    samples_.clear();
    buckets_.clear();
    for (PhaseCoverage& grid : coverage_) grid.Clear();
    // A run kept whole, and orbits of components the run does not have, drop them.
    if (whole_) orbits_.clear();
    std::erase_if(orbits_, [&](const OrbitCoverage& o) {
        return o.Horizontal() < 0 || o.Vertical() < 0 || o.Horizontal() > numEq_ || o.Vertical() > numEq_;
    });
    for (OrbitCoverage& orbit : orbits_) orbit.Clear();
    if (!whole_ && !orbits_.empty()) {
        try {
            feed_.feed = std::make_unique<OrbitFeed>(orbits_, numEq_);
        } catch (const std::system_error&) {
            orbits_.clear(); // no thread: the plot covers its view with a second run
        }
    }
    bucketOpen_ = false;
    if (whole_) {
        // Full size at once, because Observe writes each state at its step's index instead of
        // appending.
        samples_.assign(static_cast<std::size_t>(intervals_ + 1) * stride_, 0.0);
        return;
    }
    // 100000 steps give 7 steps per sample: steps 0, 7, 14 and so on to 99995, then the last step,
    // 100000.
    stepsPerSample_ = CeilDiv(intervals_, kWholeSteps);
    untilSample_ = 1; // step 0 is kept
    samples_.reserve(static_cast<std::size_t>(kWholeSteps + 2) * stride_);
    // Step 0 counts too: 100001 states over 4096 buckets give 25 states each, so 4001 buckets, the
    // last holding one state.
    stepsPerBucket_ = CeilDiv(intervals_ + 1, kBuckets);
    untilBucketEnd_ = stepsPerBucket_;
    const auto buckets = static_cast<std::size_t>(CeilDiv(intervals_ + 1, stepsPerBucket_));
    buckets_.reserve(buckets * (2 + kPerComponent * static_cast<std::size_t>(numEq_)));
}

// The bucket's first state seeds both extremes, so Observe compares only the states after it.
// Their x starts as the first x, which AgainstX relies on to drop repeated points.
void PlotTrace::openBucket(const TStateVector& s)
{
    firstX_ = s[0];
    for (std::size_t i = 1; i < stride_; ++i) {
        first_[i] = min_[i] = max_[i] = s[i];
        minX_[i] = maxX_[i] = s[0];
    }
    bucketOpen_ = true;
}

// Called with the bucket's last state once the extremes include it. The order of the values
// appended here is the layout AgainstX and Extent index into.
void PlotTrace::closeBucket(std::int64_t step, const TStateVector& s)
{
    buckets_.push_back(firstX_);
    buckets_.push_back(s[0]);
    for (std::size_t i = 1; i < stride_; ++i) {
        const double kept[kPerComponent] = {first_[i], s[i], min_[i], minX_[i], max_[i], maxX_[i]};
        buckets_.insert(buckets_.end(), std::begin(kept), std::end(kept));
    }
    bucketOpen_ = false;
    // intervals_ - step is the number of steps still to come, so a short last bucket closes on the
    // last step.
    untilBucketEnd_ = std::min(stepsPerBucket_, intervals_ - step);
}

void PlotTrace::keepSample(std::int64_t step, const TStateVector& s)
{
    samples_.insert(samples_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(stride_));
    untilSample_ = std::min(stepsPerSample_, intervals_ - step);
}

PlotTrace::Points PlotTrace::Against(int h, int e) const
{
    Points out;
    if (h < 0 || h > numEq_ || e < 0 || e > numEq_) return out;
    const std::size_t count = samples_.size() / stride_;
    out.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const double* state = samples_.data() + k * stride_;
        out.emplace_back(state[h], state[e]);
    }
    return out;
}

PlotTrace::Points PlotTrace::AgainstX(int e) const
{
    // A whole run has every step in samples_, so no buckets were filled.
    if (whole_ || e < 1 || e > numEq_) return Against(0, e);
    Points out;
    const std::size_t perBucket = 2 + kPerComponent * static_cast<std::size_t>(numEq_);
    const std::size_t count = buckets_.size() / perBucket;
    out.reserve(4 * count);
    // Drops a point equal to the one before: a bucket with a constant value gives two points, its
    // first and last, instead of four.
    const auto add = [&](double x, double y) {
        if (out.empty() || out.back() != std::pair{x, y}) out.emplace_back(x, y);
    };
    for (std::size_t b = 0; b < count; ++b) {
        const double* bucket = buckets_.data() + b * perBucket;
        // Component 2 starts at offset 2 + 6 = 8, after the two x values and component 1's six.
        const double* c = bucket + 2 + kPerComponent * static_cast<std::size_t>(e - 1);
        const double firstX = bucket[0], lastX = bucket[1];
        add(firstX, c[0]);
        // The extremes in the order the steps reached them; x moves one way.
        const bool minFirst = std::fabs(c[3] - firstX) <= std::fabs(c[5] - firstX);
        if (minFirst) {
            add(c[3], c[2]);
            add(c[5], c[4]);
        } else {
            add(c[5], c[4]);
            add(c[3], c[2]);
        }
        add(lastX, c[1]);
    }
    return out;
}

void PlotTrace::cover(const TStateVector& s)
{
    for (PhaseCoverage& grid : coverage_) {
        const int h = grid.Horizontal(), e = grid.Vertical();
        // Start keeps grids whose components this run lacks, so they are passed over here and can
        // serve a later run.
        if (h > numEq_ || e > numEq_) continue;
        grid.Add(s[static_cast<std::size_t>(h)], s[static_cast<std::size_t>(e)]);
    }
}

// Returns null while the feed exists, as its thread may still be writing the orbits. The pointer
// is into orbits_, so it must not be kept past the next Start or CoverOrbits.
const OrbitCoverage* PlotTrace::Orbit(int h, int e) const
{
    if (feed_.feed) return nullptr;
    for (const OrbitCoverage& orbit : orbits_)
        if (orbit.Horizontal() == h && orbit.Vertical() == e) return &orbit;
    return nullptr;
}

std::pair<double, double> PlotTrace::Extent(int e) const
{
    double lo = INFINITY, hi = -INFINITY;
    const auto add = [&](double v) {
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
    if (e < 0 || e > numEq_) return {lo, hi};
    if (whole_ || e == 0) {
        for (std::size_t k = static_cast<std::size_t>(e); k < samples_.size(); k += stride_) add(samples_[k]);
        // Samples skip steps, but x moves one way, so the ends of the buckets bound it.
        if (e == 0 && !whole_) {
            const std::size_t perBucket = 2 + kPerComponent * static_cast<std::size_t>(numEq_);
            for (std::size_t b = 0; b + perBucket <= buckets_.size(); b += perBucket) {
                add(buckets_[b]);
                add(buckets_[b + 1]);
            }
        }
        return {lo, hi};
    }
    const std::size_t perBucket = 2 + kPerComponent * static_cast<std::size_t>(numEq_);
    for (std::size_t b = 0; b + perBucket <= buckets_.size(); b += perBucket) {
        const double* c = buckets_.data() + b + 2 + kPerComponent * static_cast<std::size_t>(e - 1);
        // c[3] and c[5] are x values and stay out. First and last still count when an extreme is
        // infinite and add drops it.
        for (const double v : {c[0], c[1], c[2], c[4]}) add(v);
    }
    return {lo, hi};
}

PhaseCoverage::PhaseCoverage(int horizontal, int vertical, Box box, int cols, int rows)
    : horizontal_(horizontal), vertical_(vertical), box_(box), cols_(std::clamp(cols, 1, kMaxCells)),
      rows_(std::clamp(rows, 1, kMaxCells))
{
    const double w = box.x1 - box.x0, h = box.y1 - box.y0;
    // The scale keeps the sign of the box: x from 10 down to 0 over 100 cells gives -10, so x = 10
    // falls at 0 and x = 0 at 100. A scale of 0 marks a box that Add covers nothing in.
    sx_ = std::isfinite(w) && w != 0 ? cols_ / w : 0;
    sy_ = std::isfinite(h) && h != 0 ? rows_ / h : 0;
    // A tiny but nonzero width can still overflow the division.
    if (!std::isfinite(sx_)) sx_ = 0;
    if (!std::isfinite(sy_)) sy_ = 0;
    bits_.assign((static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_) + 63) / 64, 0);
    // One slot for each value of the 12 hash bits line() takes; 0 means empty, since key + 1 is
    // stored.
    drawn_.assign(4096, 0);
}

void PhaseCoverage::Clear()
{
    std::fill(bits_.begin(), bits_.end(), 0);
    // Has to go with the bits: a segment still remembered here would be skipped by line() and its
    // cells left unmarked.
    std::fill(drawn_.begin(), drawn_.end(), 0);
    hasLast_ = false;
}

void PhaseCoverage::Add(double x, double y)
{
    // In cells; a box that has no size covers nothing.
    const double u = (x - box_.x0) * sx_, v = (y - box_.y0) * sy_;
    if (!std::isfinite(u) || !std::isfinite(v) || sx_ == 0 || sy_ == 0) {
        hasLast_ = false;
        return;
    }
    if (hasLast_) segment(lastU_, lastV_, u, v);
    else segment(u, v, u, v);
    // Kept unclipped, even outside the box, so that a path coming back in is clipped along its
    // true direction.
    lastU_ = u;
    lastV_ = v;
    hasLast_ = true;
}

void PhaseCoverage::segment(double u0, double v0, double u1, double v1)
{
    const double cols = cols_, rows = rows_;
    const bool inside = u0 >= 0 && u0 < cols && v0 >= 0 && v0 < rows && u1 >= 0 && u1 < cols && v1 >= 0 && v1 < rows;
    if (!inside) {
        // Liang-Barsky: the part of the segment within [0, cols] x [0, rows].
        double t0 = 0, t1 = 1;
        const double du = u1 - u0, dv = v1 - v0;
        const auto clip = [&](double p, double q) {
            // The segment runs parallel to this edge, so q alone tells whether it lies on the
            // inner side.
            if (p == 0) return q >= 0;
            const double r = q / p;
            if (p < 0) {
                if (r > t1) return false;
                t0 = std::max(t0, r);
            } else {
                if (r < t0) return false;
                t1 = std::min(t1, r);
            }
            return true;
        };
        // With cols = 10, u from -5 to 15 gives t0 = 5/20 = 0.25 and t1 = 15/20 = 0.75, which cuts
        // it to 0..10.
        if (!clip(-du, u0) || !clip(du, cols - u0) || !clip(-dv, v0) || !clip(dv, rows - v0)) return;
        const double a = u0, b = v0;
        u0 = a + t0 * du;
        v0 = b + t0 * dv;
        u1 = a + t1 * du;
        v1 = b + t1 * dv;
    }
    // Clipping can leave an end exactly on the far edge: 10 of 10 cells becomes cell 9.
    const auto cell = [](double c, int n) { return std::clamp(static_cast<int>(c), 0, n - 1); };
    line(cell(u0, cols_), cell(v0, rows_), cell(u1, cols_), cell(v1, rows_));
}

void PhaseCoverage::line(int i0, int j0, int i1, int j1)
{
    if (i0 == i1 && j0 == j1) {
        set(i0, j0);
        return;
    }
    // Cell numbers stay below kMaxCells, so each fits its 16 bits. The key has a direction: the
    // same segment walked backwards is another entry.
    const std::uint64_t key = static_cast<std::uint64_t>(i0) | static_cast<std::uint64_t>(j0) << 16
                              | static_cast<std::uint64_t>(i1) << 32 | static_cast<std::uint64_t>(j1) << 48;
    std::uint64_t& slot = drawn_[(key * 0x9E3779B97F4A7C15u) >> 52];
    // The whole key is compared, so two segments sharing a slot only push each other out and are
    // drawn again, never wrongly skipped.
    if (slot == key + 1) return;
    slot = key + 1;
    // Every cell the line between the two cells' centres enters (Bresenham's).
    const int di = std::abs(i1 - i0), dj = -std::abs(j1 - j0);
    const int si = i0 < i1 ? 1 : -1, sj = j0 < j1 ? 1 : -1;
    // From (0, 0) to (3, 1) err starts at 3 - 1 = 2 and the loop marks (0, 0), (1, 0), (2, 1) and
    // (3, 1); when both tests pass, i and j move together.
    int err = di + dj;
    for (int i = i0, j = j0;;) {
        set(i, j);
        if (i == i1 && j == j1) break;
        const int e2 = 2 * err;
        if (e2 >= dj) {
            err += dj;
            i += si;
        }
        if (e2 <= di) {
            err += di;
            j += sj;
        }
    }
}

} // namespace odesolve
