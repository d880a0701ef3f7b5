#pragma once
// Every text offered to a one-line box at once (a paste, a middle click, a
// drop, an input method's commit) is judged whole, before anything is cut:
// refused whole when any part breaks the box's rule; otherwise, where the box
// has a length limit, cut to it with the same beep as a refused character.
// A paste whose only control character is one line break at its very end (as
// a spreadsheet or a terminal copies "25\n") is taken without that break.

#include <QString>

class QLineEdit;

namespace platform {

struct TOffer {
    QString text;      // what the box is to take
    bool cut = false;  // shortened to the box's limit
};

// What the box takes of `offered` put in place of its characters
// [start, start + replaced). `pasted` allows the one final line break. A text
// the rule refuses comes back as offered, for the rule to refuse.
TOffer JudgeOffer(const QLineEdit& box, const QString& offered, int start, int replaced, bool pasted);

// Watches the box's pastes, drops and commits; once per box.
void JudgeWholeInput(QLineEdit* box);

} // namespace platform
