#pragma once
// The application object: start-up, the event loop, and the default handler
// that shows an error which leaves an event handler in the error box and lets
// the program go on.

#include <QApplication>
#include <QWidget>

#include <exception>
#include <memory>
#include <utility>

namespace platform {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    // Creates the main window; the event loop ends when it is closed.
    template <class TForm>
    TForm* CreateForm()
    {
        auto form = std::make_unique<TForm>();
        TForm* raw = form.get();
        mainForm_ = std::move(form);
        return raw;
    }

    // Shows the main window and runs the event loop until it is closed.
    int Run();

    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::unique_ptr<QWidget> mainForm_;
};

// Sets up what every program's Qt application needs (font substitutes).
void InitializePlatform();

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
