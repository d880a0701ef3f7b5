// The built-in model typed as formulas against its compiled entry, over the
// same interval and steps: items are steps, so the two rates give the cost of
// a typed step. A typed run that ends anywhere but exactly where the compiled
// one does is reported as an error.
#include "odesolve/initval.h"
#include "odesolve/model.h"
#include "odesolve/typed_system.h"

#include <benchmark/benchmark.h>

namespace {

constexpr std::int32_t kTypedSteps = 200'000;

// The window's own path for the untouched model: its formulas compiled in.
TSolutionMatrix RunCompiled()
{
    TSolutionMatrix solution{};
    std::uint8_t code = 0;
    SolveModelRK4(3, TStateVector{}, 50, 0.0, 10.0, kTypedSteps, solution, code);
    return solution;
}

void BM_BuiltInModel(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(RunCompiled());
    state.SetItemsProcessed(state.iterations() * kTypedSteps);
}

// The window's path for typed formulas.
TSolutionMatrix RunTyped(const TypedSystem& typed)
{
    TSolutionMatrix solution{};
    std::uint8_t code = 0;
    typed.SolveRK4(3, TStateVector{}, 50, 0.0, 10.0, kTypedSteps, solution, code);
    return solution;
}

void BM_TypedModel(benchmark::State& state)
{
    TypedSystem typed(BuiltInFormulas("."), ".");
    const TSolutionMatrix expected = RunCompiled();
    for (auto _ : state) {
        const TSolutionMatrix got = RunTyped(typed);
        for (int i = 1; i <= 3; ++i)
            if (got[50][i] != expected[50][i])
                state.SkipWithError("the typed model ends elsewhere than the compiled one");
        benchmark::DoNotOptimize(got);
    }
    state.SetItemsProcessed(state.iterations() * kTypedSteps);
}

} // namespace

BENCHMARK(BM_BuiltInModel)->Name("builtin_model_200k_steps")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypedModel)->Name("typed_model_200k_steps")->Unit(benchmark::kMillisecond);
