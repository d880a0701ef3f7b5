"""A seeded storm of random real input for one program, in a real X session.

    /usr/bin/python3 e2e/storm.py PROGRAM

Clicks at random points of whatever window has the focus (the main window or a
dialog), typed texts, keys and pastes from a pool, for STORM_SECONDS (default
50) or STORM_EVENTS events, from STORM_SEED (default 15). The main window is
never closed during the storm. At the end the dialogs still open are answered,
the program is checked where it shows what it holds, the window is closed with
the window manager's Alt+F4 and the program must exit with status 0 and leave
its sanitizer logs empty (when built with AddressSanitizer and
UndefinedBehaviorSanitizer). A failure prints the last events sent; the same
seed and STORM_EVENTS give the same sequence of events again."""

import collections
import functools
import glob
import math
import os
import random
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import agesort as agesort_ui, odesolve as odesolve_ui, rk4  # noqa: E402
from harness.session import Desktop  # noqa: E402
from harness.tree import ATSPI_ERRORS, walk, with_role  # noqa: E402
from harness.waiting import DesktopError  # noqa: E402

TITLES = {"odesolve": "Form1", "agesort": "Упорядоченный динамический список",
          "shapemove": "Objects - RECT and LINE"}

TEXTS = [
    # numbers of every shape
    "0", "-0", "2", "8", "3", "10", "50", "51", "0.5", ".5", "5.", "1,5", "+3", "-7", "1e3",
    "1e400", "-1e400", "1e-400", "1e308", "4.9e-324", "2147483648", "4294967296", "-2147483649",
    "99999999999999999999", "1000000000", "0x10", "1e", "--1", "nan", "inf", " 7 ",
    # Latin, Cyrillic, outside the Cyrillic code page, 25 characters, empty
    "abc", "Edit1", "Ж", "мужской", "женский", "ёЁ", "Привет мир", "€№", "ß", "中文", "Ωü",
    "ABCDEFGHIJKLMNOPQRSTUVWXY", "абвгдеёжзийклмнопрстуфхцч", "1234567890123456789012345", "",
]
PASTES = TEXTS[:8] + ["1\n2\n3", "мужской\nЖ\n", "0\n2\n8\n4\n3", "line one\r\nline two", "\t\t", "a" * 300]
KEYS = [
    "KP_1", "KP_2", "KP_3", "KP_4", "KP_5", "KP_6", "KP_7", "KP_8", "KP_9", "KP_0",
    "KP_End", "KP_Down", "KP_Next", "KP_Left", "KP_Begin", "KP_Right", "KP_Home", "KP_Up", "KP_Prior",
    "KP_Insert", "KP_Delete", "KP_Enter", "KP_Add", "KP_Subtract", "KP_Decimal", "Num_Lock",
    "Tab", "shift+Tab", "Left", "Right", "Up", "Down", "Home", "End", "Return", "Escape", "space",
    "ctrl+a", "ctrl+c", "ctrl+v", "ctrl+x", "ctrl+z", "ctrl+shift+z", "Delete", "BackSpace",
]
# kind, weight
KINDS = [("click", 34), ("type", 22), ("key", 34), ("paste", 10)]
RECENT = 40


def active_window(desktop, app):
    try:
        wid = desktop.xdotool("getactivewindow")
    except DesktopError:
        return app.wid
    return wid or app.wid


def geometry(desktop, wid):
    out = desktop.xdotool("getwindowgeometry", "--shell", wid)
    g = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])


def set_clipboard(desktop, text):
    # xclip stays behind to serve the selection until someone else takes it.
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode(), env=desktop.env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10, check=True)


class Storm:
    def __init__(self, desktop, app, seed):
        self.desktop, self.app = desktop, app
        self.rng = random.Random(seed)
        self.sent = collections.deque(maxlen=RECENT)
        self.count = 0
        self.line_breaks_pasted = False

    def next_event(self):
        """The event is drawn from the seed alone; where it lands depends on the
        windows at the time."""
        r = self.rng
        kind = r.choices([k for k, _ in KINDS], [w for _, w in KINDS])[0]
        if kind == "click":
            # Uniform points find every part of a window; points inside one of
            # the controls there are at the time reach the small ones as often
            # as the big ones.
            target = r.choices(["main", "active", "control"], [20, 40, 40])[0]
            if target == "control":
                return (kind, target, round(r.random(), 4), round(r.random(), 4), round(r.random(), 4), 1)
            button, repeat = r.choices([(1, 1), (1, 2), (3, 1)], [80, 12, 8])[0]
            return (kind, target, round(r.random(), 4), round(r.random(), 4), button, repeat)
        if kind == "type":
            return (kind, r.choice(TEXTS))
        if kind == "key":
            return (kind, r.choice(KEYS))
        return (kind, r.choice(PASTES))

    def send(self, event):
        kind = event[0]
        where = ""
        if kind == "click" and event[1] == "control":
            _, target, fc, fx, fy, button = event
            controls = controls_in(self.app, front_window(self.app))
            if not controls:
                self.sent.append(f"#{self.count + 1} {event!r}: no control showing")
                self.count += 1
                return
            name, (x, y, w, h) = controls[min(int(fc * len(controls)), len(controls) - 1)]
            px, py = x + min(int(fx * w), w - 1), y + min(int(fy * h), h - 1)
            where = f" at {px},{py} in {name}"
            self.desktop.xdotool("mousemove", str(px), str(py), "sleep", "0.03", "click", str(button))
        elif kind == "click":
            _, target, fx, fy, button, repeat = event
            wid = self.app.wid if target == "main" else active_window(self.desktop, self.app)
            try:
                x, y, w, h = geometry(self.desktop, wid)
            except DesktopError:
                x, y, w, h = geometry(self.desktop, self.app.wid)
            px, py = x + min(int(fx * w), w - 1), y + min(int(fy * h), h - 1)
            where = f" at {px},{py}"
            self.desktop.xdotool("mousemove", str(px), str(py), "sleep", "0.03",
                                 "click", "--repeat", str(repeat), "--delay", "60", str(button))
        elif kind == "type":
            if event[1]:
                self.desktop.xdotool("type", "--delay", "12", "--", event[1])
        elif kind == "key":
            self.desktop.xdotool("key", event[1])
        else:
            set_clipboard(self.desktop, event[1])
            self.line_breaks_pasted |= "\n" in event[1] or "\r" in event[1]
            self.desktop.xdotool("key", "ctrl+v")
        self.count += 1
        self.sent.append(f"#{self.count} {event!r}{where}")

    def run(self, seconds, max_events):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and (max_events is None or self.count < max_events):
            if not self.app.alive():
                raise AssertionError(f"the program ended during the storm with status {self.app.proc.returncode}")
            self.send(self.next_event())
            time.sleep(self.rng.uniform(0.01, 0.05))


def front_window(app):
    """The accessible of the dialog or menu in front, else of the main window."""
    windows = app.other_windows()
    return windows[-1] if windows else app.window


def controls_in(app, top, limit=300):
    """(name, extents) of the showing controls under top, in tree order."""
    found = []
    for node in walk(top, limit=limit):
        try:
            if node is not top and node.getState().contains(app.pyatspi.STATE_SHOWING):
                role = node.getRoleName()
                if not node.childCount or role in ("push button", "text", "page tab", "combo box", "spin button"):
                    e = app.extents(node)
                    if e.width > 0 and e.height > 0:
                        found.append((f"{role} {node.name!r}", (e.x, e.y, e.width, e.height)))
        except ATSPI_ERRORS:  # a control going away under us
            continue
    return found


# -- the end of the storm ----------------------------------------------------------

def answer_dialogs(app, rounds=30):
    """Cancel or OK on every dialog left open, one after the other, as a user
    clearing the screen would; fails if they keep coming."""
    # A context menu (and its submenu) is not in the tree but holds the
    # keyboard; Escape closes it, and elsewhere answers Cancel or does nothing.
    for _ in range(3):
        app.key("Escape")
        time.sleep(0.3)
    quiet = 0
    answered = []
    for _ in range(rounds):
        windows = app.other_windows()
        if not windows:
            quiet += 1
            if quiet >= 3:
                return answered
            time.sleep(0.4)
            continue
        quiet = 0
        w = windows[-1]
        answered.append(w.name or w.getRoleName())
        try:
            byname = {b.name: b for b in with_role(w, "push button")}
        except ATSPI_ERRORS:  # it closed by itself meanwhile
            continue
        choice = byname.get("Cancel") or byname.get("OK") or next(iter(byname.values()), None)
        try:
            if choice is not None:
                app.click(choice)
            else:
                app.key("Escape")  # a context menu
        except ATSPI_ERRORS + (DesktopError,):  # it closed by itself meanwhile
            pass
        time.sleep(0.3)
    raise AssertionError(f"dialogs still open after {rounds} answers: {[w.name for w in app.other_windows()]}")


def cp1251(text):
    return text.encode("cp1251", errors="strict")


RUSSIAN = {chr(c) for c in range(0x410, 0x450)} | {"ё", "Ё"}


def fits_cp1251(text):
    try:
        return bool(cp1251(text)) or text == ""
    except UnicodeEncodeError:
        return False


def ordered_split(lines, alone=(), joins=True):
    """Whether the lines can be read as entries "age sex", split at one of
    their spaces, with the ages in descending byte order. With joins, an entry
    may run over several lines (a pasted text brings line breaks of its own);
    the lines numbered in alone are entries of their own, split at their first
    space."""
    raw = [cp1251(line) for line in lines]
    alone = set(alone)

    @functools.lru_cache(maxsize=None)
    def fits(i, previous):
        if i == len(raw):
            return True
        if i in alone:
            ends = [i + 1]
        else:
            ends = range(i + 1, len(raw) + 1) if joins else [i + 1]
        for j in ends:
            if any(n in alone for n in range(i + 1, j)):
                break
            entry = b"\n".join(raw[i:j])
            splits = [entry.index(b" ")] if i in alone else [k for k in range(len(entry)) if entry[k] == 0x20]
            for k in splits:
                if (previous is None or entry[:k] <= previous) and fits(j, entry[:k]):
                    return True
        return False

    return fits(0, None)


KNOWN = (("ЯЯ", "мужской"), ("50", "Ж"), ("5", "М"))  # in descending byte order, no space in an age


def check_agesort(app, storm):
    s = agesort_ui
    # A few persons from the pool, so that the order is tried on such texts
    # even when the storm's own were all removed, then the known ones.
    # Texts the keyboard types for sure: xdotool has keys of their own only
    # for ASCII and the Russian letters, and may lose a character it types by
    # remapping a key (a "€" or a "№").
    fit = [t for t in TEXTS if fits_cp1251(t) and all(" " <= c <= "~" or c in RUSSIAN for c in t)]
    for _ in range(4):
        s.add(app, storm.rng.choice(fit), storm.rng.choice(fit))
    for age, pol in reversed(KNOWN):
        s.add(app, age, pol)
    s.press(app, "Показать")
    d = app.wait_dialog("agesort")
    text = d.acc.description or d.text
    d.press("OK")
    assert text.startswith("Список:\n"), text
    lines = text[len("Список:\n"):].split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    known = [f"{age} {pol}" for age, pol in KNOWN]
    at = {}
    for i, line in enumerate(lines):
        if line in known:
            at.setdefault(line, i)
    where = [at.get(k) for k in known]
    assert None not in where and where == sorted(where), f"the persons added last are not listed in order: {lines!r}"
    joins = storm.line_breaks_pasted
    print(f"agesort listing: {len(lines)} lines", flush=True)
    assert ordered_split(lines, at.values(), joins), \
        f"the listing is not in descending byte order of age ({'entries may span lines' if joins else 'one per line'}): {lines!r}"


def rerun_what_was_left(app, storm):
    """Button1 once more on the texts the storm left. Where they are numbers
    and formulas computed here, the memo must then hold their reference; where
    a box comes up instead, the memo must be as it was."""
    s, sep = odesolve_ui, app.desktop.decimal
    boxes = [app.text(app.find(name, "text")) for name in s.FIELDS]
    s.show_equations(app)
    formulas, starts = s.equation_texts(app)
    before = s.memo_lines(app)
    values = [rk4.number(b, sep) for b in boxes]
    expected = None
    if None not in values:
        lo, hi = values[:2]
        n, r, e = (math.trunc(v) for v in values[2:])
        system = rk4.read_system(formulas, starts, e, sep) if 1 <= e <= 10 else None
        if system is not None and 1 <= r <= min(n, 50) and lo != hi and n <= 100000:
            try:
                expected = rk4.memo_lines(rk4.solve(lo, hi, n, r, e, *system), sep)
            except (ArithmeticError, ValueError):  # a fault: the program says so in a box
                expected = None
    s.run(app)
    if expected is not None:
        app.eventually(f"the reference of {boxes} in the memo", lambda: s.memo_lines(app) == expected, 30)
        assert app.no_dialog(), "a box after a run computed here"
        return f"{boxes}: the memo holds their reference"
    try:
        box = app.wait_dialog("odesolve", timeout=5)
    except DesktopError:  # no box: it ran
        return f"{boxes}: ran, not computed here"
    box.press("Cancel" if "Cancel" in box.buttons else "OK")
    app.eventually("the box answered", lambda: not app.other_windows(), 10)
    assert s.memo_lines(app) == before, f"the memo changed under {box.text!r} for {boxes}: {s.memo_lines(app)!r}"
    return f"{boxes}: {box.text!r} answered, the memo kept"


def check_odesolve(app, storm):
    s, sep = odesolve_ui, app.desktop.decimal
    print(f"odesolve: the storm's own texts: {rerun_what_was_left(app, storm)}", flush=True)
    # The built-in model back first (the storm may have retyped the equations),
    # pressed through its action: the storm may have scrolled it out of sight.
    s.show_equations(app)
    app.find("Built-in model", "push button").queryAction().doAction(0)
    app.eventually("the built-in model's texts back",
                   lambda: s.equation_texts(app) == (rk4.model_texts(sep), ["0"] * 10))
    r = storm.rng
    lo = r.choice(["0", "-1", "0.5"])
    hi = rk4.general(float(lo) + r.choice([0.5, 2, 3, -1]))
    n = r.choice([8, 25, 100, 1000])
    inputs = [lo, hi, str(n), str(r.randint(1, min(n, 50))), str(r.randint(1, 3))]
    s.fill(app, *(app.number(t) for t in inputs))
    s.run(app)
    expected = rk4.memo_lines(rk4.solve(float(lo), float(hi), n, int(inputs[3]), int(inputs[4])), sep)
    app.eventually(f"the built-in model's reference for {inputs} in the memo",
                   lambda: s.memo_lines(app) == expected, 30)
    # A typed system, its x on the grid: y1' = x, y2' = y1 - y2 from y2 = 1.
    for name, text in (("y1'", "x"), ("y2'", "y1 - y2"), ("y2(x0)", "1")):
        s.type_equation(app, name, text)
    inputs[4] = "2"
    s.fill(app, *(app.number(t) for t in inputs))
    s.run(app)
    formulas, starts = rk4.read_system(["x", "y1 - y2"] + ["0"] * 8, ["0", "1"] + ["0"] * 8, 2)
    expected = rk4.memo_lines(rk4.solve(float(lo), float(hi), n, int(inputs[3]), 2, formulas, starts), sep)
    app.eventually(f"the typed system's reference for {inputs} in the memo",
                   lambda: s.memo_lines(app) == expected, 30)
    # A refused run keeps it.
    s.fill(app, *(app.number(t) for t in [lo, lo] + inputs[2:]))
    s.run(app)
    box = app.wait_dialog("odesolve")
    assert "LowLimit and UpperLimit must differ." in box.labels, box.labels
    box.press("OK")
    assert app.no_dialog()
    assert s.memo_lines(app) == expected, f"a refused run changed the memo: {s.memo_lines(app)!r}"


CHECKS = {"agesort": check_agesort, "odesolve": check_odesolve}


# What the sanitizers write when they report.
REPORT = re.compile(r"ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error: |^SUMMARY: \w+Sanitizer")


def sanitizer_reports(logs, stderr_path):
    """The non-empty log_path files, and any report on the program's standard
    error: with both runtimes loaded (GCC) the reports bypass log_path."""
    out = []
    for path in sorted(glob.glob(os.path.join(logs, "*"))):
        with open(path, errors="replace") as f:
            body = f.read()
        if body.strip():
            out.append(f"--- {os.path.basename(path)}\n{body}")
    if os.path.exists(stderr_path):
        with open(stderr_path, errors="replace") as f:
            body = f.read()
        if any(REPORT.search(line) for line in body.splitlines()):
            out.append(f"--- standard error\n{body}")
    return out


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    name = os.path.basename(program)
    if name not in TITLES or not os.access(program, os.X_OK):
        print(f"{program} is not one of {sorted(TITLES)}")
        return 2
    seconds = float(os.environ.get("STORM_SECONDS", "50"))
    seed = int(os.environ.get("STORM_SEED", "15"))
    max_events = int(os.environ["STORM_EVENTS"]) if os.environ.get("STORM_EVENTS") else None
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

    with Desktop() as desktop:
        logs = os.path.join(desktop.tmp, "sanitizers")
        stderr_path = os.path.join(desktop.tmp, name + ".log")  # where the desktop puts its output
        os.makedirs(logs)
        env = desktop.env
        env["ASAN_OPTIONS"] = f"halt_on_error=1:detect_leaks=1:log_path={logs}/asan"
        env["UBSAN_OPTIONS"] = f"halt_on_error=1:print_stacktrace=1:log_path={logs}/ubsan"
        env["LSAN_OPTIONS"] = f"suppressions={here}/tools/sanitizers/lsan.supp"
        print(f"storm {name}: seed {seed}, {seconds:g}s" + (f", at most {max_events} events" if max_events else ""),
              flush=True)
        app = desktop.start(program, TITLES[name], timeout=60)
        storm = Storm(desktop, app, seed)
        started = time.monotonic()
        try:
            storm.run(seconds, max_events)
            print(f"storm {name}: {storm.count} events in {time.monotonic() - started:.1f}s", flush=True)
            assert app.alive(), f"the program ended with status {app.proc.returncode}"
            left = answer_dialogs(app)
            print(f"storm {name}: answered what was left open: {left or 'nothing'}", flush=True)
            if name in CHECKS:
                CHECKS[name](app, storm)
                answer_dialogs(app)
            app.close_window()
            try:
                app.proc.wait(timeout=60)
            except subprocess.TimeoutExpired:
                raise AssertionError("the program did not end within 60s of Alt+F4")
            assert app.proc.returncode == 0, f"exit status {app.proc.returncode} after Alt+F4"
            reports = sanitizer_reports(logs, stderr_path)
            assert not reports, "the sanitizers reported:\n" + "\n".join(reports)
        except Exception as e:  # noqa: BLE001 - every failure shows how to replay it
            print(f"FAIL storm {name}: {e}", flush=True)
            for line in sanitizer_reports(logs, stderr_path):
                print(line)
            print(f"after {storm.count} events (seed {seed}; replay with STORM_SEED={seed} "
                  f"STORM_EVENTS={storm.count}); the last sent:")
            for line in storm.sent:
                print("  " + line)
            if app.alive():
                app.proc.kill()
            return 1
    print(f"storm {name}: 1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
