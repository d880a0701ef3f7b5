// A Ctrl+V into a shown number box, from the key to the box's answer: a
// paste longer than a number is refused by its length, so it costs the same
// whatever its size; a paste the box takes, for comparison, is laid out.
#include "platform/onelinebox.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

void Paste(benchmark::State& state, bool fits)
{
    QLineEdit box;
    platform::KeepNumberBox(&box);
    box.show();
    const auto length = static_cast<qsizetype>(state.range(0));
    QApplication::clipboard()->setText(QString(length, u'1'));
    for (auto _ : state) {
        state.PauseTiming();
        box.setText("5");
        box.end(false);
        state.ResumeTiming();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(&box, &key);
        QApplication::processEvents();
    }
    if (fits != (box.text().size() == length + 1)) state.SkipWithError("the box did not answer as expected");
}

BENCHMARK_CAPTURE(Paste, refused, false)->Arg(4096)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Paste, taken, true)->Arg(100)->Arg(4095)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
