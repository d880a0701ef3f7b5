// Runs the integrator once for the given number of steps, as the window would
// (with what the plot keeps of the steps), and prints the peak resident memory
// of the process in KiB.
//
//   odesolve_peak_memory STEPS                 the solver alone, the built-in model
//   odesolve_peak_memory STEPS --window        the real window (Qt's platform, e.g.
//                                              offscreen), the built-in model against x
//   odesolve_peak_memory STEPS --window --phase  y1' = 506.7*y2, y2' = -506.7*y1 from
//                                              (1, 0) on [0, 100], plotted against y1
#include "odesolve/solver/initval.h"
#include "odesolve/solver/model.h"
#include "odesolve/solver/plot_trace.h"
#include "odesolve/window/form1.h"

#include "platform/application.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

using namespace odesolve;

namespace {

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int InTheWindow(int argc, char** argv, long long steps, bool phase)
{
    platform::Application app(argc, argv);
    TForm1 form(1 << 30); // no progress dialog: the run alone
    form.show();
    const QString n = QString::number(steps);
    if (phase) {
        form.Equations->Formula[0]->setText(QStringLiteral("506.7*y2"));
        form.Equations->StartingValue[0]->setText(QStringLiteral("1"));
        form.Equations->Formula[1]->setText(QStringLiteral("-506.7*y1"));
    }
    const QString inputs[] = {QStringLiteral("0"), phase ? QStringLiteral("100") : QStringLiteral("2"), n,
                              QStringLiteral("50"), phase ? QStringLiteral("2") : QStringLiteral("3")};
    QLineEdit* edits[] = {form.Edit1, form.Edit2, form.Edit3, form.Edit4, form.Edit5};
    for (int i = 0; i < 5; ++i) edits[i]->setText(inputs[i]);
    form.Button1->click();
    if (phase) form.Chart->HorizontalAxis->setCurrentIndex(1);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const QImage shown = form.grab().toImage(); // the plot painted
    std::printf("%ld KiB in the window (%s, %lld steps, %d x %d painted)\n", PeakKiB(),
                phase ? "phase plot" : "against x", steps, shown.width(), shown.height());
    return form.Last().HasRun() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const long long steps = argc > 1 ? std::atoll(argv[1]) : 1000;
    if (steps < 1 || steps > 2147483647) return 2;
    if (argc > 2 && std::strcmp(argv[2], "--window") == 0)
        return InTheWindow(argc, argv, steps, argc > 3 && std::strcmp(argv[3], "--phase") == 0);
    TStateVector init{};
    TSolutionMatrix solution{};
    std::uint8_t code = 0;
    PlotTrace trace;
    SolveModelRK4(3, init, 50, 0.0, 10.0, static_cast<std::int32_t>(steps), solution, code, nullptr, &trace);
    std::printf("%ld KiB (y2 at the end %.15g)\n", PeakKiB(), solution[50][2]);
    return code;
}
