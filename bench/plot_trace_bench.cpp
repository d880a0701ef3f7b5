// The window's run path with and without what the plot keeps of each step:
// the session's Solve with a progress control, 10^7 steps (or --steps), the built-in
// model and a typed oscillator. Items are steps; the pairs' ratio is the
// trace's cost.
#include "odesolve/solver/plot_trace.h"
#include "odesolve/display/phase_field.h"
#include "odesolve/run/session.h"

#include "bench/steps_flag.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <string>

using namespace odesolve;

namespace {

constexpr std::int32_t kWindowSteps = 10'000'000;

std::int32_t WindowSteps() { return static_cast<std::int32_t>(StepsFlag().value_or(kWindowSteps)); }

// As the progress dialog is asked, without a dialog.
class GoOn : public TRunControl {
public:
    bool Continue(std::int64_t done, std::int64_t) override
    {
        benchmark::DoNotOptimize(done);
        return true;
    }
};

// The texts of the window's boxes (filled one by one: GCC 12 warns falsely
// of overlapping copies in a braced list of strings).
template <std::size_t N>
std::array<std::string, N> Texts(const char* const (&texts)[N])
{
    std::array<std::string, N> out;
    for (std::size_t i = 0; i < N; ++i) out[i].assign(texts[i]);
    return out;
}

IntegratorSession WindowRun(bool typed)
{
    const std::int32_t n = WindowSteps();
    const std::string steps = std::to_string(n), last = std::to_string(std::min(n, 50));
    IntegratorSession s;
    s.ResetInputs();
    TEquationTexts formulas = BuiltInFormulas(".");
    TEquationTexts starts = BuiltInStartingValues(".");
    if (typed) {
        s.ReadInputs(Texts({"0", "62.83185307179586", steps.c_str(), last.c_str(), "2"}), ".");
        // Built whole: assigning into a copied text trips GCC 12's -Wrestrict at -O3.
        formulas = TEquationTexts{"y2", "-y1", "0", "0", "0", "0", "0", "0", "0", "0"};
        starts = TEquationTexts{"1", "0", "0", "0", "0", "0", "0", "0", "0", "0"};
    } else {
        s.ReadInputs(Texts({"0", "10", steps.c_str(), last.c_str(), "3"}), ".");
    }
    s.ReadEquations(formulas, starts, ".");
    return s;
}

void BM_WindowRun(benchmark::State& state, bool typed, bool traced)
{
    const IntegratorSession start = WindowRun(typed);
    GoOn control;
    for (auto _ : state) {
        IntegratorSession s = start;
        PlotTrace trace; // a fresh one per run, as the window's
        s.Solve(&control, traced ? &trace : nullptr);
        benchmark::DoNotOptimize(s.Solution[50]);
        benchmark::DoNotOptimize(trace);
    }
    state.SetItemsProcessed(state.iterations() * start.NumIntervals);
}

// The long run's phase plot: y1' = 506.7*y2, y2' = -506.7*y1 from (1, 0) over
// [0, 100] in 10^6 steps, as the window runs it, and the same run covering
// y2 against y1 in a grid of the window's plot (two cells a pixel).
IntegratorSession OrbitRun()
{
    IntegratorSession s;
    s.ResetInputs();
    s.ReadInputs(Texts({"0", "100", "1000000", "50", "2"}), ".");
    s.ReadEquations(TEquationTexts{"506.7*y2", "-506.7*y1", "0", "0", "0", "0", "0", "0", "0", "0"},
                    TEquationTexts{"1", "0", "0", "0", "0", "0", "0", "0", "0", "0"}, ".");
    return s;
}

enum class Cover : std::uint8_t { None, Rerun, DuringRun };

// Rerun: the grid of a second run; DuringRun: the orbit covered as the
// window's run covers it (2.2 cells a pixel of its plot area, on a thread
// beside the stepping: give it two cores), and the image of the whole view
// drawn from it.
void BM_OrbitRun(benchmark::State& state, Cover cover)
{
    const IntegratorSession start = OrbitRun();
    GoOn control;
    constexpr int kWidth = 340, kHeight = 220;
    std::vector<std::uint32_t> image(kWidth * kHeight);
    for (auto _ : state) {
        IntegratorSession s = start;
        PlotTrace trace;
        if (cover == Cover::Rerun) trace.CoverPhases({PhaseCoverage(1, 2, {-1.04, 1.04, -1.04, 1.04}, 2 * kWidth, 2 * kHeight)});
        if (cover == Cover::DuringRun) trace.CoverOrbits({OrbitCoverage(1, 2, kWidth * 22 / 10, kHeight * 22 / 10)});
        s.Solve(&control, &trace);
        if (cover == Cover::DuringRun) {
            const OrbitCoverage::Box box{-1.04, 1.04, -1.04, 1.04};
            const OrbitCoverage* orbit = trace.Orbit(1, 2);
            if (!orbit || !orbit->FineFor(box, kWidth, kHeight)) state.SkipWithError("not fine enough for the view");
            std::fill(image.begin(), image.end(), 0);
            if (orbit) orbit->ForEachPixel(box, kWidth, kHeight, [&](int x, int y) { image[static_cast<std::size_t>(y * kWidth + x)] = 1; });
            benchmark::DoNotOptimize(image.data());
        }
        benchmark::DoNotOptimize(s.Solution[50]);
        benchmark::DoNotOptimize(trace);
    }
    state.SetItemsProcessed(state.iterations() * 1'000'000);
}

// A view's direction field, nullclines and equilibria: Van der Pol with
// mu = 1 over [-3, 3] x [-3, 3] in the window's plot of 340 x 220 pixels.
void BM_FieldOfAView(benchmark::State& state)
{
    IntegratorSession s;
    s.ResetInputs();
    s.ReadInputs(Texts({"0", "10", "1000", "50", "2"}), ".");
    s.ReadEquations(TEquationTexts{"y2", "(1 - y1^2)*y2 - y1", "0", "0", "0", "0", "0", "0", "0", "0"},
                    BuiltInStartingValues("."), ".");
    const PhaseField field(s, 1);
    for (auto _ : state) {
        FieldView view = field.Over({-3, 3, -3, 3}, 340, 220);
        benchmark::DoNotOptimize(view);
    }
}

} // namespace

BENCHMARK(BM_FieldOfAView)->Name("field_of_a_view")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OrbitRun, traced, Cover::None)->Name("orbit_run_1e6/traced")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OrbitRun, covered, Cover::Rerun)->Name("orbit_run_1e6/covered")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OrbitRun, covered_during_run, Cover::DuringRun)
    ->Name("orbit_run_1e6/covered_during_run_and_drawn")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowRun, model, false, false)->Name("window_run/model")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowRun, model_traced, false, true)->Name("window_run/model_traced")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowRun, typed, true, false)->Name("window_run/typed")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowRun, typed_traced, true, true)->Name("window_run/typed_traced")->Unit(benchmark::kMillisecond);
