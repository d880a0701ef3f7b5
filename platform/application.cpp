/*
 * Starts Qt with its font substitutes in place, shows the main form and runs the event loop. Qt
 * hands events to their receivers through notify, so one catch there brings an exception from a
 * handler to ShowException.
 */
#include "platform/application.h"

#include "platform/errorbox.h"

#include <QFont>

namespace platform {

void InitializePlatform()
{
    // The windows ask for the old dialog font; Liberation Sans has its metrics.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                QStringLiteral("DejaVu Sans")});
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    InitializePlatform();
}

int Application::Run()
{
    // The form is optional; without one the loop still runs.
    if (mainForm_) mainForm_->show();
    return exec();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        return true;
    }
}

} // namespace platform
