"""A parameter's slider dragged in a real X session.

    /usr/bin/python3 e2e/parameters_odesolve.py PROGRAM

y1'' = -k y1 as two equations with k a parameter in [0, 10]: the slider
under the plot is dragged with real X input; while it is held the plot moves
(each step is a short run, drawn as it comes), and after the release the
value box holds a short decimal and the memo is the run of that value,
computed here."""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import inputs, rk4  # noqa: E402
from harness import odesolve as ui  # noqa: E402
from harness.session import Desktop  # noqa: E402


def plot_pixels(app):
    """The plot's pixels, once drawing has stopped."""
    plot = app.extents(app.find("Solution plot"))
    window = app.extents(app.window)
    img = app.steady_screenshot()
    left, top = plot.x - window.x, plot.y - window.y
    return [img.pixel(x, y) for y in range(top, top + plot.height, 2) for x in range(left, left + plot.width, 2)]


def expected_memo(app, k):
    zero = lambda v, f: 0.0  # noqa: E731
    formulas = [lambda v, f: v[2], lambda v, f: -k * v[1]] + [zero] * 8
    rows = rk4.solve(0.0, 20.0, 2000, 10, 2, formulas, [1.0] + [0.0] * 9)
    return [app.number(rk4.general(row[2])) for row in rows]


def drag_the_parameter(app):
    app.desktop.xdotool("windowsize", app.wid, str(round(1200 * app.scale)), str(round(900 * app.scale)))
    ui.show_equations(app)
    ui.type_equation(app, "y1'", "y2")
    ui.type_equation(app, "y2'", "-k * y1")
    ui.type_equation(app, "y1(x0)", "1")
    ui.fill(app, "0", "20", "2000", "10", "2")
    app.click(app.find("Add parameter", "push button"))
    ui.type_equation(app, "Parameter 1 name", "k")
    app.eventually("the value box named k", lambda: app.text(app.find("k", "text")) == "1")
    ui.run(app)
    app.eventually("the run of k = 1", lambda: ui.memo_lines(app) == expected_memo(app, 1.0))

    app.click(app.find("Plot", "page tab"))
    slider = app.eventually("the slider under the plot", lambda: app.find("k on the plot", "slider"))
    before = plot_pixels(app)
    s = app.extents(slider)
    y = s.y + s.height // 2
    start, end = s.x + round(s.width * 0.1), s.x + round(s.width * 0.6)  # k = 1 and about 6
    inputs.xdotool(app.env, "mousemove", str(start), str(y))
    app.eventually("the pointer on the handle",
                   lambda: inputs.xdotool(app.env, "getmouselocation").startswith(f"x:{start} y:{y} "))
    inputs.xdotool(app.env, "mousedown", "1")
    try:
        for i in range(1, 9):
            inputs.xdotool(app.env, "mousemove", str(start + (end - start) * i // 16), str(y))
            time.sleep(0.05)
        # Held halfway: the plot already shows another run.
        held = plot_pixels(app)
        assert held != before, "the plot did not move while the slider was held"
        for i in range(9, 17):
            inputs.xdotool(app.env, "mousemove", str(start + (end - start) * i // 16), str(y))
            time.sleep(0.05)
    finally:
        inputs.xdotool(app.env, "mouseup", "1")
    value = app.find("k", "text")
    app.eventually("k moved along", lambda: app.text(value) not in ("1", app.number("1")))
    text = app.text(value)
    assert re.fullmatch(r"\d+([.,]\d{1,2})?", text), f"k is {text!r}, not a short decimal"
    k = float(text.replace(",", "."))
    assert 3 < k < 9, k
    app.eventually(f"the run of k = {text}", lambda: ui.memo_lines(app) == expected_memo(app, k))
    assert plot_pixels(app) not in (before, held)
    assert app.no_dialog()


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    started = time.monotonic()
    with Desktop() as desktop:
        app = desktop.start(program, ui.TITLE)
        try:
            drag_the_parameter(app)
            app.close_window()
            app.proc.wait(timeout=20)
            assert app.proc.returncode == 0, f"exit status {app.proc.returncode}"
        except Exception as e:  # noqa: BLE001 - the failure is reported
            print(f"FAIL parameters_odesolve: {e}", flush=True)
            if app.alive():
                app.proc.kill()
            return 1
    print(f"parameters_odesolve: 1 passed, 0 failed in {time.monotonic() - started:.1f}s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
