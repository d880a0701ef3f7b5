#pragma once
// What building a form repeats from program to program.

#include <initializer_list>

class QLabel;
class QWidget;

namespace platform {

// The label names the control: its mnemonic moves the focus there, and
// screen readers read the label's text as the control's name.
void NameAfterLabel(QLabel* label, QWidget* control);

// Tab moves the focus through the controls in the order given.
void ChainTabOrder(std::initializer_list<QWidget*> controls);

} // namespace platform
