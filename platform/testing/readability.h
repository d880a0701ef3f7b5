#pragma once
// What the dark-palette window tests share: a dark colour scheme like the ones
// desktops hand every application, and a reading of the contrast each shown
// text has against what lies under it, taken from the rendered pixels.

#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace platform::testing {

// A KDE-style dark scheme: light text on dark greys, for every colour group.
QPalette DarkPalette();

// WCAG's contrast ratio, 1 (same luminance) to 21 (black on white).
double Contrast(QColor a, QColor b);

struct ShownText {
    QString widget;   // the widget's class and object name
    QString text;
    double contrast;  // the best contrast of a text pixel against the same pixel without the text
};

// Every visible widget under root (root included) that shows a text: a text,
// plainText or title property, or a tab's text. Each is rendered
// with its text and again with the text taken away, then given back; the
// pixels that differ are the text.
std::vector<ShownText> ShownTexts(QWidget* root);

// Fails the running test when root shows no text, or any text under 4.5:1.
void ExpectAllTextsReadable(QWidget* root);

// Calls open, which shows a modal dialog, reads that dialog's texts as
// ShownTexts does and closes it with Escape.
std::vector<ShownText> DialogTexts(const std::function<void()>& open);

// Fails the running test when the dialog open shows has no text, or any under 4.5:1.
void ExpectDialogReadable(const std::function<void()>& open);

} // namespace platform::testing
