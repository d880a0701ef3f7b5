#include "platform/testing/dropping.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QWidget>

namespace platform::testing {

DropAnswer DropText(QWidget* widget, const QString& text, Qt::DropActions actions, Qt::KeyboardModifiers modifiers)
{
    QMimeData data;
    data.setText(text);
    const QPoint end(widget->width() - 4, widget->height() / 2);
    DropAnswer answer;
    QDragEnterEvent enter(end, actions, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(widget, &enter);
    QDragMoveEvent move(end, actions, &data, Qt::LeftButton, modifiers);
    // The move reaches only a widget that took the enter, as in a real drag.
    if (enter.isAccepted()) QApplication::sendEvent(widget, &move);
    answer.entered = enter.isAccepted() && move.isAccepted();
    answer.overAction = answer.entered ? move.dropAction() : Qt::IgnoreAction;
    // The drop is sent whatever the drag was told, so that the drop's own
    // judgement is seen too.
    QDropEvent drop(QPointF(end), actions, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(widget, &drop);
    answer.dropped = drop.isAccepted();
    answer.dropAction = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    return answer;
}

} // namespace platform::testing
