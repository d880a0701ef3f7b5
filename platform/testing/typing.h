#pragma once
// Types text into a widget as key events carrying each character, the way a
// keyboard layout delivers letters that have no Qt key code of their own.

#include <QString>

class QWidget;

namespace platform::testing {

void TypeText(QWidget* widget, const QString& text);

} // namespace platform::testing
