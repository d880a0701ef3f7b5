// A parameter's slider moved in the real window (Qt's offscreen platform
// unless QT_QPA_PLATFORM says otherwise): from the slider's new value to the
// plot painted with that value's run, for y1'' = -k y1 - 0.1 y1' as two
// equations over [0, 20] in 10^4, 10^5 and 10^6 steps. Each iteration moves
// the slider one step, as a drag does between two frames. Beside it, the
// same step to the run shown (memo, table and plot given the run) before
// anything is painted: the rest is the painting.
//   parameter_drag_bench [benchmark flags]
#include "odesolve/window/form1.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QSlider>
#include <QWindow>

#include <memory>

using namespace odesolve;

namespace {

// Sees the plot painted once the last run holds the value the slider asked for.
class PaintWatch : public QObject {
public:
    PaintWatch(const TForm1& form, double& wanted) : form_(form), wanted_(wanted) {}
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && form_.Last().HasRun()
            && form_.Last().Session().ParameterValues[0] == wanted_)
            painted = true;
        return false;
    }

private:
    const TForm1& form_;
    double& wanted_;
};

std::unique_ptr<TForm1> Window(std::int64_t steps)
{
    auto form = std::make_unique<TForm1>();
    form->resize(1000, 700);
    form->show();
    for (QDeadlineTimer deadline(5000); !form->windowHandle()->isExposed() && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    form->Edit1->setText("0");
    form->Edit2->setText("20");
    form->Edit3->setText(QString::number(steps));
    form->Edit4->setText("50");
    form->Edit5->setText("2");
    form->Equations->Formula[0]->setText("y2");
    form->Equations->Formula[1]->setText("-k * y1 - 0.1 * y2");
    form->Equations->Formula[2]->setText("0");
    form->Equations->StartingValue[0]->setText("1");
    form->Equations->SetParameters({{"k", "4", "0", "10"}});
    form->Button1->click(); // the first run checks the system and measures the speed
    QCoreApplication::processEvents();
    return form;
}

template <bool kPainted>
void BM_SliderStep(benchmark::State& state)
{
    const std::unique_ptr<TForm1> form = Window(state.range(0));
    QSlider* slider = form->Equations->Parameter[0].Slider;
    double wanted = 0;
    PaintWatch watch(*form, wanted);
    form->Chart->installEventFilter(&watch);
    form->Chart->viewport()->installEventFilter(&watch);
    int position = slider->value();
    for (auto _ : state) {
        position = position == 40 ? 41 : 40;
        wanted = position / 10.0;
        watch.painted = false;
        slider->setValue(position);
        const auto done = [&] {
            if (kPainted) return watch.painted;
            return form->Last().Session().ParameterValues[0] == wanted;
        };
        // The run is due at once: nothing but it and the painting is waited for.
        for (QDeadlineTimer deadline(60000); !done() && !deadline.hasExpired();)
            QCoreApplication::processEvents(kPainted ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        if (!done()) state.SkipWithError("the run was not shown");
        if (!kPainted) {
            state.PauseTiming(); // its painting, outside the time
            for (QDeadlineTimer deadline(60000); !watch.painted && !deadline.hasExpired();)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_SliderStep<true>)
    ->Name("slider_step_to_plot_painted")
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SliderStep<false>)
    ->Name("slider_step_to_run_shown")
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
