/*
 * Compares laid-out widgets with what a form promises, reading their own fonts and focus chain,
 * and adds the control's object name to each failure.
 */
#include "platform/testing/form_checks.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

namespace platform::testing {
namespace {

std::string NameOf(const QWidget* w) { return w->objectName().toStdString(); }

} // namespace

void ExpectGeometries(std::initializer_list<Placed> controls)
{
    for (const Placed& p : controls) EXPECT_EQ(p.control->geometry(), p.geometry) << NameOf(p.control);
}

void ExpectLabelsFit(std::initializer_list<QLabel*> labels)
{
    for (const QLabel* l : labels)
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << NameOf(l);
}

void ExpectCaptionsFit(std::initializer_list<QAbstractButton*> buttons)
{
    // A caption must stay below the width less 8 pixels: in a button 75 wide, 66 passes and 67
    // fails.
    for (const QAbstractButton* b : buttons)
        EXPECT_LT(b->fontMetrics().horizontalAdvance(b->text()), b->width() - 8) << NameOf(b);
}

void ExpectTabOrder(std::initializer_list<QWidget*> controls)
{
    const QWidget* previous = nullptr;
    for (const QWidget* control : controls) {
        if (previous) {
            // The chain also links widgets that refuse the focus, so even a label standing between
            // two listed controls fails here.
            EXPECT_EQ(previous->nextInFocusChain(), control) << "after " << NameOf(previous);
        }
        previous = control;
    }
}

} // namespace platform::testing
