"""odesolve as a person uses it: five numbers, the button, the memo."""

import re

from harness import tree
from harness.odesolve import FIELDS, TITLE, equation_texts, fill, memo, memo_lines, run, show_equations  # noqa: F401


def first_run(app):
    """A short run, and the memo it leaves."""
    fill(app, "0", "2", "8", "4", "3")
    run(app)
    app.eventually("the results in the memo", lambda: memo(app).startswith("0\n"))
    return memo(app)


def ungrouped(text):
    """text without the group separators between digits."""
    return re.sub(r"(?<=\d)[ \u00a0\u202f](?=\d{3}(\D|$))", "", text)


def expect_error(app, text):
    box = app.wait_dialog("odesolve")
    assert text in box.labels, f"box says {box.labels}, not {text!r}"
    assert box.buttons == ["OK"], box.buttons
    return box


def test_a_run_writes_one_value_per_line(app):
    fields = [app.text(app.find(n, "text")) for n in FIELDS]
    assert fields == ["Edit1", "Edit2", "Edit3", "Edit4", "Edit5"], fields
    assert memo(app).strip() == "Memo1"
    fill(app, "0", "2", "8", "4", "3")
    run(app)
    app.eventually("the results in the memo", lambda: memo(app).startswith("0\n"))
    lines = memo(app).split("\n")
    assert lines[:5] == [app.number(t) for t in ["0", "0.0733920357009785", "0.101492144678548",
                                                 "0.110453019628221", "0.1110412939583"]], lines
    assert all(not l for l in lines[5:]), lines
    assert app.no_dialog()


def test_the_initial_texts_give_the_conversion_error(app):
    run(app)
    box = expect_error(app, "'Edit1' is not a valid floating point value.")
    box.key("Escape")
    assert app.no_dialog()
    assert memo(app).strip() == "Memo1"


def test_a_refused_run_says_why_and_keeps_the_memo(app):
    before = first_run(app)
    fill(app, "0", "2", "8", "0", "3")
    run(app)
    expect_error(app, "NumReturn must be at least 1.").press("OK")
    assert app.no_dialog()
    assert memo(app) == before
    fill(app, "1e400", "2", "8", "4", "3")
    run(app)
    expect_error(app, "Floating point overflow.").press("OK")
    assert memo(app) == before


def test_closing_the_window_ends_the_program(app):
    app.close_window()
    app.proc.wait(timeout=10)
    assert app.proc.returncode == 0, app.proc.returncode


def test_return_on_the_focused_button_runs(app):
    fill(app, "0", "2", "8", "4", "3")
    button = app.find("Button1", "push button")
    for _ in range(8):
        if app.focused(button):
            break
        app.key("Tab")
    app.eventually("the focus on Button1", lambda: app.focused(button))
    app.key("Return")
    app.eventually("the results in the memo", lambda: memo(app).startswith(app.number("0\n0.0733920357009785\n")))
    assert app.no_dialog()


def test_the_error_box_and_the_progress_dialog_offer_only_close(app):
    run(app)
    box = expect_error(app, "'Edit1' is not a valid floating point value.")
    wid = app.x_window("odesolve")
    assert app.offers_only_close(wid), app.xprop(wid, "_NET_WM_ALLOWED_ACTIONS")
    box.press("OK")
    assert app.no_dialog()
    fill(app, "0", "1", "2000000000", "50", "3")  # long enough to show its progress, however fast the machine
    run(app)
    progress = app.wait_dialog("odesolve", timeout=20)
    wid = app.x_window("odesolve")
    assert app.offers_only_close(wid), app.xprop(wid, "_NET_WM_ALLOWED_ACTIONS")
    progress.press("Cancel")
    assert app.no_dialog()
    assert memo(app).strip() == "Memo1"


def test_escape_cancels_a_long_run_even_after_a_click_on_the_window(app):
    before = first_run(app)
    fill(app, "0", "1", "2000000000", "50", "3")
    run(app)
    progress = app.wait_dialog("odesolve")
    # Digits grouped as the locale groups them.
    assert any(l.startswith("Steps done: ") and ungrouped(l).endswith(" of 2000000000") for l in progress.labels), \
        progress.labels
    assert progress.buttons == ["Cancel"], progress.buttons
    app.click(app.find("Results", "text"))  # the window, not the dialog
    # The click activates the window for a moment; the dialog then takes the
    # focus back, and Escape goes to it.
    app.eventually("the focus back on the progress dialog",
                   lambda: progress.acc.getState().contains(app.pyatspi.STATE_ACTIVE)
                   and not app.window.getState().contains(app.pyatspi.STATE_ACTIVE))
    app.key("Escape")
    app.eventually("the progress dialog gone", app.no_dialog, timeout=10)
    assert memo(app) == before
    # The window takes input again: a short run replaces the memo.
    fill(app, "0", "2", "8", "2", "3")
    run(app)
    app.eventually("the new results in the memo", lambda: memo(app) != before)
    assert memo(app).split("\n")[:3] == [app.number(t) for t in ["0", "0.101492144678548", "0.1110412939583"]], memo(app)


def type_into(app, name, value):
    box = app.find(name, "text")
    app.replace_text(box, value)
    app.eventually(f"{value!r} in {name}", lambda: app.text(box) == value)


def test_a_typed_system_runs_into_the_memo(app):
    show_equations(app)
    assert app.text(app.find("y3'", "text")) == "y2"
    type_into(app, "y1'", "1")
    type_into(app, "y2'", "x")
    type_into(app, "y2(x0)", "1")
    fill(app, "0", "2", "4", "4", "2")
    run(app)
    # y2 = 1 + x^2 / 2, which the method integrates exactly.
    app.eventually("the results in the memo", lambda: memo(app).startswith("1\n"))
    assert memo(app).split("\n")[:5] == [app.number(t) for t in ["1", "1.125", "1.5", "2.125", "3"]], memo(app)
    assert app.no_dialog()


def test_a_bad_formula_says_which_and_keeps_every_text(app):
    before = first_run(app)
    show_equations(app)
    type_into(app, "y2'", "y1 + z")
    run(app)
    expect_error(app, "y2': unknown name \"z\".").press("OK")
    assert app.no_dialog()
    assert app.text(app.find("y2'", "text")) == "y1 + z"
    assert memo(app) == before


def clipboard(app):
    import subprocess
    out = subprocess.run(["xclip", "-selection", "clipboard", "-o"], env=app.desktop.env,
                         capture_output=True, text=True, timeout=5)
    return out.stdout if out.returncode == 0 else None


def _table_of_a_run(app, inputs, rows):
    """Runs the built-in model with these inputs and brings the table forward."""
    fill(app, *inputs)
    run(app)
    app.eventually("the results in the memo", lambda: memo(app).startswith("0\n"))
    app.click(app.find("Table", "page tab"))
    grid = app.eventually("the solution table", lambda: app.find("Solution table", "table"))
    table = grid.queryTable()
    app.eventually(f"{rows} rows of x, y1, y2, y3", lambda: (table.nRows, table.nColumns) == (rows, 4))
    return grid, table


def test_the_table_shows_every_component_and_ctrl_c_copies_it(app):
    _, table = _table_of_a_run(app, ("0", "2", "8", "4", "3"), 5)
    headers = [table.getColumnDescription(c) or table.getColumnHeader(c).name for c in range(4)]
    assert headers == ["x", "y1", "y2", "y3"], headers
    cells = [[table.getAccessibleAt(r, c).name for c in range(4)] for r in range(5)]
    assert [row[0] for row in cells] == [app.number(t) for t in ["0", "0.5", "1", "1.5", "2"]], cells
    # Each value with the digits that read back to it (the memo shows 15).
    assert [row[2] for row in cells] == [app.number(t) for t in ["0", "0.07339203570097852", "0.10149214467854761",
                                                                 "0.11045301962822116", "0.11104129395830037"]], cells
    cell = table.getAccessibleAt(1, 1)
    app.click(cell)
    app.key("ctrl+a", "ctrl+c")
    expected = "x\ty1\ty2\ty3\n" + "".join("\t".join(row) + "\n" for row in cells)
    app.eventually("the table on the clipboard", lambda: clipboard(app) == expected)


def test_the_table_shows_its_columns_whole_at_the_default_size(app):
    grid, table = _table_of_a_run(app, ("0", "10", "100", "50", "3"), 51)
    box = app.extents(grid)
    for c in range(4):
        e = app.extents(table.getColumnHeader(c))
        assert box.x <= e.x and e.x + e.width <= box.x + box.width, (c, e, box)
    # The cell shows the digits it has room for; it is read out whole.
    assert table.getAccessibleAt(1, 1).name == app.number("0.020695377446785908")


def test_check_accuracy_shows_the_estimate_and_keeps_the_memo(app):
    fill(app, "0", "10", "10", "10", "3")
    run(app)
    app.eventually("the results in the memo", lambda: memo(app).startswith("0\n"))
    before = memo(app)
    app.click(app.find("Table", "page tab"))
    app.click(app.eventually("the button", lambda: app.find("Check accuracy", "push button")))

    def estimate():
        label = app.find("Accuracy estimate")
        text = label.description or (app.text(label) if "Text" in label.get_interfaces() else "")
        return text if text.startswith("Estimated error of the last row") else None
    text = app.eventually("the estimate beside the table", estimate)
    assert "y3: " in text and "1E-10 of its size or more" in text and "16/15 of |y(N) - y(2N)|" in text, text
    assert memo(app) == before
    assert app.no_dialog()


def test_a_fault_in_a_typed_system_names_the_equation_and_x(app):
    before = first_run(app)
    show_equations(app)
    type_into(app, "y1'", "0")
    type_into(app, "y2'", app.number("1/(x - 0.5)"))
    fill(app, "0", "1", "2", "2", "2")
    run(app)
    # The first step's stages are at x = 0, 0.25, 0.25 and 0.5.
    expect_error(app, f"y2' at x = {app.number('0.5')}: Floating point division by zero.").press("OK")
    assert app.no_dialog()
    assert app.text(app.find("y2'", "text")) == app.number("1/(x - 0.5)")
    assert memo(app) == before


def test_rows_above_num_eq_are_greyed_as_it_is_typed(app):
    show_equations(app)
    sensitive = app.pyatspi.STATE_SENSITIVE

    def greyed(n):
        label = app.find(f"y{n}' =", "label")
        return not label.getState().contains(sensitive)

    type_into(app, "NumEq", "2")
    app.eventually("rows 3 to 10 greyed", lambda: all(greyed(n) for n in range(3, 11)))
    assert not greyed(1) and not greyed(2)
    assert app.find("y3'", "text").description == "Not used: above NumEq"
    type_into(app, "NumEq", "4")
    app.eventually("rows 3 and 4 in use again", lambda: not greyed(3) and not greyed(4))
    assert greyed(5)
    # y3' faults, but takes no part with NumEq 2.
    type_into(app, "y1'", "1")
    type_into(app, "y2'", "y1")
    type_into(app, "y3'", "1/0")
    fill(app, "0", "2", "4", "4", "2")
    run(app)
    app.eventually("the results in the memo", lambda: memo(app).startswith("0\n"))
    assert memo(app).split("\n")[:5] == [app.number(v) for v in ("0", "0.125", "0.5", "1.125", "2")], memo(app)


def fit_ellipse(points):
    """The axis-parallel ellipse nearest the points, by least squares on
    A x^2 + B y^2 + C x + D y = 1 (about their middle, for a well-posed
    system): its centre and semi-axes."""
    import math
    mx = sum(x for x, _ in points) / len(points)
    my = sum(y for _, y in points) / len(points)
    rows = [((x - mx) ** 2, (y - my) ** 2, x - mx, y - my) for x, y in points]
    n = 4
    m = [[sum(r[i] * r[j] for r in rows) for j in range(n)] + [sum(r[i] for r in rows)] for i in range(n)]
    for i in range(n):  # Gauss-Jordan with partial pivoting
        p = max(range(i, n), key=lambda k: abs(m[k][i]))
        m[i], m[p] = m[p], m[i]
        for k in range(n):
            if k != i:
                f = m[k][i] / m[i][i]
                m[k] = [u - f * v for u, v in zip(m[k], m[i])]
    A, B, C, D = (m[i][n] / m[i][i] for i in range(n))
    f = 1 + C * C / (4 * A) + D * D / (4 * B)
    return mx - C / (2 * A), my - D / (2 * B), math.sqrt(f / A), math.sqrt(f / B)


def colour_pixels(app, left, top, plot, colour):
    """The plot's pixels of a curve's colour, the legend's swatch left out."""
    img = app.steady_screenshot()
    found = []
    for y in range(max(top, 0), min(top + plot.height, img.height)):
        for x in range(max(left, 0), min(left + plot.width, img.width)):
            p = img.pixel(x, y)
            if sum((a - b) ** 2 for a, b in zip(p, colour)) < 50 ** 2:
                found.append((x, y))
    # The legend's swatch lies apart below the plot: keep the tallest run of rows.
    rows = sorted({y for _, y in found})
    runs, start = [], rows[0] if rows else 0
    for a, b in zip(rows, rows[1:] + [None]):
        if b is None or b - a > 8:
            runs.append((start, a))
            start = b
    lo, hi = max(runs, key=lambda r: r[1] - r[0]) if runs else (0, -1)
    return [(x, y) for x, y in found if lo <= y <= hi]


def test_the_oscillators_phase_plot_is_round(app):
    """y2 against y1 for y1' = y2, y2' = -y1 from (1, 0): a circle, drawn as an
    ellipse by the plot's two scales; with 11 returned rows of 1000 steps the
    curve follows the steps, not a decagon through the rows."""
    import math

    width, height = round(1200 * app.scale), round(900 * app.scale)
    app.desktop.xdotool("windowsize", app.wid, str(width), str(height))
    show_equations(app)
    type_into(app, "y1'", "y2")
    type_into(app, "y1(x0)", "1")
    type_into(app, "y2'", "-y1")
    fill(app, "0", app.number("6.283185307179586"), "1000", "10", "2")
    run(app)
    app.eventually("the results in the memo", lambda: memo(app).startswith("0\n"))
    app.click(app.find("Plot", "page tab"))

    def combo():  # the one combo box; it is named by its current text
        boxes = tree.with_role(app.window, "combo box")
        return boxes[0] if boxes else None
    choice = app.eventually("the horizontal axis", combo)
    app.click(choice)
    app.key("Down", "Return")
    app.eventually("y1 as the horizontal axis", lambda: combo().name == "y1")

    plot = app.extents(app.find("Solution plot"))
    window = app.extents(app.window)
    left, top = plot.x - window.x, plot.y - window.y
    green = (0x2e, 0x7d, 0x32)  # y2's colour on a light plot

    def curve_pixels():
        return colour_pixels(app, left, top, plot, green)
    pixels = app.eventually("the phase plot drawn", lambda: (lambda p: p if len(p) > 500 else None)(curve_pixels()))
    cx, cy, a, b = fit_ellipse(pixels)
    assert a > plot.width / 4 and b > plot.height / 4, (a, b, plot)
    # Every pixel of the curve within a few pixels (its width, the marks of
    # the rows) of the ellipse; a decagon's edges fall 5 % of the radius inside.
    worst = max(abs(1 - 1 / math.hypot((x - cx) / a, (y - cy) / b)) * math.hypot(x - cx, y - cy) for x, y in pixels)
    assert worst <= 5 * app.scale, f"a curve pixel {worst:.1f} px off the ellipse"
    assert app.no_dialog()


PHASE_PORTRAITS = (  # y1', y2', and what its plane holds
    ("y2", "-y1", "a centre"),
    ("y2", "-y1 - 0.3*y2", "a stable spiral"),
    ("y1", "-y2", "a saddle"),
    ("y1*(1 - y2)", "y2*(y1 - 1)", "Lotka-Volterra's two equilibria"),
    ("y2", "(1 - y1^2)*y2 - y1", "Van der Pol's limit cycle"),
)


def test_clicks_in_each_phase_portrait_start_trajectories_there(app):
    """For each plane of the table, run it, choose y1 across, and click two
    points of the plot with the real pointer: each click puts its point in
    the starting-value boxes and runs from there (the memo follows)."""
    def combo():
        boxes = tree.with_role(app.window, "combo box")
        return boxes[0] if boxes else None

    def starts():
        show_equations(app)
        return app.text(app.find("y1(x0)", "text")), app.text(app.find("y2(x0)", "text"))
    for f1, f2, what in PHASE_PORTRAITS:
        show_equations(app)
        type_into(app, "y1'", app.number(f1))
        type_into(app, "y2'", app.number(f2))
        type_into(app, "y1(x0)", app.number("0.5"))
        type_into(app, "y2(x0)", app.number("0.5"))
        fill(app, "0", "5", "1000", "10", "2")
        before = memo(app)
        run(app)
        app.eventually(f"{what}: the results in the memo", lambda: memo(app) != before, 30)
        app.click(app.find("Plot", "page tab"))
        if app.eventually("the horizontal axis", combo).name != "y1":
            app.click(combo())
            app.key("Down", "Return")
            app.eventually("y1 as the horizontal axis", lambda: combo().name == "y1")
        seen = [starts()]
        for fx, fy in ((0.62, 0.38), (0.35, 0.6)):
            app.click(app.find("Plot", "page tab"))
            plot = app.extents(app.find("Solution plot"))
            shown = memo(app)
            app.click_at(plot.x + round(plot.width * fx), plot.y + round(plot.height * fy))
            app.eventually(f"{what}: the clicked start's run in the memo", lambda: memo(app) != shown, 30)
            now = starts()
            assert now not in seen, f"{what}: the click left the starting values at {now}"
            for text in now:
                float(text.replace(",", "."))  # a number, as typed
            assert memo(app).split("\n")[0] == now[1], (what, memo(app)[:40], now)
            seen.append(now)
    assert app.no_dialog()


def _drag_memo_into_lowlimit(app, memo_keys, memo_text):
    """Types into the memo, selects all of it and drags it to the end of
    LowLimit, which holds "0"."""
    box = app.find("LowLimit", "text")
    type_into(app, "LowLimit", "0")
    results = app.find("Results", "text")
    app.click(results)
    app.key("ctrl+a", "BackSpace", *memo_keys)
    app.eventually(f"{memo_text!r} in the memo", lambda: memo(app) == memo_text)
    app.key("ctrl+a")
    m, b = app.extents(results), app.extents(box)
    app.drag((m.x + 8, m.y + 12), (b.x + b.width - 6, b.y + b.height // 2))
    return box


def test_a_drag_from_the_memo_moves_only_what_the_box_takes(app):
    # Taken as dragged: moved out of the memo.
    box = _drag_memo_into_lowlimit(app, ["1", "2", "3", "4"], "1234")
    app.eventually("the dragged digits in LowLimit", lambda: app.text(box) == "01234")
    app.eventually("the memo emptied by the move", lambda: memo(app) == "")
    # Refused for its line break: the memo keeps it. A key typed after the
    # drop shows that the drop has been dealt with, and that the window
    # takes input again.
    box = _drag_memo_into_lowlimit(app, ["1", "2", "Return", "3", "4"], "12\n34")
    app.click(box)
    app.key("End", "9")
    app.eventually("the typed key in LowLimit", lambda: app.text(box) == "09")
    assert memo(app) == "12\n34", memo(app)
    assert app.no_dialog()


def test_a_long_runs_phase_plot_is_the_circle_it_walks(app):
    """y1' = w*y2, y2' = -w*y1 from (1, 0) over [0, 100] in a million steps, a
    circle walked 8000 times: against y1 the plot is that circle, closed, every
    pixel of it within 2 pixels of the ellipse the two scales make of it, for
    both w (every 61st state alone, joined, drew wedges or a disc)."""
    import math
    show_equations(app)
    type_into(app, "y1(x0)", "1")
    app.click(app.find("Plot", "page tab"))
    plot = app.extents(app.find("Solution plot"))
    window = app.extents(app.window)
    left, top = plot.x - window.x, plot.y - window.y
    green = (0x2e, 0x7d, 0x32)  # y2's colour on a light plot

    def combo():
        boxes = tree.with_role(app.window, "combo box")
        return boxes[0] if boxes else None
    for w in ("506.7", "480"):
        show_equations(app)
        type_into(app, "y1'", f"{app.number(w)}*y2")
        type_into(app, "y2'", f"-{app.number(w)}*y1")
        app.click(app.find("Plot", "page tab"))
        fill(app, "0", "100", "1000000", "50", "2")
        before = memo(app)
        run(app)
        app.eventually("the results in the memo", lambda: memo(app) != before and memo(app).count("\n") >= 50, 60)
        if combo().name != "y1":
            app.click(combo())
            app.key("Down", "Return")
            app.eventually("y1 as the horizontal axis", lambda: combo().name == "y1", 30)

        def circle():
            pixels = colour_pixels(app, left, top, plot, green)
            if len(pixels) < 300:
                return None
            cx, cy, a, b = fit_ellipse(pixels)
            if not (a > plot.width / 4 and b > plot.height / 4):
                return None
            return pixels, cx, cy, a, b
        pixels, cx, cy, a, b = app.eventually(f"the orbit drawn for w = {w}", circle, 60)

        def off(x, y):  # the distance to the ellipse, to first order
            dx, dy = x - cx, y - cy
            f = (dx / a) ** 2 + (dy / b) ** 2 - 1
            return abs(f) / max(math.hypot(2 * dx / a ** 2, 2 * dy / b ** 2), 1e-9)
        worst = max(off(x, y) for x, y in pixels)
        assert worst <= 2 * app.scale, f"w = {w}: a curve pixel {worst:.1f} px off the ellipse"
        sectors = {int((math.atan2((y - cy) / b, (x - cx) / a) + math.pi) / (2 * math.pi) * 90) % 90
                   for x, y in pixels}
        assert len(sectors) == 90, f"w = {w}: the circle is open in {sorted(set(range(90)) - sectors)}"
    assert app.no_dialog()



EXAMPLES = ("Harmonic oscillator", "Damped pendulum", "Van der Pol", "Lotka\u2013Volterra", "Lorenz",
            "Kepler orbit", "SIR epidemic", "Brusselator")


def pick_example(app, name):
    """Opens the Examples menu with a click and clicks its entry `name`. The
    menu is no part of the accessibility tree: it is found as the program's
    other X window below the button, its entries sharing its height."""
    app.click(app.find("Examples", "push button"))

    def popup():
        out = app.desktop._run_ok(["xdotool", "search", "--onlyvisible", "--pid", str(app.proc.pid)])
        for wid in (out or "").split():
            if wid == app.wid:
                continue
            geometry = app.desktop.xdotool("getwindowgeometry", wid)
            x, y = map(int, re.search(r"Position: (-?\d+),(-?\d+)", geometry).groups())
            w, h = map(int, re.search(r"Geometry: (\d+)x(\d+)", geometry).groups())
            return x, y, w, h
        return None
    x, y, w, h = app.eventually("the Examples menu", popup)
    index = EXAMPLES.index(name)
    app.click_at(x + w // 2, y + h * (2 * index + 1) // (2 * len(EXAMPLES)))
    app.eventually("the Examples menu closed", lambda: popup() is None)


def test_an_example_copied_into_a_second_window_runs_the_same(app):
    """Lorenz from the menu, copied; a second window takes it with "Paste
    system", and its run fills the memo as the first window's does."""
    show_equations(app)
    pick_example(app, "Lorenz")
    app.eventually("Lorenz in the boxes", lambda: app.text(app.find("y2'", "text")) == "y1*(rho - y3) - y2")
    assert [app.text(app.find(n, "text")) for n in FIELDS] == ["0", "40", "8000", "40", "3"]
    app.click(app.find("Copy system", "push button"))
    copied = app.eventually("the system on the clipboard",
                            lambda: (clipboard(app) or "").startswith("LowLimit = 0\n") and clipboard(app))
    assert "\ny1' = sigma*(y2 - y1)\n" in copied, copied
    assert f"\nrho = 28 in [0{'; ' if app.desktop.decimal == ',' else ', '}50]\n" in copied, copied
    assert copied.endswith("\nHorizontalAxis = y1\n"), copied
    run(app)
    app.eventually("the results in the memo", lambda: len(memo_lines(app)) == 41)
    first = memo(app)
    assert app.no_dialog()

    second = app.desktop.start(app.proc.args[0], TITLE)
    try:
        show_equations(second)
        assert app.text(second.find("y2'", "text")) != "y1*(rho - y3) - y2"
        second.click(second.find("Paste system", "push button"))
        second.eventually("the pasted system in the boxes",
                          lambda: second.text(second.find("y2'", "text")) == "y1*(rho - y3) - y2")
        assert equation_texts(second) == equation_texts(app)
        assert [second.text(second.find(n, "text")) for n in FIELDS] == ["0", "40", "8000", "40", "3"]
        run(second)
        second.eventually("the same results in the second memo", lambda: memo(second) == first)
        assert second.no_dialog()
    finally:
        second.proc.terminate()
        second.proc.wait(timeout=5)
