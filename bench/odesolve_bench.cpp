// The integrator against its peers: the same three equations over the same
// interval with the same number of steps, in one process. Items are steps.
//   odesolve_bench [--steps=N] [--rounds=N] [benchmark flags]
// Standard output is Google Benchmark's report, in the format its flags ask
// for (--benchmark_format=json, --benchmark_out=...). Standard error has the
// end states, the peak memory, and the ratios of the times per step from
// rounds that run ours, the peers and ours with progress checks back to back
// (15 rounds unless --rounds says otherwise; 0 for none): the median of the
// rounds' ratios and their spread.
#include "odesolve/solver/initval.h"
#include "odesolve/solver/model.h"

#include <benchmark/benchmark.h>
#include <boost/numeric/odeint.hpp>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_odeiv2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/paired_rounds.h"
#include "bench/steps_flag.h"

using namespace odesolve;

namespace {

std::optional<std::int64_t> gStepsFlag;
std::int64_t gSteps = 1'000'000;
constexpr double kLow = 0.0;
constexpr double kHigh = 10.0;

using State3 = std::array<double, 3>;

// The model as one system for the peers: y1' y2' y3'.
void ModelSystem(const State3& y, State3& dy, double /*x*/)
{
    const double d1 = ((1 - y[2]) * 0.135 - y[0]) / 1.2;
    dy[0] = d1;
    dy[1] = (d1 * 1.0 + y[0] - y[1]) / 0.5;
    dy[2] = y[1];
}

int GslSystem(double, const double y[], double dy[], void*)
{
    const double d1 = ((1 - y[2]) * 0.135 - y[0]) / 1.2;
    dy[0] = d1;
    dy[1] = (d1 * 1.0 + y[0] - y[1]) / 0.5;
    dy[2] = y[1];
    return GSL_SUCCESS;
}

// As the window calls it: the model's own entry, the 51-element state.
State3 Ours()
{
    TStateVector init{};
    init[0] = kLow;
    TSolutionMatrix solution{};
    std::uint8_t code = 0;
    SolveModelRK4(3, init, 50, kLow, kHigh, static_cast<std::int32_t>(gSteps), solution, code);
    if (code != 0) std::abort();
    return {solution[50][1], solution[50][2], solution[50][3]};
}

// A progress control that asks for nothing: what the checks by the clock cost
// a run, against the run with no control at all.
class GoOn : public TRunControl {
public:
    bool Continue(std::int64_t, std::int64_t) override { return true; }
};

State3 OursWatched()
{
    TStateVector init{};
    init[0] = kLow;
    TSolutionMatrix solution{};
    std::uint8_t code = 0;
    GoOn goOn;
    SolveModelRK4(3, init, 50, kLow, kHigh, static_cast<std::int32_t>(gSteps), solution, code, &goOn);
    if (code != 0) std::abort();
    return {solution[50][1], solution[50][2], solution[50][3]};
}

State3 Odeint()
{
    boost::numeric::odeint::runge_kutta4<State3> stepper;
    State3 y{0, 0, 0};
    const double h = (kHigh - kLow) / static_cast<double>(gSteps);
    // By reference: a copy of the stepper copies its scratch states before they hold anything.
    boost::numeric::odeint::integrate_n_steps(std::ref(stepper), ModelSystem, y, kLow, h,
                                              static_cast<std::size_t>(gSteps));
    return y;
}

State3 Gsl()
{
    gsl_odeiv2_system sys{GslSystem, nullptr, 3, nullptr};
    gsl_odeiv2_step* step = gsl_odeiv2_step_alloc(gsl_odeiv2_step_rk4, 3);
    double y[3] = {0, 0, 0}, err[3];
    const double h = (kHigh - kLow) / static_cast<double>(gSteps);
    double x = kLow;
    for (std::int64_t n = 0; n < gSteps; ++n) {
        gsl_odeiv2_step_apply(step, x, h, y, err, nullptr, nullptr, &sys);
        x += h;
    }
    gsl_odeiv2_step_free(step);
    return {y[0], y[1], y[2]};
}

template <State3 (*Run)()>
void BM_Run(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(Run());
    state.SetItemsProcessed(state.iterations() * gSteps);
}

BENCHMARK(BM_Run<Ours>)->Name("SolveModelRK4")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run<OursWatched>)->Name("SolveModelRK4_with_progress_checks")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run<Odeint>)->Name("odeint_runge_kutta4")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run<Gsl>)->Name("gsl_odeiv2_step_rk4")->Unit(benchmark::kMillisecond);

bool SameEnd(const State3& a, const State3& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] - b[i]) <= 1e-9)) return false;
    return true;
}

void PrintPeakMemory(const char* self)
{
    std::string dir(self);
    dir = dir.substr(0, dir.rfind('/') + 1);
    for (const char* steps : {"1000", "100000", "10000000"}) {
        const std::string cmd = dir + "odesolve_peak_memory " + steps;
        FILE* p = popen(cmd.c_str(), "r");
        char line[128] = {0};
        if (!p || !std::fgets(line, sizeof line, p)) {
            std::fprintf(stderr, "peak memory for %s steps: driver not found\n", steps);
            if (p) pclose(p);
            continue;
        }
        pclose(p);
        std::fprintf(stderr, "peak resident memory, %9s steps: %s", steps, line);
    }
}

// Each run's end state kept where the optimiser cannot drop the run.
template <State3 (*Run)()>
bool Timed()
{
    benchmark::DoNotOptimize(Run());
    return true;
}

void PrintSideBySide(int rounds)
{
    if (rounds == 0) return;
    std::vector<std::vector<double>> t;
    bench::TimeInRounds({Timed<Ours>, Timed<Odeint>, Timed<Gsl>, Timed<OursWatched>}, rounds, t);
    std::fprintf(stderr, "time per step, side by side (%lld steps a run):\n", static_cast<long long>(gSteps));
    bench::PrintRatio(stderr, "  ours / odeint", bench::Ratios(t[0], t[1]));
    bench::PrintRatio(stderr, "  ours / gsl   ", bench::Ratios(t[0], t[2]));
    bench::PrintRatio(stderr, "  ours with progress checks / ours", bench::Ratios(t[3], t[0]));
}

} // namespace

std::optional<std::int64_t> StepsFlag() { return gStepsFlag; }

int main(int argc, char** argv)
{
    // Our own flag first; the rest is Google Benchmark's.
    int out = 1;
    int rounds = 15;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--steps=", 8) == 0)
            gStepsFlag = gSteps = std::atoll(argv[i] + 8);
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(0, std::atoi(argv[i] + 9));
        else
            argv[out++] = argv[i];
    }
    argc = out;
    if (gSteps < 1 || gSteps > 2'000'000'000) {
        std::fprintf(stderr, "--steps must be between 1 and 2000000000\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);

    const State3 ours = Ours(), odeint = Odeint(), gsl = Gsl();
    std::fprintf(stderr, "end state after %lld steps: ours %.15g %.15g %.15g\n",
                 static_cast<long long>(gSteps), ours[0], ours[1], ours[2]);
    const bool same = SameEnd(ours, odeint) && SameEnd(ours, gsl);
    std::fprintf(stderr, "all three end at the same state to 1e-9: %s\n", same ? "yes" : "NO");

    benchmark::RunSpecifiedBenchmarks();
    PrintSideBySide(rounds);
    PrintPeakMemory(argv[0]);
    benchmark::Shutdown();
    return same ? 0 : 1;
}
