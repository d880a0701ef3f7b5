"""odesolve's controls as its suite, the storm and the soak use them."""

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


def show_equations(app):
    app.click(app.find("Equations", "page tab"))
    box = app.find("y1'", "text")
    app.eventually("the Equations tab in front",
                   lambda: box.getState().contains(app.pyatspi.STATE_SHOWING))


def memo_lines(app):
    """The memo's lines, without the empty one after the last line end."""
    lines = memo(app).split("\n")
    while lines and lines[-1] == "":
        lines.pop()
    return lines


def equation_texts(app):
    """The Equations tab's ten formulas and ten starting values."""
    return ([app.text(app.find(f"y{i}'", "text")) for i in range(1, 11)],
            [app.text(app.find(f"y{i}(x0)", "text")) for i in range(1, 11)])


def type_equation(app, name, value):
    """Types into a box of the Equations tab, which may be scrolled out of
    sight: the focus goes to it first (the tab scrolls to a focused box)."""
    box = app.find(name, "text")
    box.queryComponent().grabFocus()
    app.eventually(f"the focus in {name}", lambda: app.focused(box))
    app.key("ctrl+a", "BackSpace")
    app.type(value)
    app.eventually(f"{value!r} in {name}", lambda: app.text(box) == value)
