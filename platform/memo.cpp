#include "platform/memo.h"

#include "platform/linebreaks.h"

#include <QGuiApplication>
#include <QMouseEvent>

namespace platform {

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(true);
}

void TMemo::SetText(const QString& text) { setPlainText(CrToLineBreaks(text)); }

QString TMemo::Text() const
{
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return text;
}

// A drag of the selection takes the button's release for its drop, so the
// box never sees it, and its scrolling by the pointer, which moves on its own
// as if the button were still down, would start the drag again after the
// drop: the window would take no input until the next click, which would
// drop the selection there. A move of its own once the button is up ends
// the selection as the release would have.
void TMemo::mouseMoveEvent(QMouseEvent* event)
{
    if (!event->spontaneous() && (event->buttons() & Qt::LeftButton)
        && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        QMouseEvent release(QEvent::MouseButtonRelease, event->position(), event->scenePosition(),
                            event->globalPosition(), Qt::LeftButton, Qt::NoButton, event->modifiers());
        QPlainTextEdit::mouseReleaseEvent(&release);
        return;
    }
    QPlainTextEdit::mouseMoveEvent(event);
}

} // namespace platform
