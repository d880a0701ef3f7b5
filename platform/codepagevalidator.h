#pragma once
// Lets an edit box take only one line of text that the Cyrillic code page can
// hold, so that what is stored always converts back to what was typed. A
// refused keystroke or paste leaves the box's text as it was, with the
// system's beep.

#include "platform/onelinebox.h"

namespace platform {

class CodePageValidator : public OneLineValidator {
    Q_OBJECT
public:
    explicit CodePageValidator(QObject* parent = nullptr, int maxChars = kNoLimit)
        : OneLineValidator(parent, nullptr, maxChars)
    {
    }

    static bool Fits(const QString& text);

protected:
    bool Holds(const QString& text) const override;
};

} // namespace platform
