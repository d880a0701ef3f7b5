#pragma once
// Answers the modal dialogs a handler opens, from a timer in their own event
// loop, and records what each showed: title, icon, text and buttons.

#include "platform/messagedialog.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace platform::testing {

struct SeenDialog {
    QString title;
    QString text;       // as given, with its carriage returns
    QString shownText;  // as displayed
    QString readText;   // as an assistive tool reads the text's box
    DialogIcon icon = DialogIcon::None;
    bool iconShown = false;
    QStringList buttons;
    QString defaultButton;
    bool scrolls = false;
    bool modal = false;
    QRect geometry;
};

// Each answer is a button's text, "<Escape>" or "<Close>".
class DialogAnswerer {
public:
    explicit DialogAnswerer(QStringList answers);
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    const QList<SeenDialog>& seen() const { return seen_; }

private:
    void poll();

    QStringList answers_;
    QList<SeenDialog> seen_;
    QPointer<QWidget> current_;
    QTimer timer_;
};

} // namespace platform::testing
