#include "platform/onelinebox.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>

namespace platform {

bool IsOneLine(const QString& text)
{
    for (const QChar c : text) {
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            break;
        }
    }
    return true;
}

OneLineValidator::OneLineValidator(QObject* parent, QValidator* inner)
    : QValidator(parent), inner_(inner)
{
}

QValidator::State OneLineValidator::validate(QString& input, int& pos) const
{
    if (!IsOneLine(input)) {
        QApplication::beep();
        return Invalid;
    }
    return inner_ ? inner_->validate(input, pos) : Acceptable;
}

void OneLineValidator::fixup(QString& input) const
{
    if (inner_) inner_->fixup(input);
}

void KeepOneLine(QLineEdit* box)
{
    // A spin box's own validator takes only its numbers.
    if (qobject_cast<QAbstractSpinBox*>(box->parentWidget())) return;
    const QValidator* current = box->validator();
    if (qobject_cast<const OneLineValidator*>(current)) return;
    box->setValidator(new OneLineValidator(box, const_cast<QValidator*>(current)));
}

} // namespace platform
