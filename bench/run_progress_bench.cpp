// A run as the window makes it, with its progress dialog showing and painting
// (Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise), against the
// same run with no progress control. Items are steps.
//   run_progress_bench [--steps=N] [benchmark flags]
// Standard output is Google Benchmark's report; standard error the time per
// step of each and their ratio, and whether both runs end bit for bit alike.
#include "odesolve/run/session.h"
#include "odesolve/solver/plot_trace.h"
#include "odesolve/window/form1.h"
#include "odesolve/window/run_progress.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

std::int64_t gSteps = 20'000'000;

// The window the dialog belongs to, shown at the first run that needs it: the
// bare runs go first, before anything has been painted.
QWidget* Owner()
{
    static QWidget* owner = [] {
        auto* w = new TForm1;
        w->show();
        for (QDeadlineTimer deadline(5000); !w->windowHandle()->isExposed() && !deadline.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return w;
    }();
    return owner;
}

// The built-in model over [0, 2] as the window reads it from its boxes.
IntegratorSession Session()
{
    IntegratorSession session;
    session.ResetInputs();
    session.ReadInputs({"0", "2", std::to_string(gSteps), "50", "3"}, ".");
    return session;
}

TSolutionMatrix Bare()
{
    IntegratorSession session = Session();
    PlotTrace trace;
    session.Solve(nullptr, &trace);
    return session.Solution;
}

// The dialog from the first check on, as for a run known to be long.
TSolutionMatrix WithDialog()
{
    IntegratorSession session = Session();
    PlotTrace trace;
    RunProgress progress(Owner(), session.NumIntervals, 0);
    session.Solve(&progress, &trace);
    return session.Solution;
}

template <TSolutionMatrix (*Run)()>
void BM_Run(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(Run());
    state.SetItemsProcessed(state.iterations() * gSteps);
}

BENCHMARK(BM_Run<Bare>)->Name("built_in_model_bare")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Run<WithDialog>)->Name("built_in_model_with_progress_dialog")->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's time per iteration (the median when there are
// repetitions) and hands everything on to the reporter its flags ask for.
class RatioReporter : public benchmark::BenchmarkReporter {
public:
    RatioReporter() : inner_(benchmark::CreateDefaultDisplayReporter()) {}
    std::map<std::string, double> seconds, cpuSeconds;

    bool ReportContext(const Context& context) override { return inner_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median") {
                const double unit = benchmark::GetTimeUnitMultiplier(r.time_unit);
                seconds[r.run_name.function_name] = r.GetAdjustedRealTime() / unit;
                cpuSeconds[r.run_name.function_name] = r.GetAdjustedCPUTime() / unit;
            }
        inner_->ReportRuns(runs);
    }
    void Finalize() override { inner_->Finalize(); }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> inner_;
};

} // namespace

int main(int argc, char** argv)
{
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--steps=", 8) == 0)
            gSteps = std::atoll(argv[i] + 8);
        else
            argv[out++] = argv[i];
    }
    argc = out;
    if (gSteps < 50 || gSteps > 2'000'000'000) {
        std::fprintf(stderr, "--steps must be between 50 and 2000000000\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const TSolutionMatrix bare = Bare(), shown = WithDialog();
    const bool same = std::memcmp(&bare, &shown, sizeof bare) == 0;
    std::fprintf(stderr, "both runs end bit for bit alike: %s\n", same ? "yes" : "NO");
    // The processor's time as well as the clock's: on a shared machine the
    // clock also counts the time other processes took the core.
    for (const auto& [name, times] : {std::pair{"real", &reporter.seconds}, std::pair{"CPU", &reporter.cpuSeconds}}) {
        const double b = (*times)["built_in_model_bare"];
        const double d = (*times)["built_in_model_with_progress_dialog"];
        if (!(b > 0 && d > 0)) continue;
        const double steps = static_cast<double>(gSteps);
        std::fprintf(stderr, "%s time per step: bare %.1f ns, with the progress dialog %.1f ns; ratio %.3f\n", name,
                     b / steps * 1e9, d / steps * 1e9, d / b);
    }
    delete Owner();
    benchmark::Shutdown();
    return same ? 0 : 1;
}
