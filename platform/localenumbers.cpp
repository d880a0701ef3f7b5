/*
 * Asks the default QLocale afresh on each call, caching nothing.
 */
#include "platform/localenumbers.h"

#include <QLocale>

namespace platform {

QString LocaleDecimalSeparator() { return QLocale().decimalPoint(); }

} // namespace platform
