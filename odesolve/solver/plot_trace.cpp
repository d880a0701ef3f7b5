#include "odesolve/solver/plot_trace.h"

#include <algorithm>
#include <cmath>

namespace {

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

constexpr std::size_t kPerComponent = 6; // first, last, min, min x, max, max x

} // namespace

void PlotTrace::Start(int numEq, std::int64_t numIntervals)
{
    numEq_ = std::clamp(numEq, 0, kMaxEquations);
    stride_ = static_cast<std::size_t>(numEq_) + 1;
    intervals_ = std::max<std::int64_t>(numIntervals, 0);
    whole_ = intervals_ <= kWholeSteps;
    samples_.clear();
    buckets_.clear();
    bucketOpen_ = false;
    if (whole_) {
        samples_.assign(static_cast<std::size_t>(intervals_ + 1) * stride_, 0.0);
        return;
    }
    stepsPerSample_ = CeilDiv(intervals_, kWholeSteps);
    untilSample_ = 1; // step 0 is kept
    samples_.reserve(static_cast<std::size_t>(kWholeSteps + 2) * stride_);
    stepsPerBucket_ = CeilDiv(intervals_ + 1, kBuckets);
    untilBucketEnd_ = stepsPerBucket_;
    const auto buckets = static_cast<std::size_t>(CeilDiv(intervals_ + 1, stepsPerBucket_));
    buckets_.reserve(buckets * (2 + kPerComponent * static_cast<std::size_t>(numEq_)));
}

void PlotTrace::openBucket(const TStateVector& s)
{
    firstX_ = s[0];
    for (std::size_t i = 1; i < stride_; ++i) {
        first_[i] = min_[i] = max_[i] = s[i];
        minX_[i] = maxX_[i] = s[0];
    }
    bucketOpen_ = true;
}

void PlotTrace::closeBucket(std::int64_t step, const TStateVector& s)
{
    buckets_.push_back(firstX_);
    buckets_.push_back(s[0]);
    for (std::size_t i = 1; i < stride_; ++i) {
        const double kept[kPerComponent] = {first_[i], s[i], min_[i], minX_[i], max_[i], maxX_[i]};
        buckets_.insert(buckets_.end(), std::begin(kept), std::end(kept));
    }
    bucketOpen_ = false;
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
    if (whole_ || e < 1 || e > numEq_) return Against(0, e);
    Points out;
    const std::size_t perBucket = 2 + kPerComponent * static_cast<std::size_t>(numEq_);
    const std::size_t count = buckets_.size() / perBucket;
    out.reserve(4 * count);
    const auto add = [&](double x, double y) {
        if (out.empty() || out.back() != std::pair{x, y}) out.emplace_back(x, y);
    };
    for (std::size_t b = 0; b < count; ++b) {
        const double* bucket = buckets_.data() + b * perBucket;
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
