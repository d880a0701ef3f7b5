#include "platform/memo.h"

#include "platform/linebreaks.h"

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

} // namespace platform
