#pragma once
// Progress of a long run: after the first few thousand steps it estimates the
// run's length and, when that is over about half a second, shows a dialog
// with the steps done and Cancel, letting the event loop run a few times a
// second. Short runs never see it. No threads or timers: the stepping loop
// calls Continue between steps.

#include "odesolve/initval.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

class QLabel;
class QProgressBar;
class QWidget;

class RunProgress : public TRunControl {
public:
    explicit RunProgress(QWidget* owner);
    ~RunProgress() override;
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

    bool Continue(std::int64_t stepsDone, std::int64_t stepsTotal) override;

    // Stops the run at its next check (the Cancel button, or closing the window).
    void Cancel() { cancelled_ = true; }
    bool Cancelled() const { return cancelled_; }
    // The dialog, once shown.
    QDialog* Dialog() const { return dialog_; }

    static constexpr qint64 kShowAfterMs = 500;
    static constexpr qint64 kUpdateEveryMs = 200;

private:
    void show(std::int64_t stepsTotal);

    QWidget* owner_;
    QElapsedTimer clock_;
    qint64 lastUpdate_ = 0;
    bool cancelled_ = false;
    QPointer<QDialog> dialog_;
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
};
