/*
 * Sends each character straight to the widget as a key press and release that carry it as text.
 */
#include "platform/testing/typing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace platform::testing {

void TypeText(QWidget* widget, const QString& text)
{
    // Surrogate pairs stay together as one character.
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString ch(text[i]);
        if (text[i].isHighSurrogate() && i + 1 < text.size()) ch += text[++i];
        // Qt's letter codes are the upper-case ASCII ones: 'a' gives 65, Qt::Key_A, while 'ж'
        // gives 0 and is known by its text alone.
        const int key = ch.size() == 1 && ch[0].unicode() < 0x80 ? ch[0].toUpper().unicode() : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, ch);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, ch);
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace platform::testing
