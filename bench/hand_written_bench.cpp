// Our stepping against the same operations written by hand in C++ and
// compiled with the same options: the built-in model's step against a plain
// loop, in paired rounds. Every pair must end bit for bit at the same state.
//   hand_written_bench [--steps=N] [--rounds=N] [benchmark flags]
// Standard output is Google Benchmark's report; standard error the ratios
// ours / by hand, each the median of the rounds with their spread.
#include "odesolve/solver/initval.h"
#include "odesolve/solver/model.h"
#include "odesolve/solver/tests/model_by_hand.h"
#include "odesolve/formulas/typed_system.h"

#include "bench/paired_rounds.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>
#include <cstdlib>
#include <cstring>

using namespace odesolve;

namespace {

// Both sides of every pair read this at run time. main sets it before anything runs and keeps it
// at or below 2,000,000,000, so the casts to std::int32_t below can't overflow.
std::int64_t gSteps = 2'000'000;
int gRounds = 15;

// Runs the built-in model from an all-zero state over [0, 10] and returns x, y1, y2, y3 of the
// last row. The row index 50 read here must match the 50 passed to the solver.
std::array<double, 4> BuiltIn()
{
    TSolutionMatrix solution{};
    std::uint8_t code = 0;
    SolveModelRK4(3, TStateVector{}, 50, 0.0, 10.0, static_cast<std::int32_t>(gSteps), solution, code);
    return {solution[50][0], solution[50][1], solution[50][2], solution[50][3]};
}

std::array<double, 4> BuiltInByHand() { return ModelByHand(0.0, 10.0, gSteps, 0.0, 0.0, 0.0); }

// Run is a template argument, so each benchmark is its own instantiation that calls its function
// directly.
template <auto Run>
void BM_Run(benchmark::State& state)
{
    // Without DoNotOptimize the result would be unused and the compiler could drop the work.
    for (auto _ : state) benchmark::DoNotOptimize(Run());
    // Counts steps, not runs: at the default, one iteration adds 2,000,000 items, so the reported
    // rate is steps per second.
    state.SetItemsProcessed(state.iterations() * gSteps);
}

BENCHMARK(BM_Run<BuiltIn>)->Name("builtin_model_step")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run<BuiltInByHand>)->Name("builtin_model_by_hand")->Unit(benchmark::kMillisecond);

// A typed system's run as the window makes it: x on the grid, its last
// step landing on the upper limit.
template <std::size_t N>
std::array<double, N + 1> Typed(const TypedSystem& typed, const std::array<double, N + 1>& start, double upper)
{
    // Zeroed first, because only N + 1 of its slots are filled from start: x in slot 0, then y1 to
    // yN.
    TStateVector init{};
    std::copy(start.begin(), start.end(), init.begin());
    TSolutionMatrix solution{};
    std::uint8_t code = 0;
    // Asks for a single row after the start, so the end state is in solution[1].
    typed.SolveRK4(N, init, 1, start[0], upper, static_cast<std::int32_t>(gSteps), solution, code);
    std::array<double, N + 1> end{};
    std::copy(solution[1].begin(), solution[1].begin() + N + 1, end.begin());
    return end;
}

// The same run by hand: f(v, d) writes the N derivatives d[1..N] at v
// ({x, y1..yN}); the loops over the equations written out, as a
// compiler would for so few.
template <std::size_t N, class F>
std::array<double, N + 1> ByHand(F f, std::array<double, N + 1> y, double upper)
{
    using S = std::array<double, N + 1>;
    // Calls g(1) to g(N) in order through a fold over the comma, so for N = 3 it is g(1), g(2),
    // g(3) with no loop counter. Slot 0 is x and is left out; it is set separately.
    const auto each = [](auto g) { [&]<std::size_t... I>(std::index_sequence<I...>) { (g(I + 1), ...); }(std::make_index_sequence<N>{}); };
    const double x0 = y[0];
    const double h = (upper - x0) / static_cast<double>(gSteps);
    const double half = h / 2.0;
    for (std::int64_t n = 1; n <= gSteps; ++n) {
        S k1, k2, k3, k4, s, d;
        // Stores h * d[i], so the k values are already increments and h doesn't appear again
        // below. One call of f fills d from 1 upwards, which lets a later equation read an earlier
        // one's derivative.
        const auto slopes = [&](const S& v, S& k) { f(v, d); each([&](std::size_t i) { k[i] = h * d[i]; }); };
        slopes(y, k1);
        // The midpoint x serves both k2 and k3, so it is set once and must stay until k3 is done.
        s[0] = y[0] + half;
        each([&](std::size_t i) { s[i] = y[i] + 0.5 * k1[i]; });
        slopes(s, k2);
        each([&](std::size_t i) { s[i] = y[i] + 0.5 * k2[i]; });
        slopes(s, k3);
        // x is computed from x0 each time instead of adding h repeatedly, so rounding doesn't
        // build up. With 4 steps over [0, 10], h is 2.5 and x goes 2.5, 5, 7.5, then exactly
        // upper.
        s[0] = n == gSteps ? upper : x0 + static_cast<double>(n) * h;
        each([&](std::size_t i) { s[i] = y[i] + k3[i]; });
        slopes(s, k4);
        y[0] = s[0];
        // The order of these operations decides the last bits, so regrouping the sum or
        // multiplying by 1/6 could break the bitwise match in Compare.
        each([&](std::size_t i) { y[i] = y[i] + (k1[i] + 2.0 * k2[i] + 2.0 * k3[i] + k4[i]) / 6.0; });
    }
    return y;
}

using S3 = std::array<double, 4>;
using S2 = std::array<double, 3>;
using S10 = std::array<double, 11>;

const TEquationTexts kLorenz = {"10 * (y2 - y1)", "y1 * (28 - y3) - y2", "y1 * y2 - 8 / 3 * y3"};
const S3 kLorenzStart = {0.0, 1.0, 1.0, 1.0};
S3 LorenzTyped()
{
    // Built on the first call and kept. Compare's check run comes before its timed rounds, so
    // those measure stepping without the construction.
    static const TypedSystem typed(kLorenz, ".", 3);
    return Typed<3>(typed, kLorenzStart, 1.0);
}
S3 LorenzByHand()
{
    return ByHand<3>([](const S3& v, S3& d) {
        d[1] = 10 * (v[2] - v[1]);
        d[2] = v[1] * (28 - v[3]) - v[2];
        // 8.0 is needed here: 8 / 3 in C++ integers would be 2.
        d[3] = v[1] * v[2] - 8.0 / 3 * v[3];
    }, kLorenzStart, 1.0);
}

const TEquationTexts kPendulum = {"y2", "-sin(y1) - 0.25 * y2"};
const S2 kPendulumStart = {0.0, 1.0, 0.0};
S2 PendulumTyped()
{
    static const TypedSystem typed(kPendulum, ".", 2);
    return Typed<2>(typed, kPendulumStart, 10.0);
}
S2 PendulumByHand()
{
    return ByHand<2>([](const S2& v, S2& d) {
        d[1] = v[2];
        d[2] = -std::sin(v[1]) - 0.25 * v[2];
    }, kPendulumStart, 10.0);
}

S3 ModelTyped()
{
    static const TypedSystem typed(BuiltInFormulas("."), ".", 3);
    return Typed<3>(typed, S3{}, 10.0);
}
S3 ModelTypedByHand()
{
    return ByHand<3>([](const S3& v, S3& d) {
        d[1] = ((1 - v[3]) * 0.135 - v[1]) / 1.2;
        // Needs d[1] from the line above. At the all-zero start d[1] is 0.135 / 1.2 = 0.1125, so
        // d[2] is 0.1125 / 0.5 = 0.225.
        d[2] = (d[1] * 1.0 + v[1] - v[2]) / 0.5;
        d[3] = v[2];
    }, S3{}, 10.0);
}

// Six of the ten call sin, exp or sqrt; three read an earlier equation's value.
const TEquationTexts kTen = {"sin(y2) - 0.1 * y1",     "exp(0 - y1 * y1) - y2", "sqrt(y1 * y1 + 1) - y3",
                             "f1 + y5 * 0.5",          "sin(x) - y4",           "exp(0 - x) * y7 + f3",
                             "sqrt(y6 * y6 + 2) - y7", "f6 - y8 * 2",           "y8 * 0.25 - y9 / 3",
                             "f9 + y10 * (0.5 - y1)"};
const S10 kTenStart = {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
S10 TenTyped()
{
    static const TypedSystem typed(kTen, ".", 10);
    return Typed<10>(typed, kTenStart, 5.0);
}
S10 TenByHand()
{
    // The order of the assignments matters: d[4], d[6], d[8] and d[10] read d[1], d[3], d[6] and
    // d[9] from the same call.
    return ByHand<10>([](const S10& v, S10& d) {
        d[1] = std::sin(v[2]) - 0.1 * v[1];
        d[2] = std::exp(0 - v[1] * v[1]) - v[2];
        d[3] = std::sqrt(v[1] * v[1] + 1) - v[3];
        d[4] = d[1] + v[5] * 0.5;
        d[5] = std::sin(v[0]) - v[4];
        d[6] = std::exp(0 - v[0]) * v[7] + d[3];
        d[7] = std::sqrt(v[6] * v[6] + 2) - v[7];
        d[8] = d[6] - v[8] * 2;
        d[9] = v[8] * 0.25 - v[9] / 3;
        d[10] = d[9] + v[10] * (0.5 - v[1]);
    }, kTenStart, 5.0);
}

BENCHMARK(BM_Run<LorenzTyped>)->Name("lorenz_typed")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run<LorenzByHand>)->Name("lorenz_by_hand")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run<PendulumTyped>)->Name("pendulum_typed")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run<PendulumByHand>)->Name("pendulum_by_hand")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run<ModelTyped>)->Name("builtin_model_typed")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run<ModelTypedByHand>)->Name("builtin_model_typed_by_hand")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run<TenTyped>)->Name("ten_equations_typed")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run<TenByHand>)->Name("ten_equations_by_hand")->Unit(benchmark::kMillisecond);

// a / b in rounds side by side (bench/paired_rounds.h), after checking that
// both end at the same bits.
template <class T>
bool Compare(const char* what, T (*a)(), T (*b)())
{
    // Compares bytes, which is stricter than ==: 0.0 and -0.0 count as different. A mismatch
    // returns before any timing.
    if (std::memcmp(a().data(), b().data(), sizeof(T)) != 0) {
        std::fprintf(stderr, "%s: the two runs end at different states\n", what);
        return false;
    }
    // Wraps a run as the callable TimeInRounds takes. The indirect call costs once per run, not
    // once per step.
    const auto run = [](T (*f)()) {
        return std::function<bool()>([f] {
            benchmark::DoNotOptimize(f());
            return true;
        });
    };
    std::vector<std::vector<double>> times;
    bench::TimeInRounds({run(a), run(b)}, gRounds, times);
    // The order of the list above carries over: times[0] is a's and times[1] is b's, which makes
    // the ratio a / b.
    bench::PrintRatio(stderr, what, bench::Ratios(times[0], times[1]));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Takes out this program's own options and closes the gaps, keeping argv[0]. With --steps=1000
    // followed by one benchmark flag, the flag moves to argv[1] and argc becomes 2.
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--steps=", 8) == 0) gSteps = std::atoll(argv[i] + 8);
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0) gRounds = std::atoi(argv[i] + 9);
        else argv[out++] = argv[i];
    }
    argc = out;
    // Text that isn't a number is read as 0 and is refused here too.
    if (gSteps < 1 || gSteps > 2'000'000'000 || gRounds < 1) {
        std::fprintf(stderr, "--steps must be between 1 and 2000000000, --rounds at least 1\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::fprintf(stderr, "time ours / by hand, %lld steps:\n", static_cast<long long>(gSteps));
    bool same = Compare("built-in model step", BuiltIn, BuiltInByHand);
    // Compare stands left of && so that it still runs after an earlier pair has differed; the
    // other way round, later pairs would be skipped.
    same = Compare("Lorenz, typed", LorenzTyped, LorenzByHand) && same;
    same = Compare("pendulum with sin, typed", PendulumTyped, PendulumByHand) && same;
    same = Compare("built-in model, typed", ModelTyped, ModelTypedByHand) && same;
    same = Compare("ten equations with sin/exp/sqrt, typed", TenTyped, TenByHand) && same;
    benchmark::Shutdown();
    // One differing pair is enough for exit code 1; the ratios themselves don't affect it.
    return same ? 0 : 1;
}
