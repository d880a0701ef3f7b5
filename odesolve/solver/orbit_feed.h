#pragma once
// Covers a long run's orbits on a thread of its own: the stepping only
// copies the components each orbit needs into the current chunk, and the
// thread adds them to their OrbitCoverage in step order, as the stepping
// would. A run then takes about as long with its phase plot as without,
// where two cores are free. No widgets.

#include "odesolve/solver/initval.h"
#include "odesolve/solver/orbit_coverage.h"

#include <condition_variable>
#include <memory>
#include <cstddef>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace odesolve {

class OrbitFeed {
public:
    // Covers `orbits` (each component within the state) from the next
    // Push until Finish; nothing else may touch them until then. Throws
    // std::system_error if no thread can be started.
    explicit OrbitFeed(std::span<OrbitCoverage> orbits);
    ~OrbitFeed() { Finish(); }
    OrbitFeed(const OrbitFeed&) = delete;
    OrbitFeed& operator=(const OrbitFeed&) = delete;

    // The next state of the run.
    void Push(const TStateVector& s)
    {
        for (std::size_t k = 0; k < width_; ++k) at_[k] = s[components_[k]];
        at_ += width_;
        if (at_ == end_) handOff(false);
    }
    // Every state pushed is covered when this returns; it may be called
    // more than once.
    void Finish() noexcept;

private:
    // A chunk of about this many values; a few of them in a ring.
    static constexpr std::size_t kChunkValues = 65536;
    static constexpr std::size_t kChunks = 4;

    double* chunk(std::size_t n) { return values_.get() + (n % kChunks) * chunkValues_; }
    // Hands the current chunk to the thread; unless it is the last, waits
    // for a free one to go on in.
    void handOff(bool last);
    void cover();

    std::span<OrbitCoverage> orbits_;
    std::size_t width_ = 0; // values a state
    std::vector<std::size_t> components_; // each orbit's across and up
    std::size_t chunkValues_ = 0; // a whole number of states
    std::unique_ptr<double[]> values_; // written before read: not cleared
    double* at_ = nullptr;
    double* end_ = nullptr;

    std::mutex mutex_;
    std::condition_variable filled_, freed_;
    // Chunks handed off and chunks covered, and how many values each holds.
    std::size_t handed_ = 0, covered_ = 0;
    std::size_t lengths_[kChunks] = {};
    bool last_ = false;
    std::thread thread_;
};

} // namespace odesolve
