#pragma once
// The number conversions with the user's locale's decimal separator, for the
// windows' edit boxes and memos.

#include <QString>

namespace platform {

QString LocaleDecimalSeparator();
double StrToFloat(const QString& text);
QString FloatToStr(double value);

} // namespace platform
