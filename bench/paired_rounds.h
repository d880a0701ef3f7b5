#pragma once
// Side-by-side timing: each round runs every contender once, back to back, in
// an order that turns by one each round, and keeps each round's ratio to the
// first contender. The machine's speed drifts over seconds; within a round it
// is much the same for all, so the ratios hold where lone times do not.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Spread {
    double median = 0, lowQuartile = 0, highQuartile = 0, low = 0, high = 0;
};

inline Spread SpreadOf(std::vector<double> v)
{
    Spread s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) { return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)]; };
    s.median = at(0.5);
    s.lowQuartile = at(0.25);
    s.highQuartile = at(0.75);
    s.low = v.front();
    s.high = v.back();
    return s;
}

// "ours / odeint: 0.86 (middle half 0.85-0.87, all 0.83-0.90; 15 rounds)"
inline void PrintRatio(std::FILE* out, const std::string& what, const std::vector<double>& ratios)
{
    const Spread s = SpreadOf(ratios);
    std::fprintf(out, "%s: %.3f (middle half %.3f-%.3f, all %.3f-%.3f; %zu rounds)\n", what.c_str(), s.median,
                 s.lowQuartile, s.highQuartile, s.low, s.high, ratios.size());
}

// Each contender's time in each round, in seconds: times[contender][round].
// A contender returns false when it failed; the rounds stop there.
inline bool TimeInRounds(const std::vector<std::function<bool()>>& contenders, int rounds,
                         std::vector<std::vector<double>>& times)
{
    using Clock = std::chrono::steady_clock;
    times.assign(contenders.size(), {});
    for (int r = 0; r < rounds; ++r)
        for (std::size_t k = 0; k < contenders.size(); ++k) {
            const std::size_t c = (k + static_cast<std::size_t>(r)) % contenders.size();
            const Clock::time_point start = Clock::now();
            if (!contenders[c]()) return false;
            times[c].push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
    return true;
}

// Round by round, a's time over b's.
inline std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> r;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) r.push_back(a[i] / b[i]);
    return r;
}

} // namespace bench
