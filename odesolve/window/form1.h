#pragma once
// The integrator's window: five inputs, a button that runs the solver on the
// system of the "Equations" tab (the built-in model unless retyped), and a
// memo with one value per returned point.

#include "odesolve/window/equations_panel.h"
#include "odesolve/run/last_run.h"
#include "odesolve/run/session.h"
#include "odesolve/window/solution_chart.h"
#include "odesolve/window/solution_table.h"

#include "platform/form.h"
#include "platform/memo.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace odesolve {

class TForm1 : public platform::TForm {
    Q_OBJECT
public:
    // A run expected to take longer than showProgressAfterMs shows its
    // progress. The hidden tabs ("Table", "Equations") get their controls
    // with the window, or, Later, right after its first frame (or as soon
    // as something needs them): the program's own start.
    explicit TForm1(int showProgressAfterMs = kShowProgressAfterMs, TabContents hiddenTabs = TabContents::Now);
    ~TForm1() override;
    static constexpr int kShowProgressAfterMs = 500;
    // A slider runs the system as it moves while a run is expected to take
    // less than this at the speed the last run measured; else on its release.
    static constexpr double kLiveRunMs = 30.0;

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    QPushButton* Button1;
    platform::TMemo* Memo1;
    // The free area right of the memo: one tab per view of the run, in the
    // order "Plot", "Table", "Equations".
    QTabWidget* Views;
    SolutionChart* Chart; // the last successful run's curves, on the "Plot" tab
    SolutionTable* Table;      // its rows, on the "Table" tab
    EquationsPanel* Equations; // the typed system, on the "Equations" tab
    class ParameterStrip* Strip; // the parameters' sliders again, under the plot

    const IntegratorSession& State() const { return state_; }
    // The last successful run, which the table, the plot and the accuracy check show.
    const LastRun& Last() const { return lastRun_; }
    bool Running() const { return progress_ != nullptr; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Run only through the buttons' click wiring.
    void Button1Click();
    // Runs the last successful run's inputs again with twice the steps and
    // shows the estimated error of its last row beside the table.
    void CheckAccuracyClick();

    // Runs `solve` (given the progress control) with the inputs disabled and
    // the progress dialog for long runs; true when it ran to the end, false
    // when cancelled. A window closed during the run closes once it is over.
    template <class Solve>
    bool runWithProgress(std::int64_t steps, Solve&& solve);

    void placeViews();
    // The hidden tabs' controls, and their wiring to the window, once.
    void buildHiddenTabs();

    // A slider's new value: a run now, or once the slider is let go.
    void parameterMoved(bool held);
    // Runs the boxes as they are once the event loop is free: every value
    // that arrives before then is part of that one run.
    void runSoon();
    void runPending();
    bool expectedShort() const;

    IntegratorSession state_;
    LastRun lastRun_;
    class RunProgress* progress_ = nullptr; // while a run is in progress
    bool closeAfterRun_ = false;             // the window was closed during the run
    int runs_ = 0;                           // successful runs so far
    const int showProgressAfterMs_;
    double nsPerStep_ = 0.0;   // of the last run long enough to say, 0 before it
    bool runPending_ = false;  // runPending is due
    bool runOnRelease_ = false; // a slider held still waits to run
    bool liveRun_ = false;      // the run going on is a slider's, expected short
    bool hiddenTabsBuilt_ = false;
    bool hiddenTabsDue_ = false; // to be built once the first frame is out
};

extern TForm1* Form1;

} // namespace odesolve
