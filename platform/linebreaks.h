#pragma once
// The programs separate lines with a single carriage return; Qt's text
// widgets break lines at LF.

#include <QString>

namespace platform {

// CR, CR LF and LF all become LF.
inline QString CrToLineBreaks(const QString& text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

} // namespace platform
