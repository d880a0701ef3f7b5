// The plot of the window driven as a user drives it, on Qt's offscreen
// platform unless QT_QPA_PLATFORM says otherwise: one wheel step (zoom) or
// one step of a drag (pan) over the curves of a long run, each to the window
// painted again; and the end of a run to its plot and table shown.
//   chart_view_bench [--steps=N] [benchmark flags]
// --steps is the long run's steps (default 10^9) for the zoom and pan; the
// run that ends is a tenth of them at most 10^7.
//
// A run of 10^9 steps of ten equations takes minutes, so its trace is made
// as a run makes it, through PlotTrace's Start and Observe for every step,
// with states that cost next to nothing: pairs of components turning about
// the origin, each pair at its own rate and size (the rows are the same
// states at the returned steps). The built-in model's run that ends is real.
#include "odesolve/run/last_run.h"
#include "odesolve/run/session.h"
#include "odesolve/solver/rk4.h"
#include "odesolve/window/form1.h"
#include "odesolve/window/solution_chart.h"
#include "odesolve/window/solution_table.h"

#include "bench/back_to_event_loop.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>
#include <QtCharts/QChart>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

using namespace odesolve;

namespace {

std::int64_t gSteps = 1'000'000'000;

TForm1& Window()
{
    static TForm1* form = [] {
        auto* w = new TForm1;
        w->show();
        for (QDeadlineTimer deadline(5000); !w->windowHandle()->isExposed() && !deadline.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return w;
    }();
    return *form;
}

// Everything posted done, then the window painted, as after an event.
void Painted()
{
    QCoreApplication::processEvents();
    Window().repaint();
}

// A run of `steps` steps over [0, 10] of numEq components in pairs turning
// at rates 2, 7, 23, 71, 230 and sizes 1..5 (an odd last one stays still).
std::unique_ptr<LastRun> TurningRun(int numEq, std::int64_t steps)
{
    IntegratorSession s;
    s.ResetInputs();
    s.ReadInputs({"0", "10", std::to_string(steps), "50", std::to_string(numEq)}, ".");
    TEquationTexts formulas{}, starts{};
    for (std::size_t i = 0; i < formulas.size(); ++i) formulas[i] = starts[i] = "0";
    s.ReadEquations(formulas, starts, ".");
    PlotTrace trace;
    trace.Start(numEq, steps);
    const double h = 10.0 / static_cast<double>(steps);
    constexpr double kRates[] = {2, 7, 23, 71, 230};
    double c[5], sn[5];
    TStateVector state{};
    for (int k = 0; k < 5; ++k) {
        c[k] = std::cos(kRates[k] * h);
        sn[k] = std::sin(kRates[k] * h);
        state[static_cast<std::size_t>(2 * k + 1)] = k + 1;
    }
    const int pairs = numEq / 2;
    int row = 0;
    for (std::int64_t step = 0; step <= steps; ++step) {
        state[0] = static_cast<double>(step) * h;
        trace.Observe(step, state, EqCount{numEq});
        if (step * 50 >= static_cast<std::int64_t>(row) * steps && row <= 50) s.Solution[static_cast<std::size_t>(row++)] = state;
        for (int k = 0; k < pairs; ++k) {
            double& a = state[static_cast<std::size_t>(2 * k + 1)];
            double& b = state[static_cast<std::size_t>(2 * k + 2)];
            const double na = a * c[k] - b * sn[k];
            b = a * sn[k] + b * c[k];
            a = na;
        }
    }
    auto run = std::make_unique<LastRun>();
    run->Replace(s, std::move(trace));
    return run;
}

const LastRun& Turning(int numEq)
{
    static std::map<int, std::unique_ptr<LastRun>> runs;
    auto& run = runs[numEq];
    if (!run) run = TurningRun(numEq, gSteps);
    return *run;
}

QPoint InPlot(double sx, double sy)
{
    SolutionChart* chart = Window().Chart;
    const QRectF area = chart->chart()->plotArea();
    return chart->mapFromScene(
        chart->chart()->mapToScene(QPointF(area.left() + sx * area.width(), area.top() + sy * area.height())));
}

void Wheel(const QPoint& at, int delta)
{
    SolutionChart* chart = Window().Chart;
    QWheelEvent wheel(at, chart->viewport()->mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart->viewport(), &wheel);
}

void Mouse(QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons)
{
    SolutionChart* chart = Window().Chart;
    QMouseEvent event(type, at, chart->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, {});
    QApplication::sendEvent(chart->viewport(), &event);
}

// The window at its own size (wide 0) or nearly a full-HD screen's (wide 1).
void Sized(std::int64_t wide)
{
    static const QSize own = Window().size();
    Window().resize(wide ? QSize(1900, 1000) : own);
    Painted();
}

void Show(const LastRun& run, std::int64_t wide)
{
    Sized(wide);
    Window().Chart->ShowRun(run);
    Painted();
}

// Twelve wheel steps in about different points, then twelve out again the
// other way: every iteration one step, each a view of its own.
void BM_Zoom(benchmark::State& state)
{
    Show(Turning(static_cast<int>(state.range(0))), state.range(1));
    constexpr int kIn = 12;
    std::int64_t n = 0;
    for (auto _ : state) {
        const int k = static_cast<int>(n++ % (2 * kIn));
        const bool in = k < kIn;
        const int i = in ? k : 2 * kIn - 1 - k;
        Wheel(InPlot(0.2 + 0.05 * i, 0.3 + 0.03 * i), in ? 120 : -120);
        Painted();
    }
    Window().Chart->ResetView();
}

// A drag, 15 pixels a move, twenty moves one way and twenty back, in a view
// of a quarter of the run's width (still more points than pixels).
void BM_Pan(benchmark::State& state)
{
    Show(Turning(static_cast<int>(state.range(0))), state.range(1));
    SolutionChart* chart = Window().Chart;
    chart->Zoom(0.25, 0.5, 0.5);
    Painted();
    QPoint at = InPlot(0.5, 0.5);
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    Mouse(QEvent::MouseMove, at + QPoint(10, 0), Qt::LeftButton); // past the click's slop
    at += QPoint(10, 0);
    std::int64_t n = 0;
    for (auto _ : state) {
        const bool right = n++ % 40 < 20;
        at += QPoint(right ? 15 : -15, right ? 2 : -2);
        Mouse(QEvent::MouseMove, at, Qt::LeftButton);
        Painted();
    }
    Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    chart->ResetView();
}

// The built-in model over [0, 10] as the window runs it.
struct EndedRun {
    IntegratorSession session;
    PlotTrace trace;
};
const EndedRun& Ended()
{
    static EndedRun* ended = [] {
        auto* e = new EndedRun;
        e->session.ResetInputs();
        e->session.ReadInputs({"0", "10", std::to_string(std::min<std::int64_t>(gSteps / 10, 10'000'000)), "50", "3"},
                              ".");
        e->session.Solve(nullptr, &e->trace);
        return e;
    }();
    return *ended;
}

// From a run's end, as the window takes it (the result text, the last run
// replaced), to its table and plot shown and the window painted.
void BM_RunEnd(benchmark::State& state)
{
    const EndedRun& ended = Ended();
    TForm1& w = Window();
    Sized(0);
    static LastRun run; // the chart and the table keep it
    for (auto _ : state) {
        state.PauseTiming();
        PlotTrace trace = ended.trace; // the run's own, moved in
        state.ResumeTiming();
        w.Memo1->SetText(QString::fromStdString(ended.session.ResultText(".")));
        run.Replace(ended.session, std::move(trace));
        w.Table->ShowRun(run);
        w.Chart->ShowRun(run);
        BackToEventLoop();
        Painted();
        w.Table->grab(); // the table painted too, though its tab is behind
    }
    // The window's own run again before this one goes.
    w.Chart->ShowPlot(PlotData{});
}

} // namespace

BENCHMARK(BM_Zoom)->Name("zoom_step")->ArgNames({"curves", "wide"})->Args({3, 0})->Args({10, 0})->Args({10, 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pan)->Name("pan_step")->ArgNames({"curves", "wide"})->Args({3, 0})->Args({10, 0})->Args({10, 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunEnd)->Name("run_end_to_shown")->Unit(benchmark::kMillisecond)->UseRealTime();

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
    if (gSteps < 500 || gSteps > 2'000'000'000) {
        std::fprintf(stderr, "--steps must be between 500 and 2000000000\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete &Window();
    benchmark::Shutdown();
    return 0;
}
