#pragma once
// The application object: start-up, the event loop, and the default handler
// (errorbox.h) for an error that leaves an event.

#include <QApplication>
#include <QWidget>

#include <memory>
#include <utility>

namespace platform {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    // Creates the main window (from `args`); the event loop ends when it is closed.
    template <class TForm, class... Args>
    TForm* CreateForm(Args&&... args)
    {
        auto form = std::make_unique<TForm>(std::forward<Args>(args)...);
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

} // namespace platform
