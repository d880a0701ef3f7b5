#pragma once
// Drags a text over a widget and drops it, as the real drag events a drag
// from another widget delivers, and reports what the widget answered: the
// drag's source moves or copies by the drop's action, and keeps its text
// when the drop is not accepted.

#include <QString>
#include <Qt>

class QWidget;

namespace platform::testing {

struct DropAnswer {
    bool entered = false; // the drag's enter and move were accepted
    Qt::DropAction overAction = Qt::IgnoreAction;
    bool dropped = false; // the drop was accepted
    Qt::DropAction dropAction = Qt::IgnoreAction;
};

// Over the widget's right end; Shift held makes a move the proposed action,
// as a drag that may move proposes.
DropAnswer DropText(QWidget* widget, const QString& text, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction,
                    Qt::KeyboardModifiers modifiers = Qt::ShiftModifier);

} // namespace platform::testing
