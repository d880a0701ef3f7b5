#pragma once
// The user's locale's decimal separator, for the number conversions of the
// windows' edit boxes and memos.

#include <QString>

namespace platform {

QString LocaleDecimalSeparator();

} // namespace platform
