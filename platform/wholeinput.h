#pragma once
// Every text offered to a one-line box at once (a paste, a middle click, a
// drop, an input method's commit) is judged whole, before anything is cut:
// refused whole when any part breaks the box's rule, or when it would take a
// box whose limit refuses beyond it; otherwise, where the box has a length
// limit, cut to it with the same beep as a refused character. A refused text
// never reaches the box, and its length is judged before anything else, so
// a paste of millions of characters costs nothing. A drop the box refuses is
// ignored, so that a drag that moves text leaves its source as it was; one
// the box takes other than as dragged (cut, or without its final break) is a
// copy. A paste whose only control character is one line break at its very
// end (as a spreadsheet or a terminal copies "25\n") is taken without that
// break.

#include <QString>

class QLineEdit;

namespace platform {

struct TOffer {
    QString text;         // what the box is to take
    bool cut = false;     // shortened to the box's limit
    bool refused = false; // the box takes nothing; text is as offered
};

// What the box takes of `offered` put in place of its characters
// [start, start + replaced). `pasted` allows the one final line break.
TOffer JudgeOffer(const QLineEdit& box, const QString& offered, int start, int replaced, bool pasted);

// Watches the box's pastes, drops and commits; once per box.
void JudgeWholeInput(QLineEdit* box);

} // namespace platform
