// The integrator against its peers: the same three equations over the same
// interval with the same number of steps, in one process. Items are steps.
//   odesolve_bench [--steps=N] [benchmark flags]
// Standard output is Google Benchmark's report, in the format its flags ask
// for (--benchmark_format=json, --benchmark_out=...); the end states, the
// ratios of the times per step and the peak memory go to standard error.
#include "odesolve/solver/initval.h"
#include "odesolve/solver/model.h"

#include <benchmark/benchmark.h>
#include <boost/numeric/odeint.hpp>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_odeiv2.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/steps_flag.h"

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

// Keeps each benchmark's time per iteration for the ratios (the median when
// there are repetitions) and hands everything on to the reporter Google
// Benchmark would have used, so that its format flags hold.
class RatioReporter : public benchmark::BenchmarkReporter {
public:
    RatioReporter() : inner_(benchmark::CreateDefaultDisplayReporter()) {}
    std::map<std::string, double> seconds;

    bool ReportContext(const Context& context) override { return inner_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
                seconds[r.run_name.function_name] = r.GetAdjustedRealTime();
        inner_->ReportRuns(runs);
    }
    void Finalize() override { inner_->Finalize(); }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> inner_;
};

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

} // namespace

std::optional<std::int64_t> StepsFlag() { return gStepsFlag; }

int main(int argc, char** argv)
{
    // Our own flag first; the rest is Google Benchmark's.
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--steps=", 8) == 0)
            gStepsFlag = gSteps = std::atoll(argv[i] + 8);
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

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double o = reporter.seconds["SolveModelRK4"];
    const double b = reporter.seconds["odeint_runge_kutta4"];
    const double g = reporter.seconds["gsl_odeiv2_step_rk4"];
    if (o > 0 && b > 0 && g > 0) {
        std::fprintf(stderr, "time per step, ours / odeint: %.2f\n", o / b);
        std::fprintf(stderr, "time per step, ours / gsl:    %.2f\n", o / g);
    }
    if (const double w = reporter.seconds["SolveModelRK4_with_progress_checks"]; o > 0 && w > 0)
        std::fprintf(stderr, "progress checks by the clock cost: %+.2f %%\n", 100 * (w / o - 1));
    PrintPeakMemory(argv[0]);
    benchmark::Shutdown();
    return same ? 0 : 1;
}
