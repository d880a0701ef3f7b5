/*
 * Turns an exception into a message and shows it in a modal box. ShowException rethrows the
 * exception to sort it by type, then passes the text to ShowErrorBox.
 */
#include "platform/errorbox.h"

#include "platform/dialogs.h"

#include <cstdio>
#include <new>

namespace platform {

void ShowErrorBox(const QString& text)
{
    QString shown = text;
    if (!shown.endsWith(QLatin1Char('.'))) shown += QLatin1Char('.');
    MessageDialog dialog(ApplicationTitle(), shown, DialogIcon::Error, {{QStringLiteral("OK"), mrOk}},
                         mrOk, DialogOwnerWindow());
    dialog.Run();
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
    // An exception leaving this noexcept function would end the program, so when the box fails the
    // message goes to standard error.
    try {
        ShowErrorBox(message);
    } catch (...) {
        std::fputs(message.toLocal8Bit().constData(), stderr);
        std::fputc('\n', stderr);
    }
}

} // namespace platform
