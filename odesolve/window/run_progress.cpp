#include "odesolve/window/run_progress.h"

#include "platform/dialogs.h"
#include "platform/fixeddialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QWindow>

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace odesolve {

namespace {

// The user's locale for counts. The C locale groups no digits, though Qt's
// system locale for it does.
QLocale CountLocale()
{
    QLocale locale;
    if (locale.language() == QLocale::C) locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// The counts grouped as the locale groups digits.
QString StepsText(std::int64_t done, std::int64_t total)
{
    const QLocale locale = CountLocale();
    return QStringLiteral("Steps done: %1 of %2").arg(locale.toString(qint64{done}), locale.toString(qint64{total}));
}

// "about 12 s", "about 3 min", "about 2 h".
QString Duration(std::int64_t ms)
{
    const QLocale locale = CountLocale();
    const std::int64_t s = (ms + 999) / 1000;
    if (s < 120) return QStringLiteral("about %1 s").arg(locale.toString(qint64{s}));
    if (s < 120 * 60) return QStringLiteral("about %1 min").arg(locale.toString(qint64{(s + 30) / 60}));
    return QStringLiteral("about %1 h").arg(locale.toString(qint64{(s + 1800) / 3600}));
}

int Clamped(std::int64_t steps) { return static_cast<int>(std::clamp<std::int64_t>(steps, 0, 2147483647)); }

#if defined(__x86_64__) || defined(__i386__)
// Painting and the rest of event processing may leave the upper halves of the
// vector registers in use; every SSE instruction of the stepping then pays a
// transition penalty or a false dependency until they are cleared. The calling
// convention keeps no vector register across the call into the run control,
// so clearing them on the way back changes no result.
__attribute__((target("avx"))) void ClearUpperVectorHalves() { _mm256_zeroupper(); }
#endif

// Back into the stepping with the vector state clean.
void ResumeStepping()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool hasAvx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
    if (hasAvx) ClearUpperVectorHalves();
#endif
}

} // namespace

RunProgress::RunProgress(QWidget* owner, std::int64_t total, int showAfterMs) : owner_(owner), dialog_(owner)
{
    dialog_.setObjectName(QStringLiteral("RunProgress"));
    dialog_.setWindowTitle(platform::ApplicationTitle());
    platform::OfferOnlyClose(&dialog_);
    auto* label = new QLabel(StepsText(0, total));
    label->setObjectName(QStringLiteral("steps"));
    dialog_.setLabel(label);
    // The dialog's own button: a second one would make its Escape shortcut ambiguous.
    dialog_.setCancelButtonText(QStringLiteral("Cancel"));
    if (auto* cancel = dialog_.findChild<QPushButton*>()) {
        cancel->setObjectName(QStringLiteral("cancel"));
        // Return, meant for the window behind, does not stop the run.
        cancel->setAutoDefault(false);
        cancel->setDefault(false);
    }
    dialog_.setAutoReset(false); // a run that ends at a check still reads as not cancelled
    dialog_.setAutoClose(false);
    dialog_.setMinimumDuration(showAfterMs);
    dialog_.setRange(0, Clamped(total));
    dialog_.setMinimumWidth(300);
    dialog_.setValue(0); // starts the dialog's clock
    sinceStart_.start();
    if (owner_) qApp->installEventFilter(this);
}

RunProgress::~RunProgress()
{
    if (owner_) qApp->removeEventFilter(this);
}

// The owner's window as the window system delivers to it, or one of its widgets.
bool RunProgress::inOwner(QObject* watched) const
{
    if (watched == owner_->windowHandle()) return true;
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && widget->window() == owner_;
}

bool RunProgress::eventFilter(QObject* watched, QEvent* event)
{
    if (!dialog_.isVisible() || !inOwner(watched)) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        Activate(); // the click still goes on to the window
        return false;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
        dialog_.cancel();
        return true;
    default:
        return false;
    }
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
    QString text = StepsText(done, total);
    // The time left, once the steps so far say enough about the rest.
    const qint64 elapsed = sinceStart_.elapsed();
    if (elapsed >= kEstimateAfterMs && done > 0 && done < total) {
        const double left = static_cast<double>(elapsed) * static_cast<double>(total - done) / static_cast<double>(done);
        text += QStringLiteral("\nTime left: ") + Duration(static_cast<std::int64_t>(std::min(left, 1e15)));
    }
    dialog_.setLabelText(text);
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
    // Every check, whatever the steps cost: repaints, keys and the
    // accessibility bus are answered while the run goes on.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const bool goOn = !dialog_.wasCanceled();
    ResumeStepping();
    return goOn;
}

} // namespace odesolve
