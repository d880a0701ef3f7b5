#pragma once
// Checks of a form's layout that the programs' window tests share. Each
// failure names the control.

#include <QRect>

#include <initializer_list>

class QAbstractButton;
class QLabel;
class QWidget;

namespace platform::testing {

struct Placed {
    QWidget* control;
    QRect geometry; // in the form's client coordinates
};

// Every control stands exactly where it was placed.
void ExpectGeometries(std::initializer_list<Placed> controls);

// Every label is at least as wide as its text.
void ExpectLabelsFit(std::initializer_list<QLabel*> labels);

// Every button's caption fits inside it with room to spare for its frame.
void ExpectCaptionsFit(std::initializer_list<QAbstractButton*> buttons);

// Tab moves the focus from each control to the next in the order given.
void ExpectTabOrder(std::initializer_list<QWidget*> controls);

} // namespace platform::testing
