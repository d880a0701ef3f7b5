#pragma once
// SelectReturnPoints, done as the steps go instead of from a stack of every
// state: an observer of the stepping loop that keeps only the returned
// states. Row r holds the state after step ceil(r * NumIntervals / NumReturn).

#include "odesolve/solver/initval.h"

#include <cstdint>

namespace odesolve {

class ReturnPoints {
public:
    // 1 <= numReturn <= min(numIntervals, 50)
    ReturnPoints(std::int32_t numIntervals, std::int32_t numReturn, TSolutionMatrix& rows)
        : intervals_(numIntervals), returns_(numReturn), rows_(rows)
    {
    }

    static std::int64_t StepOfRow(std::int64_t row, std::int64_t intervals, std::int64_t returns)
    {
        return (row * intervals + returns - 1) / returns; // exact ceiling, no overflow below 2^62
    }

    void operator()(std::int64_t step, const TStateVector& state)
    {
        // Steps per row are at least one, so each step fills at most one row.
        if (step == nextStep_) {
            rows_[static_cast<std::size_t>(nextRow_)] = state;
            ++nextRow_;
            nextStep_ = nextRow_ <= returns_ ? StepOfRow(nextRow_, intervals_, returns_) : -1;
        }
    }

private:
    std::int64_t intervals_;
    std::int64_t returns_;
    TSolutionMatrix& rows_;
    std::int64_t nextRow_ = 0;
    std::int64_t nextStep_ = 0;
};

} // namespace odesolve
