#include "application.h"

#include "dialogs.h"
#include "errors.h"

#include <QFont>

#include <cstdio>
#include <new>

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

void ShowException(std::exception_ptr error) noexcept
{
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        message = QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    try {
        ShowErrorBox(message);
    } catch (...) {
        std::fputs(message.toLocal8Bit().constData(), stderr);
        std::fputc('\n', stderr);
    }
}

} // namespace platform
