#pragma once
// The default error handler: an error that leaves an event handler is shown
// in the error box, and the program goes on.

#include <QString>

#include <exception>
#include <utility>

namespace platform {

// The default handler's box: error icon, one OK button, the application's
// title, the text with a full stop added where it has none.
void ShowErrorBox(const QString& text);

// Shows the exception in the error box, the way the default handler does.
void ShowException(std::exception_ptr error) noexcept;

// Runs a handler; an exception that leaves it goes to the default handler and
// never unwinds through Qt.
template <class F>
void Guarded(F&& handler) noexcept
{
    try {
        std::forward<F>(handler)();
    } catch (...) {
        ShowException(std::current_exception());
    }
}

} // namespace platform
