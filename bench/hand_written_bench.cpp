// Our stepping against the same operations written by hand in C++ and
// compiled with the same options: the built-in model's step against a plain
// loop, in paired rounds. Every pair must end bit for bit at the same state.
//   hand_written_bench [--steps=N] [--rounds=N] [benchmark flags]
// Standard output is Google Benchmark's report; standard error the ratios
// ours / by hand, each the median of the rounds with their lowest and highest.
#include "odesolve/solver/initval.h"
#include "odesolve/solver/model.h"
#include "odesolve/solver/tests/model_by_hand.h"

#include "bench/paired_rounds.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::int64_t gSteps = 2'000'000;
int gRounds = 15;

std::array<double, 4> BuiltIn()
{
    TSolutionMatrix solution{};
    std::uint8_t code = 0;
    SolveModelRK4(3, TStateVector{}, 50, 0.0, 10.0, static_cast<std::int32_t>(gSteps), solution, code);
    return {solution[50][0], solution[50][1], solution[50][2], solution[50][3]};
}

std::array<double, 4> BuiltInByHand() { return ModelByHand(0.0, 10.0, gSteps, 0.0, 0.0, 0.0); }

template <std::array<double, 4> (*Run)()>
void BM_Run(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(Run());
    state.SetItemsProcessed(state.iterations() * gSteps);
}

BENCHMARK(BM_Run<BuiltIn>)->Name("builtin_model_step")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run<BuiltInByHand>)->Name("builtin_model_by_hand")->Unit(benchmark::kMillisecond);

// a / b in paired rounds, after checking both end at the same bits.
template <class T>
bool Compare(const char* what, T (*a)(), T (*b)())
{
    if (std::memcmp(a().data(), b().data(), sizeof(T)) != 0) {
        std::fprintf(stderr, "%s: the two runs end at different states\n", what);
        return false;
    }
    PrintPaired(what, TimePaired(gRounds, [&] { benchmark::DoNotOptimize(a()); },
                                 [&] { benchmark::DoNotOptimize(b()); }),
                gRounds);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--steps=", 8) == 0) gSteps = std::atoll(argv[i] + 8);
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0) gRounds = std::atoi(argv[i] + 9);
        else argv[out++] = argv[i];
    }
    argc = out;
    if (gSteps < 1 || gSteps > 2'000'000'000 || gRounds < 1) {
        std::fprintf(stderr, "--steps must be between 1 and 2000000000, --rounds at least 1\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::fprintf(stderr, "time ours / by hand, %lld steps:\n", static_cast<long long>(gSteps));
    bool same = Compare("built-in model step", BuiltIn, BuiltInByHand);
    benchmark::Shutdown();
    return same ? 0 : 1;
}
