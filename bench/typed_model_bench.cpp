// The built-in model typed as formulas against its compiled entry, over the
// same interval and steps: items are steps, so the two rates give the cost of
// a typed step. A typed run that ends anywhere but exactly where the compiled
// one does is reported as an error. Likewise a ten-equation system with
// library functions typed and written in C++, and the time to check and
// translate ten formulas with and without generating their code.
#include "odesolve/solver/initval.h"
#include "odesolve/solver/model.h"
#include "odesolve/solver/rk4.h"
#include "odesolve/formulas/typed_system.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace odesolve;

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

template <TypedSystem::Evaluation evaluation>
void BM_TypedModel(benchmark::State& state)
{
    const TypedSystem typed(BuiltInFormulas("."), ".", evaluation);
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

constexpr std::int32_t kTenSteps = 20'000;

// Ten equations, six of them calling sin, exp or sqrt, three reading an
// earlier equation's value; the same texts as the C++ below.
TEquationTexts TenTexts()
{
    return {"sin(y2) - 0.1 * y1",      "exp(0 - y1 * y1) - y2",      "sqrt(y1 * y1 + 1) - y3",
            "f1 + y5 * 0.5",           "sin(x) - y4",                "exp(0 - x) * y7 + f3",
            "sqrt(y6 * y6 + 2) - y7",  "f6 - y8 * 2",                "y8 * 0.25 - y9 / 3",
            "f9 + y10 * (0.5 - y1)"};
}

struct TenInCpp {
    static constexpr bool kSseOnly = false;
    static constexpr bool kXOnGrid = true; // x as a typed system steps it

    template <class A>
    void EvalDerivatives(const TStateVector& v, double h, TSlopes& k) const
    {
        const double f1 = A::Call([](const TStateVector& s) { return std::sin(s[2]) - 0.1 * s[1]; }, v);
        const double f2 = A::Call([](const TStateVector& s) { return std::exp(0 - s[1] * s[1]) - s[2]; }, v);
        const double f3 = A::Call([](const TStateVector& s) { return std::sqrt(s[1] * s[1] + 1) - s[3]; }, v);
        const double f4 = A::Call([&](const TStateVector& s) { return f1 + s[5] * 0.5; }, v);
        const double f5 = A::Call([](const TStateVector& s) { return std::sin(s[0]) - s[4]; }, v);
        const double f6 = A::Call([&](const TStateVector& s) { return std::exp(0 - s[0]) * s[7] + f3; }, v);
        const double f7 = A::Call([](const TStateVector& s) { return std::sqrt(s[6] * s[6] + 2) - s[7]; }, v);
        const double f8 = A::Call([&](const TStateVector& s) { return f6 - s[8] * 2; }, v);
        const double f9 = A::Call([](const TStateVector& s) { return s[8] * 0.25 - s[9] / 3; }, v);
        const double f10 = A::Call([&](const TStateVector& s) { return f9 + s[10] * (0.5 - s[1]); }, v);
        const double f[] = {f1, f2, f3, f4, f5, f6, f7, f8, f9, f10};
        for (int i = 0; i < 10; ++i) k[static_cast<std::size_t>(i) + 1] = A::Mul(h, f[i]);
    }
};

TStateVector TenStart()
{
    TStateVector init{};
    for (int i = 1; i <= 10; ++i) init[static_cast<std::size_t>(i)] = 0.1 * i;
    return init;
}

TSolutionMatrix RunTenInCpp()
{
    TSolutionMatrix solution{};
    std::uint8_t code = 0;
    SolveRK4With(TenInCpp{}, FixedEqCount<10>{}, TenStart(), 50, 0.0, 5.0, kTenSteps, solution, code, nullptr);
    return solution;
}

void BM_TenInCpp(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(RunTenInCpp());
    state.SetItemsProcessed(state.iterations() * kTenSteps);
}

template <TypedSystem::Evaluation evaluation>
void BM_TenTyped(benchmark::State& state)
{
    const TypedSystem typed(TenTexts(), ".", evaluation);
    const TSolutionMatrix expected = RunTenInCpp();
    for (auto _ : state) {
        TSolutionMatrix got{};
        std::uint8_t code = 0;
        typed.SolveRK4(10, TenStart(), 50, 0.0, 5.0, kTenSteps, got, code);
        for (int i = 1; i <= 10; ++i)
            if (got[50][i] != expected[50][i]) state.SkipWithError("the typed system ends elsewhere than the C++ one");
        benchmark::DoNotOptimize(got);
    }
    state.SetItemsProcessed(state.iterations() * kTenSteps);
}

// Checking and translating the ten formulas, with their code generated or not.
template <TypedSystem::Evaluation evaluation>
void BM_TenChecked(benchmark::State& state)
{
    const TEquationTexts texts = TenTexts();
    for (auto _ : state) {
        TypedSystem typed(texts, ".", evaluation);
        benchmark::DoNotOptimize(&typed);
    }
}

constexpr auto kGenerated = TypedSystem::Evaluation::GeneratedWherePossible;
constexpr auto kWalked = TypedSystem::Evaluation::Walk;

} // namespace

BENCHMARK(BM_BuiltInModel)->Name("builtin_model_200k_steps")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypedModel<kGenerated>)->Name("typed_model_200k_steps")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypedModel<kWalked>)->Name("typed_model_walked_200k_steps")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenInCpp)->Name("ten_equations_cpp_20k_steps")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenTyped<kGenerated>)->Name("ten_equations_typed_20k_steps")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenTyped<kWalked>)->Name("ten_equations_walked_20k_steps")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenChecked<kGenerated>)->Name("ten_formulas_checked_generated")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TenChecked<kWalked>)->Name("ten_formulas_checked_walked")->Unit(benchmark::kMicrosecond);
