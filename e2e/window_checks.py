"""Checks that hold for every program's window, whatever controls it has:
run.py adds them to each suite."""

from harness import wm
from harness.tree import ATSPI_ERRORS, walk


def client_rect(app):
    """The window's client area on the screen, in device pixels."""
    return wm.client_rect(app.env, app.wid)


def test_every_control_lies_inside_the_window(app):
    """At any scale, each control the window shows is within its client area."""
    x0, y0, w, h = client_rect(app)
    outside, seen = [], 0
    for node in walk(app.window, showing=True):
        if node is app.window:
            continue
        try:
            e = app.extents(node)
            name = f"{node.getRoleName()} {node.name!r}"
        except ATSPI_ERRORS:  # a node without a place on the screen
            continue
        if e.width <= 0 or e.height <= 0:
            continue
        seen += 1
        slack = app.scale  # rounding of client coordinates to device pixels
        if (e.x < x0 - slack or e.y < y0 - slack or e.x + e.width > x0 + w + slack
                or e.y + e.height > y0 + h + slack):
            outside.append(f"{name} at {e.x - x0},{e.y - y0} {e.width}x{e.height}")
    assert seen > 0, "no controls found in the window"
    assert not outside, f"outside the {w}x{h} client area: {outside}"
