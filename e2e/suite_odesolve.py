"""odesolve as a person uses it: five numbers, the button, the memo."""

TITLE = "Form1"
FIELDS = ("LowLimit", "UpperLimit", "NumIntervals", "NumReturn", "NumEq")


def fill(app, *values):
    for name, value in zip(FIELDS, values):
        box = app.find(name, "text")
        app.replace_text(box, value)
        app.eventually(f"{value!r} in {name}", lambda: app.text(box) == value)


def memo(app):
    return app.text(app.find("Results", "text"))


def run(app):
    app.click(app.find("Button1", "push button"))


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
    assert lines[:5] == ["0", "0.0733920357009785", "0.101492144678548", "0.110453019628221",
                         "0.1110412939583"], lines
    assert all(not l for l in lines[5:]), lines
    assert app.no_dialog()


def test_the_initial_texts_give_the_conversion_error(app):
    run(app)
    box = expect_error(app, "'Edit1' is not a valid floating point value.")
    box.key("Escape")
    assert app.no_dialog()
    assert memo(app).strip() == "Memo1"


def test_a_refused_run_says_why_and_keeps_the_memo(app):
    fill(app, "0", "2", "8", "4", "3")
    run(app)
    app.eventually("the results in the memo", lambda: memo(app).startswith("0\n"))
    before = memo(app)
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
    assert [row[0] for row in cells] == ["0", "0.5", "1", "1.5", "2"], cells
    assert [row[2] for row in cells] == ["0", "0.0733920357009785", "0.101492144678548",
                                         "0.110453019628221", "0.1110412939583"], cells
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
