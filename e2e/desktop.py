"""The real-window harness under the names the suites have always used; the
parts live in the harness package, by job."""

from harness.app import App, Dialog, Extents  # noqa: F401
from harness.numbers import decimal_separator, localized  # noqa: F401
from harness.ppm import Image  # noqa: F401
from harness.session import Desktop, scale_factor  # noqa: F401
from harness.waiting import DesktopError, wait_for  # noqa: F401

_wait_for = wait_for
