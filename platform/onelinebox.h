#pragma once
// One-line edit boxes hold no line breaks or other control characters: the
// box shows a pasted break as a space, so a stored break would be a character
// the user never saw. Such input is refused with the system's beep, as a
// character outside the code page is, and the box keeps its text.

#include <QPointer>
#include <QString>
#include <QValidator>

#include <cstdint>

class QLineEdit;

namespace platform {

// True when the text has no control character (CR, LF, tab, ...) and no line
// or paragraph separator.
bool IsOneLine(const QString& text);

// Refuses what IsOneLine refuses, and a text longer than the box's limit if it
// has one; anything else goes to the validator the box had before, if any.
class OneLineValidator : public QValidator {
    Q_OBJECT
public:
    static constexpr int kNoLimit = 0;

    // What becomes of a paste, drop or commit that would take the box beyond
    // its limit: cut to the room left, or refused whole.
    enum class Beyond : std::uint8_t { Cut, Refuse };

    explicit OneLineValidator(QObject* parent, QValidator* inner = nullptr, int maxChars = kNoLimit,
                              Beyond beyond = Beyond::Cut);
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

    // The rules without the length limit and without a beep: what a paste is
    // judged by before it is cut to the limit.
    State Judge(QString& input, int& pos) const;

    // At most this many UTF-16 units; kNoLimit for any length.
    int MaxChars() const { return maxChars_; }
    void SetMaxChars(int maxChars) { maxChars_ = maxChars; }
    Beyond BeyondLimit() const { return beyond_; }
    void SetBeyondLimit(Beyond beyond) { beyond_ = beyond; }

protected:
    // The characters this box may hold at all.
    virtual bool Holds(const QString& text) const { return IsOneLine(text); }

private:
    QPointer<QValidator> inner_;
    int maxChars_;
    Beyond beyond_;
};

// Gives the box the one-line rule, keeping the validator it has, and lets its
// rule see every input whole (see wholeinput.h). A maxLength the box was given
// becomes the rule's limit. Boxes whose validator already holds the rule keep
// it.
void KeepOneLine(QLineEdit* box);

// No number needs more characters than this; a text that would make a number
// box longer is refused whole, since Qt's text layout of millions of
// characters would hold the window for minutes.
inline constexpr int kNumberBoxChars = 4096;

// The one-line rule with kNumberBoxChars as a limit that refuses, never cuts.
void KeepNumberBox(QLineEdit* box);

} // namespace platform
