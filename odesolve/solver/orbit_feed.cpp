/*
 * Passes states from the stepping to a covering thread through a ring of chunks. Push fills the
 * chunk between at_ and end_, handOff publishes it by raising handed_, and cover() adds its states
 * to the orbits and gives the slot back by raising covered_. Both counts only grow and pick a slot
 * modulo kChunks. Finish hands off the last chunk, full or not, and joins the thread, after which
 * the orbits may be read.
 */
#include "odesolve/solver/orbit_feed.h"

#include <algorithm>
#include <exception>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace odesolve {

namespace {

// Whether the processor has prefetchw (one without it may fault on it).
bool HasPrefetchForWriting()
{
#if defined(__x86_64__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & bit_PRFCHW);
#else
    return true;
#endif
}

} // namespace

OrbitFeed::OrbitFeed(std::span<OrbitCoverage> orbits, int numEq) : orbits_(orbits)
{
    if (orbits_.empty()) return;
    for (const OrbitCoverage& orbit : orbits_)
        if (orbit.Horizontal() == 0 || orbit.Vertical() == 0) first_ = 0;
    width_ = static_cast<std::size_t>(numEq) + 1 - first_;
    // Rounded down to whole states, since Push looks for at_ == end_ exactly: a width of 3 gives
    // 21845 * 3 = 65535 values.
    chunkValues_ = std::max<std::size_t>(1, kChunkValues / width_) * width_;
    values_.reset(new double[kChunks * chunkValues_ + kAhead]);
    static const bool ownAhead = HasPrefetchForWriting();
    ownAhead_ = ownAhead;
    at_ = chunk(0);
    end_ = at_ + chunkValues_;
    thread_ = std::thread([this] { cover(); });
}

void OrbitFeed::handOff(bool last)
{
    const std::size_t n = handed_.load(std::memory_order_relaxed);
    lengths_[n % kChunks] = static_cast<std::size_t>(at_ - chunk(n));
    // Stored before handed_ is released, so a thread that sees the last chunk also sees that it is
    // the last.
    if (last) ended_.store(n + 1, std::memory_order_relaxed);
    handed_.store(n + 1, std::memory_order_release);
    handed_.notify_one();
    if (last) return;
    // The ring is full only if the covering falls behind.
    for (std::size_t c = covered_.load(std::memory_order_acquire); n + 1 - c >= kChunks;
         c = covered_.load(std::memory_order_acquire))
        covered_.wait(c, std::memory_order_acquire);
    // Chunk 4 reuses the slot of chunk 0, so it is entered only once covered_ is at least 1.
    at_ = chunk(n + 1);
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
    // Read once: the stepping writes beside these at every state.
    const std::size_t width = width_, first = first_;
    const std::span<OrbitCoverage> orbits = orbits_;
    bool failed = false;
    for (std::size_t c = 0;; ++c) {
        for (std::size_t h = handed_.load(std::memory_order_acquire); h == c; h = handed_.load(std::memory_order_acquire))
            handed_.wait(h, std::memory_order_acquire);
        const double* values = chunk(c);
        const std::size_t length = lengths_[c % kChunks];
        try {
            // After a failure chunks are still taken and counted as covered, or the stepping would
            // wait forever on a full ring.
            if (!failed)
                for (const double* state = values; state != values + length; state += width)
                    for (OrbitCoverage& orbit : orbits)
                        orbit.Add(state[static_cast<std::size_t>(orbit.Horizontal()) - first],
                                  state[static_cast<std::size_t>(orbit.Vertical()) - first]);
        } catch (const std::exception&) {
            // Out of memory for a grid: no orbit is covered, and the plot
            // takes a second run instead.
            failed = true;
        }
        covered_.store(c + 1, std::memory_order_release);
        covered_.notify_one();
        if (ended_.load(std::memory_order_acquire) == c + 1) break;
    }
    if (failed)
        for (OrbitCoverage& orbit : orbits) orbit.Clear();
}

} // namespace odesolve
