#include "platform/codepagevalidator.h"

#include "platform/codepage.h"

#include <QApplication>

namespace platform {

bool CodePageValidator::Fits(const QString& text)
{
    return Utf8ToCp1251(text.toStdString()).has_value();
}

QValidator::State CodePageValidator::validate(QString& input, int& pos) const
{
    if (OneLineValidator::validate(input, pos) == Invalid) return Invalid;
    if (Fits(input)) return Acceptable;
    QApplication::beep();
    return Invalid;
}

} // namespace platform
