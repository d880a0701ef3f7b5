#include "odesolve/window/form1.h"

#include "odesolve/run/accuracy.h"
#include "odesolve/display/plot_data.h"
#include "odesolve/window/parameter_strip.h"
#include "odesolve/window/run_progress.h"
#include "odesolve/window/system_actions.h"

#include "platform/errorbox.h"
#include "platform/errors.h"
#include "platform/floatconv.h"
#include "platform/formbuilding.h"
#include "platform/localenumbers.h"
#include "platform/onelinebox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>

#include <iterator>
#include <utility>

namespace odesolve {

TForm1* Form1 = nullptr;

namespace {

// An edit box of `form` whose initial text is its name. Made in the form,
// it takes the form's font as it is made rather than by a change of font.
QLineEdit* NewEdit(const char* name, QWidget* form) { return new QLineEdit(QString::fromLatin1(name), form); }

// The plot with its choice of horizontal axis above it and the parameters' sliders below.
void LayOutPlotTab(QWidget* tab, QLabel* label, SolutionChart* chart, ParameterStrip* strip)
{
    auto* choice = new QHBoxLayout;
    label->setBuddy(chart->HorizontalAxis);
    choice->addWidget(label);
    choice->addWidget(chart->HorizontalAxis);
    choice->addWidget(chart->DirectionField);
    choice->addStretch(1);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addLayout(choice);
    layout->addWidget(chart, 1);
    layout->addWidget(strip);
}

// A long run's phase plot against the chosen y: its orbits covered during
// the run itself, so that the whole run's view needs no second run. Two
// cells a pixel, as a second run covers, and a tenth more: the new run's
// tick labels may leave the plot area a little larger.
std::vector<OrbitCoverage> OrbitsToCover(const SolutionChart& chart, int numEq)
{
    std::vector<OrbitCoverage> orbits;
    const int h = chart.HorizontalAxis->currentIndex();
    if (h < 1 || h > numEq) return orbits;
    const QRectF area = chart.chart()->plotArea();
    const qreal ratio = chart.devicePixelRatioF();
    const int cols = qCeil(area.width() * ratio * 2.2), rows = qCeil(area.height() * ratio * 2.2);
    for (int e = 1; e <= numEq; ++e)
        if (e != h) orbits.emplace_back(h, e, cols, rows);
    return orbits;
}

} // namespace

TForm1::TForm1(int showProgressAfterMs, TabContents hiddenTabs) : showProgressAfterMs_(showProgressAfterMs)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    SetBounds(128, 126, 696, 480);

    Label1 = PlaceLabel(QStringLiteral("Label1"), QStringLiteral("LowLimit"), 64, 0);
    Label2 = PlaceLabel(QStringLiteral("Label2"), QStringLiteral("UpperLimit"), 64, 48);
    Label3 = PlaceLabel(QStringLiteral("Label3"), QStringLiteral("NumIntervals"), 64, 96);
    Label4 = PlaceLabel(QStringLiteral("Label4"), QStringLiteral("NumReturn"), 64, 144);
    Label5 = PlaceLabel(QStringLiteral("Label5"), QStringLiteral("NumEq"), 328, 0);
    Edit1 = Place(NewEdit("Edit1", this), "Edit1", 64, 16, 121, 21);
    Edit2 = Place(NewEdit("Edit2", this), "Edit2", 64, 64, 121, 21);
    Edit3 = Place(NewEdit("Edit3", this), "Edit3", 64, 112, 121, 21);
    Edit4 = Place(NewEdit("Edit4", this), "Edit4", 72, 160, 121, 21);
    Edit5 = Place(NewEdit("Edit5", this), "Edit5", 328, 32, 121, 21);
    Button1 = Place(new QPushButton(QStringLiteral("Button1"), this), "Button1", 304, 120, 201, 41);
    Memo1 = Place(new platform::TMemo(this), "Memo1", 96, 224, 185, 89);
    Memo1->SetText(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("Results"));
    Views = Place(new QTabWidget(this), "Views", 296, 176, 120, 100);
    Views->setAccessibleName(QStringLiteral("Views"));
    // The plot's page is in the window before its controls are made in it:
    // they take the window's font as they are made, not by a change of font
    // (after which a combo box builds its whole drop-down list at once).
    auto* plotTab = new QWidget;
    plotTab->setObjectName(QStringLiteral("PlotPage"));
    Views->addTab(plotTab, QStringLiteral("Plot"));
    auto* axisLabel = new QLabel(QStringLiteral("Horizontal axis"), plotTab);
    Chart = new SolutionChart(plotTab);
    Equations = new EquationsPanel(platform::LocaleDecimalSeparator().toStdString(), nullptr, hiddenTabs);
    Strip = new ParameterStrip(Equations);
    LayOutPlotTab(plotTab, axisLabel, Chart, Strip);
    Table = new SolutionTable(nullptr, hiddenTabs);
    Views->addTab(Table, QStringLiteral("Table"));
    Views->addTab(Equations, QStringLiteral("Equations"));
    placeViews();

    for (auto [label, edit] : {std::pair{Label1, Edit1}, std::pair{Label2, Edit2}, std::pair{Label3, Edit3},
                               std::pair{Label4, Edit4}, std::pair{Label5, Edit5}})
        platform::NameAfterLabel(label, edit);
    for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit5}) platform::KeepNumberBox(edit);
    platform::ChainTabOrder({Edit1, Edit2, Edit3, Edit4, Edit5, Button1, Memo1});
    Edit1->setFocus();

    // A long run's phase plot is drawn from the same run again, covering the view.
    Chart->SetRerun([this](PlotTrace& trace) {
        if (Running() || !lastRun_.HasRun()) return false;
        IntegratorSession again = lastRun_.Session();
        try {
            return runWithProgress(again.NumIntervals, [&](RunProgress& progress) { again.Solve(&progress, &trace); });
        } catch (...) {
            return false; // it ran before: nothing new to report
        }
    });
    // A click in a plane starts there: the two starting values (or x0 and
    // y1(x0) against x) in their boxes, and a run as Button1 gives.
    connect(Chart, &SolutionChart::StartRequested, this, [this](double u, double v) {
        if (Running() || !lastRun_.HasRun()) return;
        const std::string sep = platform::LocaleDecimalSeparator().toStdString();
        const int h = std::max(0, Chart->HorizontalAxis->currentIndex());
        const int e = h == 1 ? 2 : 1;
        const auto text = [&](double value) { return QString::fromStdString(platform::FloatToStr(value, sep)); };
        if (h == 0) Edit1->setText(text(u));
        else Equations->StartingValue[static_cast<std::size_t>(h - 1)]->setText(text(u));
        Equations->StartingValue[static_cast<std::size_t>(e - 1)]->setText(text(v));
        const int runs = runs_;
        platform::Guarded([this] { Button1Click(); });
        // Ran from the point: the same trajectory back in x over the same length.
        const IntegratorSession& ran = lastRun_.Session();
        if (runs_ == runs || ran.NumIntervals > PlotTrace::kWholeSteps) return;
        IntegratorSession back = ran;
        back.UpperLimit = ran.LowLimit - (ran.UpperLimit - ran.LowLimit);
        PlotTrace trace;
        bool done = false;
        try {
            done = runWithProgress(back.NumIntervals, [&](RunProgress& progress) { back.Solve(&progress, &trace); });
        } catch (...) {
            done = false; // a fault going back: no backward part
        }
        if (done) Chart->ShowBackward(h == 0 ? trace.AgainstX(e) : trace.Against(h, e));
    });
    OnClick(Button1, &TForm1::Button1Click);
    connect(Equations, &EquationsPanel::ParameterMoved, this, &TForm1::parameterMoved);
    connect(Equations, &EquationsPanel::ParameterReleased, this, [this] {
        if (std::exchange(runOnRelease_, false)) runSoon();
    });
    if (hiddenTabs == TabContents::Now) buildHiddenTabs();
    else connect(Views, &QTabWidget::currentChanged, this, &TForm1::buildHiddenTabs); // chosen before they were built
}

void TForm1::buildHiddenTabs()
{
    if (std::exchange(hiddenTabsBuilt_, true)) return;
    Table->Build();
    Equations->Build();
    // Rows above NumEq are greyed as it is typed.
    const auto showUsed = [this](const QString& text) {
        Equations->ShowUsed(
            EquationsPanel::UsedRows(text.toStdString(), platform::LocaleDecimalSeparator().toStdString()));
    };
    connect(Edit5, &QLineEdit::textChanged, Equations, showUsed);
    if (Edit5->text() != QLatin1String("Edit5")) showUsed(Edit5->text()); // typed before they were built
    OnClick(Table->CheckAccuracy, &TForm1::CheckAccuracyClick);
    new SystemActions(*this); // "Copy system", "Paste system", "Examples"
}

void TForm1::paintEvent(QPaintEvent* event)
{
    platform::TForm::paintEvent(event);
    // The first frame is painted: the hidden tabs once it is out.
    if (!hiddenTabsBuilt_ && !std::exchange(hiddenTabsDue_, true))
        QTimer::singleShot(0, this, &TForm1::buildHiddenTabs);
}

// Too few steps say little of the speed: below this the last measure stays.
constexpr std::int64_t kStepsToMeasure = 10000;

bool TForm1::expectedShort() const
{
    std::int32_t steps = 0;
    try {
        steps = ReadCount(Edit3->text().toStdString(), "NumIntervals", platform::LocaleDecimalSeparator().toStdString());
    } catch (const platform::Error&) {
        return false; // the run on release says why
    }
    if (nsPerStep_ <= 0) return steps <= kStepsToMeasure;
    return static_cast<double>(steps) * nsPerStep_ < kLiveRunMs * 1e6;
}

void TForm1::parameterMoved(bool held)
{
    if (held && !expectedShort()) {
        runOnRelease_ = true;
        return;
    }
    runSoon();
}

void TForm1::runSoon()
{
    if (std::exchange(runPending_, true)) return; // the run due takes this value too
    QTimer::singleShot(0, this, &TForm1::runPending);
}

void TForm1::runPending()
{
    if (!runPending_ || Running()) return; // the run going on calls again when it ends
    runPending_ = false;
    const QScopedValueRollback live(liveRun_, expectedShort());
    platform::Guarded([this] { Button1Click(); });
}

TForm1::~TForm1()
{
    // The views read the last run: they go before it does.
    delete Views;
}

// The memo and the tab area share what the window has beyond its designed
// size: the memo grows down and across half the extra width, the tabs,
// right of it and below the button, take the rest.
void TForm1::placeViews()
{
    const int extraWidth = std::max(0, width() - minimumWidth());
    const int extraHeight = std::max(0, height() - minimumHeight());
    Memo1->setGeometry(96, 224, 185 + extraWidth / 2, 89 + extraHeight);
    const int left = 296 + extraWidth / 2, top = 176;
    Views->setGeometry(left, top, std::max(120, width() - left - 8), std::max(100, height() - top - 8));
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    placeViews();
    platform::TForm::resizeEvent(event);
}

template <class Solve>
bool TForm1::runWithProgress(std::int64_t steps, Solve&& solve)
{
    bool finished = false;
    {
        // While the run goes on, the inputs take nothing: the progress
        // dialog, a window of its own, has the only button that acts.
        QWidget* const inputs[] = {Edit1, Edit2, Edit3, Edit4, Edit5, Button1, Table->CheckAccuracy};
        QWidget* const focused = focusWidget();
        // Each comes back as it was: "Check accuracy" stays disabled
        // after a run that fails before there is a run to check.
        bool enabled[std::size(inputs)];
        for (std::size_t i = 0; i < std::size(inputs); ++i) {
            enabled[i] = !inputs[i]->testAttribute(Qt::WA_ForceDisabled);
            // A slider's short run leaves them be: greyed for a frame at every step, they would flicker.
            if (!liveRun_) inputs[i]->setEnabled(false);
        }
        RunProgress progress(this, steps, showProgressAfterMs_);
        progress_ = &progress;
        struct RunEnd {
            TForm1& form;
            QWidget* const (&inputs)[7];
            const bool (&enabled)[7];
            QWidget* focused;
            ~RunEnd()
            {
                form.progress_ = nullptr;
                for (std::size_t i = 0; i < std::size(inputs); ++i) inputs[i]->setEnabled(enabled[i]);
                if (focused) focused->setFocus();
            }
        } end{*this, inputs, enabled, focused};
        try {
            solve(progress);
            finished = true;
        } catch (const SolveCancelled&) {
            // Asked for: nothing to report, and nothing changes.
        } catch (...) {
            // A fault after the window was closed during the run: the user
            // asked for the run to stop and the window to go, so no box.
            if (!closeAfterRun_) throw;
        }
    }
    if (std::exchange(closeAfterRun_, false)) {
        close();
        return false;
    }
    if (runPending_) QTimer::singleShot(0, this, &TForm1::runPending); // a value that came during the run
    return finished;
}

void TForm1::Button1Click()
{
    if (Running()) return; // one run at a time
    buildHiddenTabs(); // the run reads the Equations tab and fills the table
    const std::string sep = platform::LocaleDecimalSeparator().toStdString();
    const std::array<std::string, 5> texts{Edit1->text().toStdString(), Edit2->text().toStdString(),
                                           Edit3->text().toStdString(), Edit4->text().toStdString(),
                                           Edit5->text().toStdString()};
    state_.ResetInputs();
    Equations->FollowSeparator(sep);
    state_.ReadInputs(texts, sep, Equations->Formulas());
    state_.ReadEquations(Equations->Formulas(), Equations->StartingValues(), Equations->Parameters(), sep);

    // Filled as the run goes; the plot keeps it only if the run succeeds.
    PlotTrace trace;
    Chart->SettleLayout(); // the orbits are covered at the plot area's pixels
    trace.CoverOrbits(OrbitsToCover(*Chart, state_.NumEq));
    QElapsedTimer clock;
    clock.start();
    if (runWithProgress(state_.NumIntervals, [&](RunProgress& progress) { state_.Solve(&progress, &trace); })) {
        Memo1->SetText(QString::fromStdString(state_.ResultText(sep)));
        lastRun_.Replace(state_, std::move(trace));
        ++runs_;
        Table->ShowRun(lastRun_);
        Chart->ShowRun(lastRun_); // with the chosen horizontal axis
        // The speed a slider's runs are judged by: the run and its showing.
        if (state_.NumIntervals >= kStepsToMeasure)
            nsPerStep_ = static_cast<double>(clock.nsecsElapsed()) / state_.NumIntervals;
    }
}

void TForm1::CheckAccuracyClick()
{
    if (Running() || !lastRun_.HasRun()) return;
    // A failed check leaves no estimate; a cancelled one keeps the last.
    const QString before = Table->Estimate->text();
    Table->ShowEstimate(QString());
    // Nothing replaces the last run while the check runs: Button1 is disabled.
    const IntegratorSession& run = lastRun_.Session();
    AccuracyEstimate estimate;
    if (runWithProgress(AccuracyCheckSteps(run.NumIntervals),
                        [&](RunProgress& progress) { estimate = RunAccuracyCheck(run, &progress); })) {
        const std::string sep = platform::LocaleDecimalSeparator().toStdString();
        estimate.boxesDiffer = BoxesDiffer(
            run,
            {Edit1->text().toStdString(), Edit2->text().toStdString(), Edit3->text().toStdString(),
             Edit4->text().toStdString(), Edit5->text().toStdString()},
            Equations->Formulas(), Equations->StartingValues(), sep, Equations->Parameters());
        Table->ShowEstimate(QString::fromStdString(AccuracyText(estimate, sep)));
    } else {
        Table->ShowEstimate(before);
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (Running()) {
        // Stop the run first; the window closes once it has unwound.
        closeAfterRun_ = true;
        progress_->Cancel();
        event->ignore();
        return;
    }
    platform::TForm::closeEvent(event);
}

} // namespace odesolve
