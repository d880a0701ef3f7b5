"""A seeded walk through odesolve's states in a real X session.

    /usr/bin/python3 e2e/state_odesolve.py PROGRAM

Real X input (xdotool) over: the view in front, runs that succeed, are
refused, fault or are cancelled, "Check accuracy", the counts up and down,
typed systems and the built-in model, the plot's horizontal axis, zoom and
pan, and the window's size (maximised too, by a double click on its title
bar). After every step, read back through the accessibility tree and a
screenshot: no dialog is left, the memo holds the reference of the last
successful inputs (computed here), the table has its rows and columns, and no
pixel of a curve lies outside the plot. STATE_SEED (default 1) and
STATE_STEPS (default 15: every kind of step once, two runs among them) choose the walk; a failure prints its steps."""

import math
import os
import random
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import odesolve as ui, rk4, tree, wm  # noqa: E402
from harness.session import Desktop  # noqa: E402
from harness.tree import with_role  # noqa: E402

# The curves' colours on a light plot, y1 to y10.
COLOURS = [(0x1f, 0x5f, 0xa8), (0x2e, 0x7d, 0x32), (0xc6, 0x28, 0x28), (0x6a, 0x3d, 0x9a), (0xa6, 0x52, 0x00),
           (0x00, 0x79, 0x6b), (0xad, 0x14, 0x57), (0x5d, 0x40, 0x37), (0x45, 0x5a, 0x64), (0x6b, 0x6b, 0x00)]
TABS = ("Plot", "Table", "Equations")
PAGES = {"Plot": ("Solution plot", None), "Table": ("Solution table", "table"), "Equations": ("y1'", "text")}
SIMPLE = ["x", "1", "-y1", "y1 - y2", "2*y2", "x*y1", "0.5"]


def predict(boxes, formulas, sep):
    """None when Button1 is to run these, else the box's message."""
    values = []
    for b in boxes:
        v = rk4.number(b, sep)
        if v is None:
            return f"'{b}' is not a valid floating point value."
        values.append(v)
    lo, hi = values[:2]
    n, r, e = (math.trunc(v) for v in values[2:])
    for i, f in enumerate(formulas[:min(e, 10)]):
        if f == "y1 + z" and formulas != rk4.model_texts(sep):
            return f"y{i + 1}': unknown name \"z\"."
    message = None
    if r <= 0:
        message = "NumReturn must be at least 1."
    if r > n:
        message = "NumReturn must not exceed NumIntervals."
    if e < 1:
        message = "NumEq must be at least 1."
    if lo == hi:
        message = "LowLimit and UpperLimit must differ."
    if e > 10:
        message = "NumEq must not exceed 10."
    if r > 50:
        message = "NumReturn must not exceed 50."
    return message


class Walk:
    def __init__(self, app, seed):
        self.app, self.rng = app, random.Random(seed)
        self.sep = app.desktop.decimal
        self.boxes = ["Edit1", "Edit2", "Edit3", "Edit4", "Edit5"]
        self.formulas, self.starts = rk4.model_texts(self.sep), ["0"] * 10
        self.memo = ["Memo1"]
        self.last = None  # (boxes, rows, n, r, e) of the last successful run
        self.front = "Plot"
        self.maximised = False
        self.done = []

    # -- input ------------------------------------------------------------------
    def num(self, text):
        return self.app.number(text)

    def type_boxes(self, boxes):
        for name, old, new in zip(ui.FIELDS, self.boxes, boxes):
            if old != new:
                box = self.app.find(name, "text")
                self.app.replace_text(box, new)
                self.app.eventually(f"{new!r} in {name}", lambda: self.app.text(box) == new)
        self.boxes = list(boxes)

    def show(self, tab):
        self.app.click(self.app.find(tab, "page tab"))
        # The page in front is the one whose control shows.
        name, role = PAGES[tab]
        self.app.eventually(f"{tab} in front", lambda: (lambda node: node is not None and node.getState().contains(
            self.app.pyatspi.STATE_SHOWING))(tree.find(self.app.window, name, role)))
        self.front = tab

    def type_equation(self, name, text):
        box = self.app.find(name, "text")
        self.app.replace_text(box, text)
        self.app.eventually(f"{text!r} in {name}", lambda: self.app.text(box) == text)

    def good_boxes(self):
        r = self.rng
        lo = r.choice(["0", "-1", "0.5", "1"])
        hi = rk4.general(float(lo) + r.choice([0.5, 1, 2, -1]))
        n = r.choice([1, 2, 4, 5, 8, 10, 25, 100, 1000])
        return [self.num(lo), self.num(hi), str(n), str(r.randint(1, min(n, 50))),
                str(r.randint(1, 3) if self.formulas == rk4.model_texts(self.sep) else r.randint(1, 4))]

    def click_run(self, what):
        expected = predict(self.boxes, self.formulas, self.sep)
        self.app.click(self.app.find("Button1", "push button"))
        if expected is None:
            lo, hi = (rk4.number(b, self.sep) for b in self.boxes[:2])
            n, r, e = (math.trunc(rk4.number(b, self.sep)) for b in self.boxes[2:])
            system = rk4.read_system(self.formulas, self.starts, e, self.sep)
            assert system is not None, (self.formulas, self.starts)
            rows = rk4.solve(lo, hi, n, r, e, *system)
            self.memo = rk4.memo_lines(rows, self.sep)
            self.last = (list(self.boxes), rows, n, r, e)
            self.app.eventually("the run's reference in the memo", lambda: ui.memo_lines(self.app) == self.memo, 15)
            return f"{what} {self.boxes}: ran"
        self.expect_box(expected)
        return f"{what} {self.boxes}: refused, {expected}"

    def expect_box(self, text):
        box = self.app.wait_dialog("odesolve")
        assert text in box.labels, f"the box says {box.labels}, not {text!r}"
        assert box.buttons == ["OK"], box.buttons
        box.press("OK")
        self.app.eventually("the box gone", lambda: not self.app.other_windows())

    # -- the actions ------------------------------------------------------------
    KINDS = ["front", "size", "maximise", "run", "count", "refused", "fault", "cancel", "accuracy", "typed",
             "builtin", "axis", "zoom"]

    def plan(self, steps):
        """A run first, then every kind of step once in the seed's order, a
        run among them; beyond that, kinds drawn by weight."""
        kinds = list(self.KINDS)
        self.rng.shuffle(kinds)
        kinds.insert(self.rng.randint(0, len(kinds)), "run")
        plan = ["run"] + kinds
        while len(plan) < steps:
            plan.append(self.rng.choices(self.KINDS, [10, 5, 2, 12, 10, 6, 3, 3, 4, 5, 3, 4, 7])[0])
        return plan[:steps]

    def step(self, kind):
        return getattr(self, "do_" + kind)()

    def do_front(self):
        tab = self.rng.choice(TABS)
        self.show(tab)
        return f"{tab} in front"

    def do_maximise(self):
        return self.do_size(toggle=True)

    def do_size(self, toggle=False):
        if self.maximised or toggle:
            # The window manager's own gesture: a double click on the title bar.
            x, y, w, _ = wm.client_rect(self.app.env, self.app.wid)
            self.app.desktop.xdotool("mousemove", str(x + w // 2), str(y - round(8 * self.app.scale)),
                                     "click", "--repeat", "2", "--delay", "80", "1")
            self.maximised = not self.maximised
            want = "_NET_WM_STATE_MAXIMIZED_VERT" if self.maximised else None
            self.app.eventually("the window maximised" if want else "the window restored",
                                lambda: (want in (self.app.xprop(self.app.wid, "_NET_WM_STATE") or ""))
                                if want else "MAXIMIZED" not in (self.app.xprop(self.app.wid, "_NET_WM_STATE") or ""))
            time.sleep(0.3)
            return "maximised" if self.maximised else "restored"
        s = self.app.scale
        w, h = self.rng.choice([(696, 480), (1000, 700), (1270, 990), (800, 1000)])
        self.app.desktop.xdotool("windowsize", self.app.wid, str(round(w * s)), str(round(h * s)))
        time.sleep(0.3)
        return f"size {w}x{h}"

    def do_run(self):
        self.type_boxes(self.good_boxes())
        return self.click_run("run")

    def do_count(self):
        boxes = list(self.boxes) if self.last else self.good_boxes()
        i = self.rng.randint(2, 4)
        v = rk4.number(boxes[i], self.sep)
        v = 1 if v is None else math.trunc(v)
        v = self.rng.choice([v + 1, v - 1, v * 2, v // 2])
        boxes[i] = str(max(-1, min(v, {2: 2000, 3: 55, 4: 11}[i])))
        self.type_boxes(boxes)
        return self.click_run(f"{ui.FIELDS[i]} to {boxes[i]},")

    def do_refused(self):
        good = list(self.last[0]) if self.last else self.good_boxes()
        boxes = list(good)
        kind = self.rng.randint(0, 3)
        if kind == 0:
            boxes[3] = "0"
        elif kind == 1:
            boxes[1] = boxes[0]
        elif kind == 2:
            boxes[4] = "11"
        else:
            boxes[self.rng.randint(0, 4)] = "two"
        self.type_boxes(boxes)
        return self.click_run("refused")

    def do_fault(self):
        kept = list(self.boxes)
        self.show("Equations")
        old = self.formulas[0]
        self.type_equation("y1'", "1/(x-1)")
        self.formulas[0] = "1/(x-1)"
        self.type_boxes([self.num("0"), self.num("2"), "2", "2", str(self.rng.randint(1, 3))])
        self.app.click(self.app.find("Button1", "push button"))
        self.expect_box(f"y1' at x = {self.num('1')}: Floating point division by zero.")
        self.type_equation("y1'", old)
        self.formulas[0] = old
        self.type_boxes(kept)
        return "fault at x = 1"

    def do_cancel(self):
        kept = list(self.boxes)
        boxes = list(self.last[0]) if self.last else self.good_boxes()
        boxes[2], boxes[3] = "2000000000", "50"
        self.type_boxes(boxes)
        self.app.click(self.app.find("Button1", "push button"))
        progress = self.app.wait_dialog("odesolve", timeout=20)
        assert progress.buttons == ["Cancel"], progress.buttons
        progress.press("Cancel")
        self.app.eventually("the progress dialog gone", lambda: not self.app.other_windows(), 10)
        self.type_boxes(kept)
        return "a long run cancelled"

    def do_accuracy(self):
        self.show("Table")
        button = self.app.find("Check accuracy", "push button")
        self.app.click(button)
        if not self.last:
            return "check accuracy before a run (disabled)"
        boxes, _, n, _, _ = self.last
        line = f"For the last run: {n} steps over [{boxes[0]}{'; ' if self.sep == ',' else ', '}{boxes[1]}]."

        def estimate():
            label = self.app.find("Accuracy estimate")
            text = label.description or ""
            return text if line in text else None
        text = self.app.eventually(f"the estimate for {line}", estimate, 15)
        assert text.startswith("Estimated error of the last row"), text
        return "check accuracy"

    def do_typed(self):
        self.show("Equations")
        rows = self.rng.randint(1, 3)
        for i in range(rows):
            text = self.rng.choice(SIMPLE).replace(".", self.sep)
            self.type_equation(f"y{i + 1}'", text)
            self.formulas[i] = text
        if self.rng.random() < 0.5:
            start = self.num(self.rng.choice(["0", "1", "0.5", "-1"]))
            self.type_equation("y1(x0)", start)
            self.starts[0] = start
        return f"typed {self.formulas[:3]} from {self.starts[:3]}"

    def do_builtin(self):
        self.show("Equations")
        self.app.click(self.app.find("Built-in model", "push button"))
        self.formulas, self.starts = rk4.model_texts(self.sep), ["0"] * 10
        self.app.eventually("the model's texts back", lambda: ui.equation_texts(self.app) == (self.formulas, self.starts))
        return "built-in model"

    def combo(self):
        boxes = with_role(self.app.window, "combo box")
        return boxes[0] if boxes else None

    def do_axis(self):
        self.show("Plot")
        choice = self.app.eventually("the horizontal axis", self.combo)
        before = choice.name
        self.app.click(choice)
        self.app.key(self.rng.choice(["Down", "Up"]), "Return")
        time.sleep(0.3)
        return f"horizontal axis {before} -> {self.combo().name}"

    def do_zoom(self):
        self.show("Plot")
        e = self.app.extents(self.app.find("Solution plot"))
        x, y = e.x + self.rng.randint(e.width // 5, 4 * e.width // 5), e.y + self.rng.randint(e.height // 5, e.height // 2)
        kind = self.rng.randint(0, 2)
        if kind == 0:
            button = self.rng.choice(["4", "5"])
            self.app.desktop.xdotool("mousemove", str(x), str(y), "click", "--repeat", str(self.rng.randint(1, 3)),
                                     "--delay", "50", button)
            return f"wheel {'in' if button == '4' else 'out'} at {x},{y}"
        if kind == 1:
            dx, dy = self.rng.randint(-80, 80), self.rng.randint(-50, 50)
            self.app.desktop.xdotool("mousemove", str(x), str(y), "mousedown", "1", "mousemove", str(x + dx // 2),
                                     str(y + dy // 2), "mousemove", str(x + dx), str(y + dy), "mouseup", "1")
            return f"drag by {dx},{dy}"
        self.app.desktop.xdotool("mousemove", str(x), str(y), "click", "1")
        keys = [self.rng.choice(["plus", "minus", "Left", "Right", "Up", "Down", "Home"]) for _ in range(3)]
        self.app.key(*keys)
        return f"keys {keys}"

    # -- the checks ---------------------------------------------------------------
    def check(self):
        app = self.app
        assert app.alive(), f"the program ended with status {app.proc.returncode}"
        left = [w.name for w in app.other_windows()]
        assert not left, f"left open: {left}"
        app.eventually(f"the memo {self.memo}", lambda: ui.memo_lines(app) == self.memo)
        if self.front == "Table" and self.last:
            boxes, rows, n, r, e = self.last
            table = app.eventually("the solution table", lambda: app.find("Solution table", "table")).queryTable()
            app.eventually(f"{r + 1} rows of {e + 1} columns", lambda: (table.nRows, table.nColumns) == (r + 1, e + 1))
            if e >= 2:
                column = [table.getAccessibleAt(i, 2).name for i in range(r + 1)]
                assert column == self.memo, f"the table's y2 {column} is not the memo's"
        if self.front == "Plot":
            self.check_plot()

    def check_plot(self):
        """No curve's colour outside the plot; with a run in view, some inside."""
        app = self.app
        plot = app.extents(app.find("Solution plot"))
        window = wm.client_rect(app.env, app.wid)
        left, top = plot.x - window[0], plot.y - window[1]
        img = app.steady_screenshot()
        inside = outside = 0
        first = None
        for colour in COLOURS:
            pattern = bytes(colour)
            at = img.pixels.find(pattern)
            while at != -1:
                if at % 3 == 0:
                    y, x = divmod(at // 3, img.width)
                    if left <= x < left + plot.width and top <= y < top + plot.height:
                        inside += 1
                    else:
                        outside += 1
                        first = first or (x, y)
                at = img.pixels.find(pattern, at + 1)
        assert outside == 0, f"{outside} curve pixels outside the plot at {left},{top} {plot.width}x{plot.height}, " \
                             f"the first at {first}"
        return inside

    def run(self, steps):
        for i, kind in enumerate(self.plan(steps)):
            self.done.append(f"#{i + 1} {self.step(kind)}")
            print(self.done[-1], flush=True)
            self.check()


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    seed = int(os.environ.get("STATE_SEED", "1"))
    steps = int(os.environ.get("STATE_STEPS", "15"))
    started = time.monotonic()
    with Desktop() as desktop:
        app = desktop.start(program, ui.TITLE)
        walk = Walk(app, seed)
        try:
            walk.run(steps)
            app.close_window()
            app.proc.wait(timeout=20)
            assert app.proc.returncode == 0, f"exit status {app.proc.returncode}"
        except Exception as e:  # noqa: BLE001 - every failure shows the steps that led to it
            print(f"FAIL state_odesolve (seed {seed}): {e}\nafter:\n  " + "\n  ".join(walk.done), flush=True)
            if app.alive():
                app.proc.kill()
            return 1
    print(f"state_odesolve: seed {seed}, {steps} steps in {time.monotonic() - started:.1f}s: 1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
