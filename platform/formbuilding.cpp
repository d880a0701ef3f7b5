/*
 * Small helpers for wiring a form's labels and keyboard order, holding no state of their own.
 */
#include "platform/formbuilding.h"

#include <QLabel>
#include <QWidget>

namespace platform {

void NameAfterLabel(QLabel* label, QWidget* control)
{
    label->setBuddy(control);
    control->setAccessibleName(label->text());
}

void ChainTabOrder(std::initializer_list<QWidget*> controls)
{
    QWidget* previous = nullptr;
    for (QWidget* control : controls) {
        // The first control has no predecessor, so three controls make two links.
        if (previous) QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

} // namespace platform
