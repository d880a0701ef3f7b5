#include "odesolve/run_progress.h"

#include "platform/dialogs.h"
#include "platform/fixeddialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

QString StepsText(std::int64_t done, std::int64_t total)
{
    return QStringLiteral("Steps done: %1 of %2").arg(done).arg(total);
}

int Clamped(std::int64_t steps) { return static_cast<int>(std::clamp<std::int64_t>(steps, 0, 2147483647)); }

} // namespace

RunProgress::RunProgress(QWidget* owner, std::int64_t total, int showAfterMs) : dialog_(owner)
{
    dialog_.setObjectName(QStringLiteral("RunProgress"));
    dialog_.setWindowTitle(platform::ApplicationTitle());
    platform::OfferOnlyClose(&dialog_);
    auto* label = new QLabel(StepsText(0, total));
    label->setObjectName(QStringLiteral("steps"));
    dialog_.setLabel(label);
    // The dialog's own button: a second one would make its Escape shortcut ambiguous.
    dialog_.setCancelButtonText(QStringLiteral("Cancel"));
    if (auto* cancel = dialog_.findChild<QPushButton*>()) cancel->setObjectName(QStringLiteral("cancel"));
    dialog_.setAutoReset(false); // a run that ends at a check still reads as not cancelled
    dialog_.setAutoClose(false);
    dialog_.setMinimumDuration(showAfterMs);
    dialog_.setRange(0, Clamped(total));
    dialog_.setMinimumWidth(300);
    dialog_.setValue(0); // starts the dialog's clock
}

void RunProgress::Activate()
{
    if (!dialog_.isVisible()) return;
    dialog_.raise();
    dialog_.activateWindow();
}

void RunProgress::update(std::int64_t done, std::int64_t total)
{
    sinceUpdate_.start();
    dialog_.setLabelText(StepsText(done, total));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

bool RunProgress::Continue(std::int64_t done, std::int64_t total)
{
    if (dialog_.wasCanceled()) return false;
    if (!dialog_.isVisible()) {
        dialog_.setValue(Clamped(done)); // shows the dialog once the run is estimated long enough
        if (dialog_.isVisible()) {
            // With the focus, so that Escape cancels; Qt centres it on the window.
            Activate();
            update(done, total);
        }
    } else if (!sinceUpdate_.isValid() || sinceUpdate_.elapsed() >= kUpdateEveryMs) {
        dialog_.setValue(Clamped(done));
        update(done, total);
    }
    return !dialog_.wasCanceled();
}
