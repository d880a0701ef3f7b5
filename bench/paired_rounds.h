#pragma once
// Two runs timed in alternating rounds (a b b a, so that neither always goes
// first), on whatever core the process is pinned to: the machine's drift
// falls on both alike, and only their ratio is reported.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

struct PairedRatio {
    double median, low, high; // of the rounds' ratios a / b
};

template <class A, class B>
PairedRatio TimePaired(int rounds, A a, B b)
{
    using Clock = std::chrono::steady_clock;
    const auto time = [](auto& f) {
        const auto t0 = Clock::now();
        f();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    a(), b(); // warm up
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        const double a1 = time(a), b1 = time(b), b2 = time(b), a2 = time(a);
        ratios.push_back((a1 + a2) / (b1 + b2));
    }
    std::sort(ratios.begin(), ratios.end());
    return {ratios[ratios.size() / 2], ratios.front(), ratios.back()};
}

inline void PrintPaired(const char* what, const PairedRatio& r, int rounds)
{
    std::fprintf(stderr, "%-44s %.3f  (%.3f to %.3f over %d rounds)\n", what, r.median, r.low, r.high, rounds);
}
