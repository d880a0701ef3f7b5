#include "localenumbers.h"

#include "floatconv.h"

#include <QLocale>

namespace platform {

QString LocaleDecimalSeparator() { return QLocale().decimalPoint(); }

double StrToFloat(const QString& text)
{
    return StrToFloat(text.toStdString(), LocaleDecimalSeparator().toStdString());
}

QString FloatToStr(double value)
{
    return QString::fromStdString(FloatToStr(value, LocaleDecimalSeparator().toStdString()));
}

} // namespace platform
