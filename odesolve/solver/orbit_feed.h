#pragma once
// Covers a long run's orbits on a thread of its own: the stepping only
// copies each state's ys (and x if an orbit has it) into the current chunk,
// and the thread adds each orbit's two to its OrbitCoverage in step order,
// as the stepping would. A run then takes about as long with its phase
// plot as without, where two cores are free. No widgets.

#include "odesolve/solver/initval.h"
#include "odesolve/solver/orbit_coverage.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <span>
#include <thread>

namespace odesolve {

class OrbitFeed {
public:
    // Covers `orbits` (each component within a state of numEq equations)
    // from the next Push until Finish; nothing else may touch them until
    // then. Throws std::system_error if no thread can be started.
    OrbitFeed(std::span<OrbitCoverage> orbits, int numEq);
    ~OrbitFeed() { Finish(); }
    OrbitFeed(const OrbitFeed&) = delete;
    OrbitFeed& operator=(const OrbitFeed&) = delete;

    // The next state of the run; count is the stepping's count of the
    // numEq equations, its loop perhaps written out.
    template <class Count>
    void Push(const TStateVector& s, Count count)
    {
        // The ring's lines were last read on the covering core: owned a few
        // states ahead, these stores need not wait for that core to let go
        // of each (a wait that made the run 45 % slower on cores that share
        // no cache).
        if (ownAhead_) OwnForWriting(at_ + kAhead);
        // y1..yn, x before them if an orbit has it.
        double* const out = at_;
        if (first_ == 0) out[0] = s[0];
        count.ForEach([&](int i) { out[static_cast<std::size_t>(i) - first_] = s[static_cast<std::size_t>(i)]; });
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

    // Values ahead of the next one that are owned before they are written
    // (the ring has as many more after its end).
    static constexpr std::size_t kAhead = 64;
    static void OwnForWriting(const double* p)
    {
#if defined(__x86_64__)
        asm volatile("prefetchw (%0)" : : "r"(p));
#else
        __builtin_prefetch(p, 1);
#endif
    }

    double* chunk(std::size_t n) { return values_.get() + (n % kChunks) * chunkValues_; }
    // Hands the current chunk to the thread; unless it is the last, waits
    // for a free one to go on in.
    void handOff(bool last);
    void cover();

    // What the stepping reads and writes at each state, apart from what
    // the covering thread writes (no cache line of one is the other's).
    alignas(64) std::span<OrbitCoverage> orbits_;
    std::size_t first_ = 1; // the first component kept of each state
    std::size_t width_ = 0; // values kept of a state
    std::size_t chunkValues_ = 0; // a whole number of states
    std::unique_ptr<double[]> values_; // written before read: not cleared
    bool ownAhead_ = false; // the processor has a prefetch for writing
    double* at_ = nullptr;
    double* end_ = nullptr;

    // Chunks handed off, how many values each holds and the count at which
    // the run ended, written by the stepping; chunks covered, by the thread.
    // A chunk's values and length are the thread's from its handing off
    // until it is covered.
    static constexpr std::size_t kNotEnded = ~std::size_t{0};
    alignas(64) std::atomic<std::size_t> handed_{0};
    std::size_t lengths_[kChunks] = {};
    std::atomic<std::size_t> ended_{kNotEnded};
    alignas(64) std::atomic<std::size_t> covered_{0};
    std::thread thread_;
};

} // namespace odesolve
