"""Polling until what the user would see is there."""

import time


class DesktopError(Exception):
    pass


def wait_for(what, probe, timeout=10.0, interval=0.05):
    """probe's first true value; DesktopError once timeout seconds pass."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise DesktopError(f"timed out after {timeout:.0f}s waiting for {what}")
        time.sleep(interval)
