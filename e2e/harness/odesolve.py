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
