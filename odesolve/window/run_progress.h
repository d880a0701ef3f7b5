#pragma once
// Progress of a long run in Qt's own progress dialog: it estimates the run's
// length from the first steps and shows itself, with the steps done, the time
// left and Cancel, only when the run will take longer than the delay. No
// threads or timers: the stepping loop calls Continue every few milliseconds
// (by the clock), and Continue lets the event loop run each time.

#include "odesolve/solver/initval.h"

#include <QElapsedTimer>
#include <QProgressDialog>

class QWidget;

class RunProgress : public TRunControl {
public:
    RunProgress(QWidget* owner, std::int64_t stepsTotal, int showAfterMs);

    bool Continue(std::int64_t stepsDone, std::int64_t stepsTotal) override;

    // Stops the run at its next check, as Cancel does (closing the window).
    void Cancel() { dialog_.cancel(); }
    // Gives the dialog the focus back, so that Escape cancels.
    void Activate();

    static constexpr qint64 kUpdateEveryMs = 200;
    static constexpr qint64 kEstimateAfterMs = 1000;

private:
    void update(std::int64_t stepsDone, std::int64_t stepsTotal);

    QProgressDialog dialog_; // its Cancel, Escape and close button all cancel
    QElapsedTimer sinceUpdate_;
    QElapsedTimer sinceStart_;
};
