// A run as the window makes it, with its progress dialog showing and painting
// (Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise), against the
// same run with no progress control. Items are steps.
//   run_progress_bench [--steps=N] [--rounds=N] [benchmark flags]
// Standard output is Google Benchmark's report; standard error whether both
// runs end bit for bit alike, and the ratios of their times, by the clock and
// by the processor, from rounds that run one and then the other (9 rounds
// unless --rounds says otherwise), with their spread. In the rounds the bare runs are made by a process started before
// anything was painted, as the bare solver runs.
#include "odesolve/run/session.h"
#include "odesolve/solver/plot_trace.h"
#include "odesolve/window/form1.h"
#include "odesolve/window/run_progress.h"

#include "bench/paired_rounds.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace odesolve;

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

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double WallSeconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The bare solver in a process of its own, forked before Qt starts: painting
// leaves the processor's state behind in the process that painted, and a bare
// run made after it there would no longer be the bare solver's.
class BareWorker {
public:
    BareWorker()
    {
        if (pipe(ask_) != 0 || pipe(answer_) != 0) std::abort();
        pid_ = fork();
        if (pid_ < 0) std::abort();
        if (pid_ == 0) serve();
        close(ask_[0]);
        close(answer_[1]);
    }
    ~BareWorker()
    {
        close(ask_[1]); // the worker reads the end and leaves
        close(answer_[0]);
        waitpid(pid_, nullptr, 0);
    }
    BareWorker(const BareWorker&) = delete;
    BareWorker& operator=(const BareWorker&) = delete;

    // One bare run, made there: the processor's seconds it took, or a
    // negative figure when the worker is gone.
    double Run()
    {
        const char go = 'r';
        double cpu = -1;
        if (write(ask_[1], &go, 1) != 1 || read(answer_[0], &cpu, sizeof cpu) != sizeof cpu) return -1;
        return cpu;
    }

private:
    [[noreturn]] void serve()
    {
        close(ask_[1]);
        close(answer_[0]);
        for (char c; read(ask_[0], &c, 1) == 1;) {
            const double start = CpuSeconds();
            benchmark::DoNotOptimize(Bare());
            const double cpu = CpuSeconds() - start;
            if (write(answer_[1], &cpu, sizeof cpu) != sizeof cpu) break;
        }
        _exit(0);
    }

    int ask_[2] = {-1, -1};
    int answer_[2] = {-1, -1};
    pid_t pid_ = -1;
};

} // namespace

int main(int argc, char** argv)
{
    int out = 1;
    int rounds = 9;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--steps=", 8) == 0)
            gSteps = std::atoll(argv[i] + 8);
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(0, std::atoi(argv[i] + 9));
        else
            argv[out++] = argv[i];
    }
    argc = out;
    if (gSteps < 50 || gSteps > 2'000'000'000) {
        std::fprintf(stderr, "--steps must be between 50 and 2000000000\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    BareWorker bareWorker; // before Qt starts
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    benchmark::RunSpecifiedBenchmarks();
    const TSolutionMatrix bare = Bare(), shown = WithDialog();
    const bool same = std::memcmp(&bare, &shown, sizeof bare) == 0;
    std::fprintf(stderr, "both runs end bit for bit alike: %s\n", same ? "yes" : "NO");
    // Round by round, one after the other, which goes first turning: by the
    // clock and by the processor, as on a shared machine the clock also counts
    // the time other processes took the core.
    std::vector<double> byClock, byProcessor;
    for (int r = 0; r < rounds; ++r) {
        double bareWall = 0, bareCpu = 0, shownWall = 0, shownCpu = 0;
        for (int k = 0; k < 2; ++k) {
            const double wall = WallSeconds(), cpu = CpuSeconds();
            if ((k + r) % 2 == 0) {
                bareCpu = bareWorker.Run();
                bareWall = WallSeconds() - wall;
            } else {
                benchmark::DoNotOptimize(WithDialog());
                shownWall = WallSeconds() - wall;
                shownCpu = CpuSeconds() - cpu;
            }
        }
        if (bareCpu < 0) {
            std::fprintf(stderr, "the bare runs' process is gone\n");
            break;
        }
        byClock.push_back(shownWall / bareWall);
        byProcessor.push_back(shownCpu / bareCpu);
    }
    if (!byClock.empty()) {
        bench::PrintRatio(stderr, "time per step with the progress dialog / bare, by the clock", byClock);
        bench::PrintRatio(stderr, "time per step with the progress dialog / bare, by the processor", byProcessor);
    }
    delete Owner();
    benchmark::Shutdown();
    return same ? 0 : 1;
}
