// Adding one person to a list of many and bringing the window's list up to
// date: the list view updated row by row, against a list widget refilled
// with every person. Each iteration adds one person at a place that varies
// and shows the result; the person is taken out again untimed, so the list
// keeps its size.
//   agesort_view_bench [--persons=N] [benchmark flags]
#include "agesort/personview.h"

#include "platform/codepage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int gPersons = 10'000;

// Five-digit ages from 00000 up, each going in at the head: no walk to fill.
void Fill(TPersonList& list)
{
    char age[16];
    for (int i = 0; i < gPersons; ++i) {
        std::snprintf(age, sizeof age, "%05d", i);
        list.Insert(age, i % 2 ? "\xCC" : "\xC6"); // М, Ж
    }
}

// Ages spread over the list, so the person lands at a different row each time.
std::string NextAge(int& k)
{
    k = (k + 7919) % gPersons;
    char age[16];
    std::snprintf(age, sizeof age, "%05dx", k);
    return age;
}

// As big as the band in the window.
void Place(QWidget& view)
{
    view.resize(497, 62);
    view.show();
    QCoreApplication::processEvents();
}

// The view lays out and paints what changed, as after a click in the window.
void Settle(QAbstractItemView& view)
{
    QCoreApplication::processEvents();
    view.viewport()->repaint();
}

void RowByRow(benchmark::State& state)
{
    TPersonList list;
    Fill(list);
    TPersonListView view(list);
    Place(view);
    int k = 0;
    for (auto _ : state) {
        const std::string age = NextAge(k);
        list.Insert(age, "\xCC");
        view.Refresh();
        Settle(view);

        state.PauseTiming();
        list.RemoveAt(*list.Find(age, "\xCC"));
        view.Refresh();
        Settle(view);
        state.ResumeTiming();
    }
    if (view.model()->rowCount() != gPersons) state.SkipWithError("the view lost count");
    state.counters["persons"] = gPersons;
}

void RefillEverything(benchmark::State& state)
{
    TPersonList list;
    Fill(list);
    QListWidget view;
    Place(view);
    auto refill = [&] {
        view.clear();
        for (const TPersonNode* n = list.First(); n; n = n->Next) {
            std::string line(n->Age.View());
            line += ' ';
            line += n->Pol.View();
            view.addItem(QString::fromStdString(platform::Cp1251ToUtf8(line)));
        }
    };
    int k = 0;
    for (auto _ : state) {
        const std::string age = NextAge(k);
        list.Insert(age, "\xCC");
        refill();
        Settle(view);

        state.PauseTiming();
        list.RemoveAt(*list.Find(age, "\xCC"));
        refill();
        Settle(view);
        state.ResumeTiming();
    }
    if (view.count() != gPersons) state.SkipWithError("the view lost count");
    state.counters["persons"] = gPersons;
}

BENCHMARK(RowByRow)->Unit(benchmark::kMillisecond);
BENCHMARK(RefillEverything)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--persons=", 10) == 0) gPersons = std::atoi(argv[i] + 10);
    if (gPersons < 1 || gPersons > 99'999) {
        std::fprintf(stderr, "--persons must be 1 to 99999\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
