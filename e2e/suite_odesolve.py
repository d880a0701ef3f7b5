"""odesolve as a person uses it: five numbers, the button, the memo."""

from harness.odesolve import FIELDS, TITLE, fill, memo, run, show_equations  # noqa: F401


def first_run(app):
    """A short run, and the memo it leaves."""
    fill(app, "0", "2", "8", "4", "3")
    run(app)
    app.eventually("the results in the memo", lambda: memo(app).startswith("0\n"))
    return memo(app)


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
    assert any(l.startswith("Steps done: ") and l.endswith(" of 2000000000") for l in progress.labels), \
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


def test_the_table_shows_every_component_and_ctrl_c_copies_it(app):
    fill(app, "0", "2", "8", "4", "3")
    run(app)
    app.eventually("the results in the memo", lambda: memo(app).startswith("0\n"))
    app.click(app.find("Table", "page tab"))
    grid = app.eventually("the solution table", lambda: app.find("Solution table", "table"))
    table = grid.queryTable()
    app.eventually("five rows of x, y1, y2, y3", lambda: (table.nRows, table.nColumns) == (5, 4))
    headers = [table.getColumnDescription(c) or table.getColumnHeader(c).name for c in range(4)]
    assert headers == ["x", "y1", "y2", "y3"], headers
    cells = [[table.getAccessibleAt(r, c).name for c in range(4)] for r in range(5)]
    assert [row[0] for row in cells] == [app.number(t) for t in ["0", "0.5", "1", "1.5", "2"]], cells
    assert [row[2] for row in cells] == [app.number(t) for t in ["0", "0.0733920357009785", "0.101492144678548",
                                                                 "0.110453019628221", "0.1110412939583"]], cells
    cell = table.getAccessibleAt(1, 1)
    app.click(cell)
    app.key("ctrl+a", "ctrl+c")
    expected = "x\ty1\ty2\ty3\n" + "".join("\t".join(row) + "\n" for row in cells)
    app.eventually("the table on the clipboard", lambda: clipboard(app) == expected)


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
        return text if text.startswith("Estimated error of the last row:") else None
    text = app.eventually("the estimate beside the table", estimate)
    assert "y3: " in text and "1E-10 of its size or more" in text, text
    assert memo(app) == before
    assert app.no_dialog()
