// A run as the window makes it, with its progress dialog showing and painting
// (Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise), against the
// same run with no progress control. Items are steps.
//   run_progress_bench [--steps=N] [--rounds=N] [benchmark flags]
// Standard output is Google Benchmark's report; standard error whether both
// runs end bit for bit alike, and the ratio of their times from rounds that
// run one and then the other (9 rounds unless --rounds says otherwise), with
// its spread. In the rounds the bare runs are made by a process started before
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

    // One bare run, made there; false when the worker is gone.
    bool Run()
    {
        const char go = 'r';
        char done = 0;
        return write(ask_[1], &go, 1) == 1 && read(answer_[0], &done, 1) == 1;
    }

private:
    [[noreturn]] void serve()
    {
        close(ask_[1]);
        close(answer_[0]);
        for (char c; read(ask_[0], &c, 1) == 1;) {
            benchmark::DoNotOptimize(Bare());
            if (write(answer_[1], &c, 1) != 1) break;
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
    if (rounds > 0) {
        std::vector<std::vector<double>> t;
        const bool ran = bench::TimeInRounds({[&] { return bareWorker.Run(); },
                                              [] {
                                                  benchmark::DoNotOptimize(WithDialog());
                                                  return true;
                                              }},
                                             rounds, t);
        if (!ran) std::fprintf(stderr, "the bare runs' process is gone\n");
        bench::PrintRatio(stderr, "time per step, with the progress dialog / bare", bench::Ratios(t[1], t[0]));
    }
    delete Owner();
    benchmark::Shutdown();
    return same ? 0 : 1;
}
