#include "odesolve/solver/orbit_feed.h"

#include <algorithm>
#include <exception>

namespace odesolve {

OrbitFeed::OrbitFeed(std::span<OrbitCoverage> orbits) : orbits_(orbits)
{
    for (const OrbitCoverage& orbit : orbits_) {
        components_.push_back(static_cast<std::size_t>(orbit.Horizontal()));
        components_.push_back(static_cast<std::size_t>(orbit.Vertical()));
    }
    width_ = components_.size();
    if (width_ == 0) return;
    chunkValues_ = std::max<std::size_t>(1, kChunkValues / width_) * width_;
    values_.reset(new double[kChunks * chunkValues_]);
    at_ = chunk(0);
    end_ = at_ + chunkValues_;
    thread_ = std::thread([this] { cover(); });
}

void OrbitFeed::handOff(bool last)
{
    {
        const std::lock_guard lock(mutex_);
        lengths_[handed_ % kChunks] = static_cast<std::size_t>(at_ - chunk(handed_));
        ++handed_;
        last_ = last;
    }
    filled_.notify_one();
    if (last) return;
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return handed_ - covered_ < kChunks; });
    at_ = chunk(handed_);
    end_ = at_ + chunkValues_;
}

void OrbitFeed::Finish() noexcept
{
    if (!thread_.joinable()) return;
    handOff(true);
    thread_.join();
}

void OrbitFeed::cover()
{
    const std::size_t pairs = width_ / 2;
    bool failed = false;
    for (;;) {
        std::unique_lock lock(mutex_);
        filled_.wait(lock, [&] { return handed_ > covered_; });
        const double* values = chunk(covered_);
        const std::size_t length = lengths_[covered_ % kChunks];
        const bool last = last_ && handed_ == covered_ + 1;
        lock.unlock();
        try {
            if (!failed)
                for (const double* state = values; state != values + length; state += width_)
                    for (std::size_t o = 0; o < pairs; ++o) orbits_[o].Add(state[2 * o], state[2 * o + 1]);
        } catch (const std::exception&) {
            // Out of memory for a grid: no orbit is covered, and the plot
            // takes a second run instead.
            failed = true;
        }
        lock.lock();
        ++covered_;
        lock.unlock();
        freed_.notify_one();
        if (last) break;
    }
    if (failed)
        for (OrbitCoverage& orbit : orbits_) orbit.Clear();
}

} // namespace odesolve
