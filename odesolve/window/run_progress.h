#pragma once
// Progress of a long run in Qt's own progress dialog: it estimates the run's
// length from the first steps and shows itself, with the steps done, the time
// left and Cancel, only when the run will take longer than the delay. No
// threads or timers: the stepping loop calls Continue every few milliseconds
// (by the clock), and Continue lets the event loop run each time.
// The owner window keeps the focus when the window system activates it, so
// that its own close (Alt+F4) reaches it; a click in it gives the dialog the
// focus, and Escape on either cancels.

#include "odesolve/solver/initval.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProgressDialog>

class QWidget;

namespace odesolve {

class RunProgress : public QObject, public TRunControl {
public:
    RunProgress(QWidget* owner, std::int64_t stepsTotal, int showAfterMs);
    ~RunProgress() override;

    bool Continue(std::int64_t stepsDone, std::int64_t stepsTotal) override;

    // Stops the run at its next check, as Cancel does (closing the window).
    void Cancel() { dialog_.cancel(); }
    // Gives the dialog the focus back, so that Escape cancels.
    void Activate();

    static constexpr qint64 kUpdateEveryMs = 200;
    static constexpr qint64 kEstimateAfterMs = 1000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update(std::int64_t stepsDone, std::int64_t stepsTotal);
    bool inOwner(QObject* watched) const;

    QWidget* const owner_;

    QProgressDialog dialog_; // its Cancel, Escape and close button all cancel
    QElapsedTimer sinceUpdate_;
    QElapsedTimer sinceStart_;
};

} // namespace odesolve
