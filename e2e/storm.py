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
import glob
import itertools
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
from harness.tree import ATSPI_ERRORS, children, walk, with_role  # noqa: E402
from harness.waiting import DesktopError, wait_for  # noqa: E402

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


KNOWN = (("ЯЯ", "мужской"), ("50", "Ж"), ("5", "М"))  # in descending byte order, no space in an age

# -- agesort: a storm that lets the list grow, with a model of it -------------------
#
# Besides the random input, agesort's storm adds persons in batches, removes
# them (by their typed texts, or highlighted in the list by a click and keys,
# then Delete), removes everyone now and then and shows the list, answering the
# dialogs itself and checking their texts. Before each of these it settles: the
# dialogs the random input left are answered with Escape (which never removes
# anyone), the window is shown to have taken in all input so far, and after
# random input the list is read back through Show (its count checked against the
# list in the window's accessibility tree), so that what the random input added
# or removed joins the model, each person at the place the model itself gives
# it. At the end Show must list exactly the model.

AGESORT_KINDS = [("random", 70), ("add", 20), ("remove", 4), ("pick_delete", 3), ("show", 1.5), ("remove_all", 0.4)]
AGES = ["9", "10", "100", "1", "0", "09", "99", "", "20", "2", "3 0", "5 ", "ЯЯ", "ёж", "Ёж", "я", "а", "Z", "z",
        "двадцать", "12345678901234567890", "жжжжжжжжжжжжжжжжжжжж", "~"]
POLS = ["М", "Ж", "мужской", "женский", "", "x y", "мужскоймужскоймужско", "Ё"]
TYPABLE = "0123456789 abcxyzXYZ~-.абвжяАБВЖЯёЁ"


def typable(text):
    return all(" " <= c <= "~" or c in RUSSIAN for c in text)


def person_text(r, pool, person_pool):
    """A text the keyboard types for sure: one of the list's edge cases, one the
    list holds already (duplicates, the same age with another sex), a number
    or a few random characters."""
    kind = r.random()
    if kind < 0.25 and person_pool:
        return person_pool[min(int(r.random() * len(person_pool)), len(person_pool) - 1)]
    if kind < 0.5:
        return r.choice(pool)
    if kind < 0.8:
        return str(r.randint(0, 1000))
    return "".join(r.choice(TYPABLE) for _ in range(r.randint(0, 20)))


def listing_line(age, pol):
    return f"{age} {pol}"


def splits(line):
    """The (age, sex) a line "age sex" can stand for: a space parts them, each
    at most the 20 characters the list keeps."""
    return [(line[:k], line[k + 1:]) for k, c in enumerate(line) if c == " " and k <= 20 and len(line) - k - 1 <= 20]


class AgesortStorm(Storm):
    def __init__(self, desktop, app, seed):
        super().__init__(desktop, app, seed)
        self.model = []  # (age, sex) in the order the list must keep
        self.made = collections.Counter()  # what was made effective, by whom
        self.random_since = False  # random input sent since the model was last read back
        self.main_controls = None  # (the window's geometry, its controls)

    # -- the model ------------------------------------------------------------
    def insert(self, age, pol, model=None):
        """Before the first person whose age is smaller or equal, in bytes."""
        model = self.model if model is None else model
        key = cp1251(age)
        at = next((i for i, (a, _) in enumerate(model) if cp1251(a) <= key), len(model))
        model.insert(at, (age, pol))

    def remove_first(self, age, pol):
        self.model.remove((age, pol))  # the first match, as the list's Find

    def lines(self, model=None):
        return [listing_line(a, p) for a, p in (self.model if model is None else model)]

    # -- events ----------------------------------------------------------------
    def next_event(self):
        r = self.rng
        kind = r.choices([k for k, _ in AGESORT_KINDS], [w for _, w in AGESORT_KINDS])[0]
        if kind == "random":
            return super().next_event()
        answer = r.choices(["OK", "Cancel", "Escape"], [70, 15, 15])[0]
        if kind == "add":
            ages = [a for a, _ in self.model]
            pols = [p for _, p in self.model]
            batch = tuple((person_text(r, AGES, ages), person_text(r, POLS, pols)) for _ in range(r.randint(10, 40)))
            return (kind, batch)
        if kind == "remove":
            return (kind, round(r.random(), 4), r.random() < 0.2, answer)
        if kind == "pick_delete":
            keys = tuple(r.choice(["Up", "Down", "Home", "End", "Prior", "Next"]) for _ in range(r.randint(1, 4)))
            return (kind, round(r.random(), 4), keys, answer)
        if kind == "remove_all":
            return (kind, answer)
        return (kind,)

    def send(self, event):
        kind = event[0]
        if kind not in ("add", "remove", "pick_delete", "show", "remove_all"):
            self.random_since = True
            if kind == "click" and event[1] == "control":
                return self.click_control(event)
            return super().send(event)
        self.count += 1
        self.sent.append(f"#{self.count} {event!r} with {len(self.model)} persons")
        self.settle()
        self.random_since = False
        getattr(self, "do_" + kind)(*event[1:])

    def click_control(self, event):
        """As the storm's click on a control, but with the list as one control
        rather than hundreds of items, and the main window's controls read once
        for each place and size of the window."""
        _, _, fc, fx, fy, button = event
        top = front_window(self.app)
        if top is self.app.window or top.name == self.app.title and top.getRoleName() != "dialog":
            where = geometry(self.desktop, self.app.wid)
            if self.main_controls is None or self.main_controls[0] != where:
                self.main_controls = (where, controls_but_items(self.app, self.app.window))
            controls = self.main_controls[1]
        else:
            controls = controls_but_items(self.app, top)
        self.count += 1
        if not controls:
            self.sent.append(f"#{self.count} {event!r}: no control showing")
            return
        name, (x, y, w, h) = controls[min(int(fc * len(controls)), len(controls) - 1)]
        px, py = x + min(int(fx * w), w - 1), y + min(int(fy * h), h - 1)
        self.desktop.xdotool("mousemove", str(px), str(py), "sleep", "0.03", "click", str(button))
        self.sent.append(f"#{self.count} {event!r} at {px},{py} in {name}")

    # -- settling: the random input's effects read back ---------------------------
    def settle(self):
        """Answers what the random input left open with Escape, then clicks
        into the box that has not the focus and waits for it to take it: X
        delivers input in order and a modal dialog keeps the click away, so the
        window has then taken in all input so far and nothing more will come."""
        app = self.app
        for _ in range(20):
            for _ in range(20):
                if not app.other_windows():
                    break
                app.key("Escape")  # Cancel on a warning, OK on a report, closes a menu
                time.sleep(0.1)
            if not app.focused_control():  # a click outside took the focus away
                self.desktop.xdotool("windowactivate", "--sync", app.wid)
            _, age_box, pol_box = self.boxes_ready()
            target = pol_box if app.focused(age_box) else age_box
            app.click(target)
            try:
                wait_for("the click taken in", lambda: app.focused(target) or app.other_windows(), 3)
            except DesktopError:
                continue
            if app.focused(target) and not app.other_windows():
                break
        else:
            raise AssertionError(f"the window does not settle: {[w.name for w in app.other_windows()]}")
        if self.random_since:
            lines = self.shown_lines()
            count = the_list(app).childCount
            assert count == len(lines), f"the list in the window holds {count} persons, Show lists {len(lines)}"
            self.reconcile(lines)
            self.random_since = False

    def reconcile(self, lines):
        """Takes into the model what the random input added or removed, as the
        list read back shows: a person missing is taken out, a new one put in at
        the model's own place. A new line that more than one space could part is
        given the parting under which the model reads as the list does."""
        have, now = collections.Counter(self.lines()), collections.Counter(lines)
        for line, n in (have - now).items():
            for _ in range(n):
                self.model.pop(self.lines().index(line))
                self.made["removed by the random input"] += 1
        new = []
        left = now - have
        # Bottom up, so that new persons of one age stand as the list shows them.
        for line in reversed(lines):
            if left[line] > 0:
                left[line] -= 1
                new.append(splits(line) or [(line, "")])
        chosen = None
        for combo in itertools.islice(itertools.product(*new), 512):
            trial = list(self.model)
            for age, pol in combo:
                self.insert(age, pol, trial)
            if chosen is None or self.lines(trial) == lines:
                chosen = trial
                if self.lines(trial) == lines:
                    break
        if chosen is not None:
            self.made["added by the random input"] += len(new)
            self.model = chosen

    # -- what the storm does on purpose -------------------------------------------
    def boxes_ready(self):
        s = agesort_ui
        age_box, pol_box = self.app.find("ВОЗРАСТ", "text"), self.app.find("ПОЛ", "text")
        return s, age_box, pol_box

    def do_add(self, batch):
        """Return in ВОЗРАСТ goes to ПОЛ, Return there adds: a batch is typed
        without a pause."""
        app = self.app
        _, age_box, pol_box = self.boxes_ready()
        app.replace_text(pol_box, "")
        app.replace_text(age_box, "")
        app.eventually("the boxes emptied", lambda: agesort_ui.boxes(app) == ("", ""))
        self.desktop.xdotool("type", "--delay", "6", "--", "".join(f"{a}\r{p}\r" for a, p in batch))
        for age, pol in batch:
            self.insert(age, pol)
        expected = len(self.model)
        app.eventually(f"{len(batch)} persons added, {expected} in the list",
                       lambda: the_list(app).childCount == expected and agesort_ui.boxes(app) == ("", ""), 30)
        self.made["added"] += len(batch)

    def answer_warning(self, d, answer):
        if answer == "Escape":
            d.key("Escape")
        else:
            d.press(answer)

    def do_remove(self, which, missing, answer):
        app, s = self.app, agesort_ui
        if not self.model:
            age, pol = "1", "М"
        else:
            age, pol = self.model[min(int(which * len(self.model)), len(self.model) - 1)]
            if missing:
                pol = next(p for p in (pol + "ъ", pol[:-1] + "ъ", "ъ" * 20, "ы" * 20)
                           if len(p) <= 20 and (age, p) not in self.model)
        s.person(app, age, pol)
        s.press(app, "Удалить")
        if not self.model:
            d = app.wait_dialog("Error")
            assert d.labels == ["Список пустой!"], d.labels
            d.press("OK")
            return
        if (age, pol) not in self.model:
            d = app.wait_dialog("Error")
            assert d.labels == [f"Узел\nВозраст: {age}\nПол: {pol}\nв списке не найден."], d.labels
            d.press("OK")
            return
        self.removed_after_warning(age, pol, answer)

    def removed_after_warning(self, age, pol, answer):
        app = self.app
        d = app.wait_dialog("Warning")
        assert d.labels == ["Узел будет удален из списка!"] and d.buttons == ["OK", "Cancel"], (d.labels, d.buttons)
        self.answer_warning(d, answer)
        if answer != "OK":
            return
        d = app.wait_dialog("Information")
        assert d.labels == [f"Узел\nВозраст: {age}\nПол: {pol}\nудален из списка. "], d.labels
        d.press("OK")
        self.remove_first(age, pol)
        expected = len(self.model)
        app.eventually(f"one person removed, {expected} in the list", lambda: the_list(app).childCount == expected)
        self.made["removed"] += 1

    def do_pick_delete(self, where, keys, answer):
        """A click on a person in view, keys that move the highlight, Delete:
        the person the boxes then show is the one that goes."""
        app = self.app
        if not self.model:
            return
        _, age_box, pol_box = self.boxes_ready()
        app.replace_text(pol_box, "")
        app.replace_text(age_box, "")
        box = app.extents(the_list(app))
        app.click_at(box.x + box.width // 3, box.y + 4 + int(where * (box.height - 8)))
        app.key(*keys, "Delete")
        try:
            d = app.wait_dialog("Warning", timeout=3)
        except DesktopError:
            return  # no one highlighted (a click below the last person, keys that did not move)
        assert d.labels == ["Узел будет удален из списка!"], d.labels
        age, pol = agesort_ui.boxes(app)  # the modal warning holds them
        assert (age, pol) in self.model, f"the boxes show {(age, pol)!r}, which the list does not hold"
        self.answer_warning(d, answer)
        if answer != "OK":
            return
        d = app.wait_dialog("Information")
        assert d.labels == [f"Узел\nВозраст: {age}\nПол: {pol}\nудален из списка. "], d.labels
        d.press("OK")
        self.remove_first(age, pol)
        expected = len(self.model)
        app.eventually(f"one person removed, {expected} in the list", lambda: the_list(app).childCount == expected)
        self.made["removed by Delete in the list"] += 1

    def do_remove_all(self, answer):
        app = self.app
        agesort_ui.press(app, "Удалить весь список")
        if not self.model:
            d = app.wait_dialog("Error")
            assert d.labels == ["Список пустой!"], d.labels
            d.press("OK")
            return
        d = app.wait_dialog("Warning")
        assert d.labels == ["Весь список будет удалён!"] and d.buttons == ["OK", "Cancel"], (d.labels, d.buttons)
        self.answer_warning(d, answer)
        if answer != "OK":
            return
        d = app.wait_dialog("Information")
        assert d.labels == ["Список удалён!"], d.labels
        d.press("OK")
        self.made["removed by Удалить весь список"] += len(self.model)
        self.model = []

    def shown_lines(self):
        """The persons as Show lists them."""
        app = self.app
        agesort_ui.press(app, "Показать")
        d = app.wait_dialog("agesort")
        text = d.acc.description or d.text
        d.press("OK")
        if text == "В списке нет элементов.":
            return []
        assert text.startswith("Список:\n"), text
        shown = text[len("Список:\n"):].split("\n")
        if shown and shown[-1] == "":
            shown.pop()
        assert shown, "Show lists no one under its header"
        return shown

    def do_show(self):
        shown = self.shown_lines()
        if shown != self.lines():
            first = next((i for i, (a, b) in enumerate(zip(shown, self.lines())) if a != b),
                         min(len(shown), len(self.model)))
            raise AssertionError(f"Show lists {len(shown)} persons, the model holds {len(self.model)}; from row {first} "
                                 f"Show has {shown[first:first + 3]!r}, the model {self.lines()[first:first + 3]!r}")
        self.made["shown and checked"] += 1


def the_list(app):
    return app.find("Список персон", "list")


def controls_but_items(app, top):
    """(name, extents) of the showing controls under top, a list counting as one."""
    found = []
    queue = collections.deque(children(top))
    while queue:
        node = queue.popleft()
        try:
            if not node.getState().contains(app.pyatspi.STATE_SHOWING):
                continue
            role = node.getRoleName()
            if role == "list" or not node.childCount or role in ("push button", "text"):
                e = app.extents(node)
                if e.width > 0 and e.height > 0:
                    found.append((f"{role} {node.name!r}", (e.x, e.y, e.width, e.height)))
            if role != "list":
                queue.extend(children(node))
        except ATSPI_ERRORS:  # a control going away under us
            continue
    return found


def check_agesort(app, storm):
    """Show lists exactly the persons the model holds, in its order; a few known
    persons added last, so that the order is tried even when the storm's own were
    all removed."""
    storm.settle()
    fit = [t for t in TEXTS if fits_cp1251(t) and typable(t) and len(t) <= 20]
    storm.do_add(tuple((storm.rng.choice(fit), storm.rng.choice(fit)) for _ in range(4)) + tuple(reversed(KNOWN)))
    storm.settle()
    storm.do_show()
    print(f"agesort listing: {len(storm.model)} persons; made effective: "
          + ", ".join(f"{n} {what}" for what, n in sorted(storm.made.items())), flush=True)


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
STORMS = {"agesort": AgesortStorm}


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
        storm = STORMS.get(name, Storm)(desktop, app, seed)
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
