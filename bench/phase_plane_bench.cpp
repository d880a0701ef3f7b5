// The phase plane in the real window (Qt's offscreen platform unless
// QT_QPA_PLATFORM says otherwise), from the user's action to the plot
// repainted. Times are the clock's.
//   phase_plane_bench [--steps=N] [benchmark flags]
// click_run_1e4: a click in the plane of y1' = y2, y2' = -y1 (10^4 steps)
// starts a run from the point: its values in their boxes, the run, the same
// trajectory back in x, the table, the plot and the field of the view, then
// the plot repainted. The wait for a second click of a double click comes
// before all this; it is set to 1 ms here. no_earlier: the trajectories
// before are cleared before each click; 20_earlier: 20 of them stay drawn.
// long_phase_plot: Button1 for y1' = 506.7*y2, y2' = -506.7*y1 over
// [0, 100] in 10^6 steps (or --steps) with y1 chosen across, until the
// orbit is painted; long_plot_against_x: the same against x (the memo, the
// table, the plot's envelopes); long_run_alone: the same run as the window
// makes it, with the plot's trace, and nothing else. Their ratios go to
// standard error.
#include "odesolve/run/session.h"
#include "odesolve/solver/plot_trace.h"
#include "odesolve/window/form1.h"

#include "bench/back_to_event_loop.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QtCharts/QChart>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

using namespace odesolve;

namespace {

std::int64_t gLongSteps = 1'000'000;

TForm1* Window()
{
    static TForm1* form = [] {
        auto* w = new TForm1;
        w->show();
        if (!QTest::qWaitForWindowExposed(w)) std::fprintf(stderr, "the window was not exposed\n");
        return w;
    }();
    return form;
}

// The boxes as a user types them, then Button1.
void RunFrom(TForm1* form, const QStringList& inputs, const QStringList& formulas, const QStringList& starts)
{
    QLineEdit* edits[] = {form->Edit1, form->Edit2, form->Edit3, form->Edit4, form->Edit5};
    for (int i = 0; i < 5; ++i) edits[i]->setText(inputs[i]);
    for (int i = 0; i < formulas.size(); ++i) {
        form->Equations->Formula[static_cast<std::size_t>(i)]->setText(formulas[i]);
        form->Equations->StartingValue[static_cast<std::size_t>(i)]->setText(starts[i]);
    }
    form->Views->setCurrentIndex(0);
    form->Button1->click();
}

void Settle()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Counts the paints of the widget it watches.
class PaintCount : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// earlier: whether the trajectories before stay (20 of them soon), or are
// cleared before each click.
void BM_ClickRun(benchmark::State& state, bool earlier)
{
    TForm1* form = Window();
    QApplication::setDoubleClickInterval(1);
    RunFrom(form, {"0", "6.283185307179586", "10000", "50", "2"}, {"y2", "-y1"}, {"1", "0"});
    form->Chart->HorizontalAxis->setCurrentIndex(1); // y1
    Settle();
    SolutionChart* chart = form->Chart;
    PaintCount painted;
    chart->viewport()->installEventFilter(&painted);
    const QRectF area = chart->chart()->plotArea();
    // Two points of the plane in turn, so that each click runs anew.
    const QPoint points[2] = {chart->mapFromScene(chart->chart()->mapToScene(area.center() + QPointF(area.width() / 5, 0))),
                              chart->mapFromScene(chart->chart()->mapToScene(area.center() + QPointF(0, area.height() / 5)))};
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!earlier) chart->ClearTrajectoriesAction->trigger();
        BackToEventLoop();
        Settle();
        state.ResumeTiming();
        const double before = form->Last().Session().InitialValues[1];
        QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, points[k++ % 2]);
        // The run, then the first paint after it.
        int paintsBefore = -1;
        for (QElapsedTimer waited; paintsBefore < 0 || painted.paints == paintsBefore;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (paintsBefore < 0 && form->Last().Session().InitialValues[1] != before) paintsBefore = painted.paints;
            if (waited.elapsed() > 5000) {
                state.SkipWithError("the click started no run, or it was not painted");
                break;
            }
        }
    }
    chart->viewport()->removeEventFilter(&painted);
}

const QStringList kOrbit[3] = {{"0", "100", "", "50", "2"}, {"506.7*y2", "-506.7*y1"}, {"1", "0"}};

QStringList OrbitInputs()
{
    QStringList inputs = kOrbit[0];
    inputs[2] = QString::number(gLongSteps);
    return inputs;
}

// horizontal 1: y1 across; 0: against x, the curves' envelopes from the
// same trace, for the window's own cost beside the plot.
void BM_LongPlot(benchmark::State& state, int horizontal)
{
    TForm1* form = Window();
    SolutionChart* chart = form->Chart;
    // The axis chosen is kept from one run to the next.
    RunFrom(form, {"0", "1", "10", "10", "2"}, kOrbit[1], kOrbit[2]);
    chart->HorizontalAxis->setCurrentIndex(horizontal);
    Settle();
    for (auto _ : state) {
        RunFrom(form, OrbitInputs(), kOrbit[1], kOrbit[2]);
        for (QElapsedTimer waited; horizontal != 0 && chart->Coverage().empty();) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (waited.elapsed() > 60000) {
                state.SkipWithError("the orbit was not drawn");
                break;
            }
        }
        BackToEventLoop();
        chart->viewport()->repaint();
    }
    state.SetItemsProcessed(state.iterations() * gLongSteps);
}

void BM_LongRunAlone(benchmark::State& state)
{
    IntegratorSession start;
    start.ResetInputs();
    const QStringList inputs = OrbitInputs();
    start.ReadInputs({inputs[0].toStdString(), inputs[1].toStdString(), inputs[2].toStdString(),
                      inputs[3].toStdString(), inputs[4].toStdString()},
                     ".");
    start.ReadEquations(TEquationTexts{"506.7*y2", "-506.7*y1", "0", "0", "0", "0", "0", "0", "0", "0"},
                        TEquationTexts{"1", "0", "0", "0", "0", "0", "0", "0", "0", "0"}, ".");
    for (auto _ : state) {
        IntegratorSession s = start;
        PlotTrace trace;
        s.Solve(nullptr, &trace);
        benchmark::DoNotOptimize(s.Solution[50]);
    }
    state.SetItemsProcessed(state.iterations() * gLongSteps);
}

BENCHMARK_CAPTURE(BM_ClickRun, first, false)->Name("click_run_1e4/no_earlier")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ClickRun, earlier, true)->Name("click_run_1e4/20_earlier")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LongRunAlone)->Name("long_run_alone")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LongPlot, against_x, 0)->Name("long_plot_against_x")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LongPlot, phase, 1)->Name("long_phase_plot")->Unit(benchmark::kMillisecond)->UseRealTime();

// The median of each benchmark (or its one run), by name.
class MedianReporter : public benchmark::BenchmarkReporter {
public:
    MedianReporter() : inner_(benchmark::CreateDefaultDisplayReporter()) {}
    std::map<std::string, double> seconds;

    bool ReportContext(const Context& context) override { return inner_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
                seconds[r.run_name.function_name] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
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
            gLongSteps = std::atoll(argv[i] + 8);
        else
            argv[out++] = argv[i];
    }
    argc = out;
    // A long run: above what the plot keeps whole.
    if (gLongSteps <= PlotTrace::kWholeSteps || gLongSteps > 2'000'000'000) {
        std::fprintf(stderr, "--steps must be between %lld and 2000000000\n",
                     static_cast<long long>(PlotTrace::kWholeSteps + 1));
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double alone = reporter.seconds["long_run_alone"], plot = reporter.seconds["long_phase_plot"];
    const double againstX = reporter.seconds["long_plot_against_x"];
    if (alone > 0 && plot > 0 && againstX > 0) {
        std::fprintf(stderr, "the run in the window, plotted against x, beside the run alone: %+.1f %%\n",
                     100 * (againstX / alone - 1));
        std::fprintf(stderr, "the run in the window, plotted against y1, beside the run alone: %+.1f %%\n",
                     100 * (plot / alone - 1));
    }
    delete Window();
    benchmark::Shutdown();
    return 0;
}
