/*
 * Accepts a text only when the one-line rules hold and the whole of it converts.
 */
#include "platform/codepagevalidator.h"

#include "platform/codepage.h"

namespace platform {

bool CodePageValidator::Fits(const QString& text)
{
    return Utf8ToCp1251(text.toStdString()).has_value();
}

bool CodePageValidator::Holds(const QString& text) const
{
    return OneLineValidator::Holds(text) && Fits(text);
}

} // namespace platform
