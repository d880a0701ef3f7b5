/*
 * A timer that fires inside a modal dialog's own event loop looks for the active MessageDialog,
 * records what it shows and then answers it. The code that opens a dialog is blocked until the
 * dialog closes, so the answers are given beforehand and used in order, one for each dialog. The
 * record is appended before the answer is carried out, so it is there to read once the dialog has
 * gone.
 */
#include "platform/testing/dialog_answerer.h"

#include "platform/textlinesview.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace platform::testing {

DialogAnswerer::DialogAnswerer(QStringList answers) : answers_(std::move(answers))
{
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start(5);
}

DialogAnswerer::~DialogAnswerer() { timer_.stop(); }

void DialogAnswerer::poll()
{
    auto* dialog = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
    // The timer goes on firing while a dialog is open, and current_ keeps the same one from being
    // answered twice. As a QPointer it becomes null when the dialog is destroyed, so a later
    // dialog at the same address still counts as new.
    if (!dialog || dialog == current_ || !dialog->isVisible()) return;
    current_ = dialog;

    SeenDialog d;
    d.title = dialog->windowTitle();
    d.text = dialog->MessageText();
    // The child named "text" may be of several classes. findChild also filters by type, so a
    // lookup for another class gives null and leaves shownText as it is.
    if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("text"))) d.shownText = label->text();
    if (auto* area = dialog->findChild<QPlainTextEdit*>(QStringLiteral("text")))
        d.shownText = area->toPlainText();
    if (auto* lines = dialog->findChild<TextLinesView*>(QStringLiteral("text"))) d.shownText = lines->Text();
    if (auto* box = dialog->findChild<QWidget*>(QStringLiteral("text")))
        if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box)) {
            QAccessibleTextInterface* t = a->textInterface();
            d.readText = t ? t->text(0, t->characterCount()) : a->text(QAccessible::Name);
        }
    d.icon = dialog->icon();
    if (auto* icon = dialog->findChild<QLabel*>(QStringLiteral("icon")))
        d.iconShown = !icon->pixmap().isNull();
    for (QPushButton* b : dialog->Buttons()) {
        d.buttons << b->text();
        if (b->isDefault()) d.defaultButton = b->text();
    }
    d.scrolls = dialog->scrolls();
    d.modal = dialog->isModal();
    d.geometry = dialog->frameGeometry();
    seen_.append(d);

    const QString answer = answers_.isEmpty() ? QStringLiteral("<Escape>") : answers_.takeFirst();
    if (answer == QLatin1String("<Escape>")) {
        QTest::keyClick(dialog, Qt::Key_Escape);
    } else if (answer == QLatin1String("<Close>")) {
        dialog->close();
    } else {
        for (QPushButton* b : dialog->Buttons())
            if (b->text() == answer) {
                b->click();
                // The click may close the dialog, so the loop doesn't go on to its other buttons.
                return;
            }
        QTest::keyClick(dialog, Qt::Key_Escape); // no such button: the test sees it in seen()
    }
}

} // namespace platform::testing
