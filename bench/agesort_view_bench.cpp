// Adding persons to a list of 10, 10^4 or 10^6 and bringing the window's list
// up to date, laid out and painted as after a click in the window, against
// the list's own Insert at the same size and place, and without the painting;
// up to 10^4 also a list
// widget refilled with every person. ShowListing: a click on Show with 10,
// 10^4 or 10^6 persons, to its dialog painted and answered; peak_over_list is
// the most memory the click added to what the filled window held. A person lands at the head of the list
// or at a place that varies. Each iteration adds a batch of persons, timed,
// and takes them out again untimed, so the list keeps its size; per_person is
// the time of one Add.
//   agesort_view_bench [benchmark flags]
#include "agesort/form1.h"
#include "agesort/personview.h"

#include "platform/codepage.h"
#include "platform/messagedialog.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QListWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace agesort;

namespace {

constexpr int kBatch = 100;

enum Landing { kHead, kSpread };

// Seven-digit ages from 0000000 up, each going in at the head: no walk to fill.
void Fill(TPersonList& list, int persons)
{
    char age[16];
    for (int i = 0; i < persons; ++i) {
        std::snprintf(age, sizeof age, "%07d", i);
        list.Insert(age, i % 2 ? "\xCC" : "\xC6"); // М, Ж
    }
}

// The ages of one batch: above every age there (a letter sorts after the
// digits) for the head, else spread over the list, so each lands at a
// different row.
std::vector<std::string> Batch(Landing landing, int persons, int& k)
{
    std::vector<std::string> ages;
    char age[16];
    for (int i = 0; i < kBatch; ++i) {
        if (landing == kHead) {
            ages.emplace_back("A");
        } else {
            k = (k + 7919) % persons;
            std::snprintf(age, sizeof age, "%07dx", k);
            ages.emplace_back(age);
        }
    }
    return ages;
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

void PerPerson(benchmark::State& state, int persons)
{
    state.counters["persons"] = persons;
    state.counters["per_person"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBatch,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ListInsert(benchmark::State& state, Landing landing)
{
    const int persons = static_cast<int>(state.range(0));
    TPersonList list;
    Fill(list, persons);
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::string> ages = Batch(landing, persons, k);
        state.ResumeTiming();
        for (const std::string& age : ages) list.Insert(age, "\xCC");

        state.PauseTiming();
        for (const std::string& age : ages) list.RemoveAt(*list.Find(age, "\xCC"));
        state.ResumeTiming();
    }
    PerPerson(state, persons);
}

// Painted: as the window does it. Unpainted: what the model and the view do
// to take in the row, the painting left out.
void ViewAdd(benchmark::State& state, Landing landing, bool painted)
{
    const int persons = static_cast<int>(state.range(0));
    TPersonList list;
    Fill(list, persons);
    TPersonListView view(list);
    Place(view);
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::string> ages = Batch(landing, persons, k);
        state.ResumeTiming();
        for (const std::string& age : ages) {
            view.Model()->Insert(age, "\xCC");
            if (painted) Settle(view);
        }

        state.PauseTiming();
        for (const std::string& age : ages) view.Model()->RemoveAt(*list.Find(age, "\xCC"));
        Settle(view);
        state.ResumeTiming();
    }
    if (view.model()->rowCount() != persons) state.SkipWithError("the view lost count");
    PerPerson(state, persons);
}

void RefillEverything(benchmark::State& state)
{
    const int persons = static_cast<int>(state.range(0));
    TPersonList list;
    Fill(list, persons);
    QListWidget view;
    Place(view);
    auto refill = [&] {
        view.clear();
        for (const TPersonNode* n = list.First(); n; n = n->Next)
            view.addItem(QString::fromStdString(platform::Cp1251ToUtf8(LineOf(*n))));
    };
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::string> ages = Batch(kSpread, persons, k);
        state.ResumeTiming();
        for (const std::string& age : ages) {
            list.Insert(age, "\xCC");
            refill();
            Settle(view);
        }

        state.PauseTiming();
        for (const std::string& age : ages) list.RemoveAt(*list.Find(age, "\xCC"));
        refill();
        Settle(view);
        state.ResumeTiming();
    }
    if (view.count() != persons) state.SkipWithError("the view lost count");
    PerPerson(state, persons);
}

// Resident memory from the kernel's own figures, in bytes; the peak can be
// set back to what is resident now.
long long StatusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + field.size()) * 1024;
    return 0;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Answers Show's dialog once it has painted: the time a user waits for it.
void ShowListing(benchmark::State& state)
{
    const int persons = static_cast<int>(state.range(0));
    TForm1 form;
    form.show();
    form.activateWindow();
    // The first activation starts the list empty: fill it after that.
    for (int i = 0; i < 10 && !form.isActiveWindow(); ++i) QCoreApplication::processEvents();
    char age[16];
    for (int i = 0; i < persons; ++i) {
        std::snprintf(age, sizeof age, "%07d", i);
        form.Persons->Model()->Insert(age, i % 2 ? "\xCC" : "\xC6"); // at the head: no walk
    }
    QCoreApplication::processEvents();
    const qsizetype expected = 8 + qsizetype{persons} * 10; // "Список:" CR, then 7 digits, space, letter, CR
    qsizetype shown = -1;
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<platform::MessageDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        dialog->repaint();
        shown = dialog->MessageText().size();
        static_cast<QDialog*>(dialog)->reject();
    });
    long long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QCoreApplication::processEvents();
        ResetPeak();
        const long long before = StatusBytes("VmRSS:");
        answer.start();
        state.ResumeTiming();
        form.Show->click();
        state.PauseTiming();
        answer.stop();
        peak = std::max(peak, StatusBytes("VmHWM:") - before);
        state.ResumeTiming();
    }
    if (shown != expected)
        state.SkipWithError(("the dialog showed " + std::to_string(shown) + " characters, not " + std::to_string(expected)).c_str());
    state.counters["persons"] = persons;
    state.counters["peak_over_list_MiB"] = static_cast<double>(peak) / (1 << 20);
}

BENCHMARK_CAPTURE(ListInsert, head, kHead)->Arg(10)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ViewAdd, head, kHead, true)->Arg(10)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ViewAdd, head_unpainted, kHead, false)
    ->Arg(10)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ListInsert, spread, kSpread)->Arg(10)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ViewAdd, spread, kSpread, true)->Arg(10)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ViewAdd, spread_unpainted, kSpread, false)
    ->Arg(10)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RefillEverything)->Arg(10)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(ShowListing)->Arg(10)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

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
