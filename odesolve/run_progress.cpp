#include "odesolve/run_progress.h"

#include "platform/dialogs.h"
#include "platform/fixeddialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Closing the dialog is the same as Cancel.
class ProgressDialog : public QDialog {
public:
    ProgressDialog(QWidget* owner, RunProgress& progress) : QDialog(owner), progress_(progress) {}

protected:
    void reject() override { progress_.Cancel(); }

private:
    RunProgress& progress_;
};

QString StepsText(std::int64_t done, std::int64_t total)
{
    return QStringLiteral("Steps done: %1 of %2").arg(done).arg(total);
}

} // namespace

RunProgress::RunProgress(QWidget* owner) : owner_(owner) { clock_.start(); }

RunProgress::~RunProgress() { delete dialog_.data(); }

void RunProgress::show(std::int64_t total)
{
    auto* dialog = new ProgressDialog(owner_, *this);
    dialog->setObjectName(QStringLiteral("RunProgress"));
    dialog->setWindowTitle(platform::ApplicationTitle());
    platform::OfferOnlyClose(dialog);
    label_ = new QLabel(StepsText(0, total), dialog);
    label_->setObjectName(QStringLiteral("steps"));
    bar_ = new QProgressBar(dialog);
    bar_->setRange(0, static_cast<int>(std::min<std::int64_t>(total, 2147483647)));
    bar_->setMinimumWidth(260);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, [this] { Cancel(); });
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    dialog_ = dialog;
    dialog->adjustSize();
    if (owner_) dialog->move(owner_->frameGeometry().center() - dialog->rect().center());
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

bool RunProgress::Continue(std::int64_t done, std::int64_t total)
{
    if (cancelled_) return false;
    const qint64 now = clock_.elapsed();
    if (!dialog_) {
        // Estimated from the steps so far; a run that will be short never shows.
        const double expected = done > 0 ? double(now) * double(total) / double(done) : 0.0;
        if (expected <= kShowAfterMs && now <= kShowAfterMs) return true;
        show(total);
    } else if (now - lastUpdate_ < kUpdateEveryMs) {
        return true;
    }
    lastUpdate_ = now;
    label_->setText(StepsText(done, total));
    bar_->setValue(static_cast<int>(std::min<std::int64_t>(done, bar_->maximum())));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return !cancelled_;
}
