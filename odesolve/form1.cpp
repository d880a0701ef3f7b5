/*
 * Builds the main window of a solver and runs its two long operations, a solve and an accuracy
 * check. A solve takes the text of five edit boxes into state_, computes there, then hands the
 * results to the memo, the chart and the table; the check works on the run the table already
 * holds. Both operations publish a stack-allocated RunProgress through progress_, which closeEvent
 * uses to cancel them. A close requested during a run is remembered in closeAfterRun_ and carried
 * out by the handler once the run has unwound.
 */
#include "form1.h"

#include "accuracy.h"
#include "plot_data.h"
#include "run_progress.h"

#include "platform/localenumbers.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

TForm1* Form1 = nullptr;

namespace {

// An edit box whose initial text is its name.
QLineEdit* NewEdit(const char* name) { return new QLineEdit(QString::fromLatin1(name)); }

// The plot with its choice of horizontal axis above it.
QWidget* NewPlotTab(SolutionChart* chart)
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("PlotPage"));
    auto* choice = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Horizontal axis"));
    label->setBuddy(chart->HorizontalAxis);
    choice->addWidget(label);
    choice->addWidget(chart->HorizontalAxis);
    choice->addStretch(1);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addLayout(choice);
    // The stretch factor of 1 gives the chart the spare height; the row with the axis choice keeps
    // its own.
    layout->addWidget(chart, 1);
    return tab;
}

} // namespace

TForm1::TForm1()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    SetBounds(128, 126, 696, 480);

    Label1 = PlaceLabel(QStringLiteral("Label1"), QStringLiteral("LowLimit"), 64, 0);
    Label2 = PlaceLabel(QStringLiteral("Label2"), QStringLiteral("UpperLimit"), 64, 48);
    Label3 = PlaceLabel(QStringLiteral("Label3"), QStringLiteral("NumIntervals"), 64, 96);
    Label4 = PlaceLabel(QStringLiteral("Label4"), QStringLiteral("NumReturn"), 64, 144);
    Label5 = PlaceLabel(QStringLiteral("Label5"), QStringLiteral("NumEq"), 328, 0);
    Edit1 = Place(NewEdit("Edit1"), "Edit1", 64, 16, 121, 21);
    Edit2 = Place(NewEdit("Edit2"), "Edit2", 64, 64, 121, 21);
    Edit3 = Place(NewEdit("Edit3"), "Edit3", 64, 112, 121, 21);
    Edit4 = Place(NewEdit("Edit4"), "Edit4", 72, 160, 121, 21);
    Edit5 = Place(NewEdit("Edit5"), "Edit5", 328, 32, 121, 21);
    Button1 = Place(new QPushButton(QStringLiteral("Button1")), "Button1", 304, 120, 201, 41);
    Memo1 = Place(new platform::TMemo, "Memo1", 96, 224, 185, 89);
    Memo1->SetText(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("Results"));
    Views = Place(new QTabWidget, "Views", 296, 176, 120, 100);
    Views->setAccessibleName(QStringLiteral("Views"));
    // Created before the tab, because NewPlotTab takes the HorizontalAxis box out of the chart to
    // lay it out.
    Chart = new SolutionChart;
    Views->addTab(NewPlotTab(Chart), QStringLiteral("Plot"));
    Table = new SolutionTable;
    Views->addTab(Table, QStringLiteral("Table"));
    // A run announced by the table reaches the chart directly, without passing through the form's
    // handlers.
    connect(Table, &SolutionTable::RunShown, Chart, &SolutionChart::ShowRun);
    placeViews();

    // Each box is named after its label, for screen readers.
    for (auto [label, edit] : {std::pair{Label1, Edit1}, std::pair{Label2, Edit2}, std::pair{Label3, Edit3},
                               std::pair{Label4, Edit4}, std::pair{Label5, Edit5}})
        edit->setAccessibleName(label->text());
    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);
    Label3->setBuddy(Edit3);
    Label4->setBuddy(Edit4);
    Label5->setBuddy(Edit5);
    // Each call places its second widget right after its first, so the chain has to be built from
    // front to back.
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Edit4);
    setTabOrder(Edit4, Edit5);
    setTabOrder(Edit5, Button1);
    setTabOrder(Button1, Memo1);
    Edit1->setFocus();

    OnClick(Button1, &TForm1::Button1Click);
    OnClick(Table->CheckAccuracy, &TForm1::CheckAccuracyClick);
}

// The free area right of the memo and below the button.
void TForm1::placeViews()
{
    const int left = 296, top = 176;
    // An 8 pixel margin stays at the right and bottom: at 696 by 480 the views get 392 by 296.
    // Below a width of 424 or a height of 284 the minimum of 120 or 100 takes over, and the views
    // run past the margin.
    Views->setGeometry(left, top, std::max(120, width() - left - 8), std::max(100, height() - top - 8));
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    placeViews();
    platform::TForm::resizeEvent(event);
}

void TForm1::Button1Click()
{
    if (Running()) return; // one run at a time
    const std::string sep = platform::LocaleDecimalSeparator().toStdString();
    const std::array<std::string, 5> texts{Edit1->text().toStdString(), Edit2->text().toStdString(),
                                           Edit3->text().toStdString(), Edit4->text().toStdString(),
                                           Edit5->text().toStdString()};
    state_.ResetInputs();
    state_.ReadInputs(texts, sep);

    // Stays false when the solve is cancelled, so the memo, chart and table go on showing the
    // previous results.
    bool finished = false;
    {
        RunProgress progress(this);
        progress_ = &progress;
        // Declared after progress and so destroyed before it: progress_ is null again before the
        // object it pointed to goes away, also when an exception leaves the block.
        struct Done {
            RunProgress*& p;
            ~Done() { p = nullptr; }
        } done{progress_};
        try {
            state_.Solve(&progress);
            finished = true;
        } catch (const SolveCancelled&) {
            // Asked for: nothing to report, and nothing changes.
        }
    }
    if (finished) {
        Memo1->SetText(QString::fromStdString(state_.ResultText(sep)));
        Chart->ShowPlot(MakePlot(state_.Solution, state_.NumReturn, state_.NumEq));
        Table->ShowRun(state_);
    }
    // Reached after the inner block has ended, when progress_ is already cleared, so this close is
    // not taken for one made during the run.
    if (closeAfterRun_) close();
}

void TForm1::CheckAccuracyClick()
{
    if (Running() || !Table->HasRun()) return;
    // A failed check leaves no estimate; a cancelled one keeps the last.
    const QString before = Table->Estimate->text();
    Table->ShowEstimate(QString());
    {
        RunProgress progress(this);
        progress_ = &progress;
        struct Done {
            RunProgress*& p;
            ~Done() { p = nullptr; }
        } done{progress_};
        try {
            // Checks the run stored in the table; edits made in the input boxes since then have no
            // effect here.
            const AccuracyEstimate estimate = CheckAccuracy(Table->Run(), &progress);
            Table->ShowEstimate(QString::fromStdString(
                AccuracyText(estimate, platform::LocaleDecimalSeparator().toStdString())));
        } catch (const SolveCancelled&) {
            Table->ShowEstimate(before);
        }
    }
    if (closeAfterRun_) close();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // While a run is in progress the window takes no input; the progress
    // dialog, a window of its own, does.
    if (Running()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
            // Returning true swallows the event. Comparing window() with this limits that to the
            // form and the widgets inside it; a close request is not among the listed types and
            // still gets to closeEvent.
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->window() == this) return true;
            break;
        default:
            break;
        }
    }
    return platform::TForm::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (Running()) {
        // Stop the run first; the window closes once it has unwound.
        closeAfterRun_ = true;
        progress_->Cancel();
        // Ignoring the event keeps the window open, since the handler that owns the RunProgress is
        // still on the stack below this call.
        event->ignore();
        return;
    }
    platform::TForm::closeEvent(event);
}
