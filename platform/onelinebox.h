#pragma once
// One-line edit boxes hold no line breaks or other control characters: the
// box shows a pasted break as a space, so a stored break would be a character
// the user never saw. Such input is refused with the system's beep, as a
// character outside the code page is, and the box keeps its text.

#include <QPointer>
#include <QString>
#include <QValidator>

class QLineEdit;

namespace platform {

// True when the text has no control character (CR, LF, tab, ...) and no line
// or paragraph separator.
bool IsOneLine(const QString& text);

// Refuses what IsOneLine refuses; anything else goes to the validator the box
// had before, if any.
class OneLineValidator : public QValidator {
    Q_OBJECT
public:
    explicit OneLineValidator(QObject* parent, QValidator* inner = nullptr);
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    QPointer<QValidator> inner_;
};

// Gives the box the one-line rule, keeping the validator it has. Boxes whose
// validator already holds the rule are left as they are.
void KeepOneLine(QLineEdit* box);

} // namespace platform
