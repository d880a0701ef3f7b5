"""Numbers as the programs show them in the session's locale: the suites
write their expected texts with "." and map them."""

import locale


def decimal_separator(name):
    """The decimal separator of the locale called name (e.g. "ru_RU.UTF-8")."""
    saved = locale.setlocale(locale.LC_NUMERIC)
    try:
        locale.setlocale(locale.LC_NUMERIC, name)
        return locale.localeconv()["decimal_point"]
    finally:
        locale.setlocale(locale.LC_NUMERIC, saved)


def localized(text, separator):
    """text, a number or several written with ".", with the locale's separator."""
    return text.replace(".", separator)
