"""One running program: its X window, its accessible tree, input to it, its
dialogs and its screenshots."""

import re
import subprocess
import typing

import pyatspi  # the system's, with the accessibility bus

from . import inputs, tree, wm
from .numbers import localized
from .ppm import Image
from .tree import ATSPI_ERRORS
from .waiting import DesktopError, wait_for


class Extents(typing.NamedTuple):
    """A place on the screen in device pixels; equal when they agree."""
    x: int
    y: int
    width: int
    height: int


class App:
    def __init__(self, desktop, proc, wid, name, title):
        self.pyatspi = pyatspi
        self.desktop, self.proc, self.wid, self.name, self.title = desktop, proc, wid, name, title
        self.env = desktop.env
        self.scale = desktop.scale  # device pixels per client coordinate
        self.root = wait_for(f"{name} in the accessibility tree", self._find_app, timeout=15)
        self.window = wait_for(f"the accessible window '{title}'",
                               lambda: self.top_level(title), timeout=10)
        # Input goes to the window once it is active and a control in it has the focus.
        wait_for(f"'{title}' active with a focused control",
                 lambda: self.window.getState().contains(pyatspi.STATE_ACTIVE) and self.focused_control(),
                 timeout=10)

    def _find_app(self):
        for app in tree.children(pyatspi.Registry.getDesktop(0)):
            try:
                if app.name == self.name and app.get_process_id() == self.proc.pid:
                    return app
            except ATSPI_ERRORS:
                continue
        return None

    @staticmethod
    def eventually(what, probe, timeout=5.0):
        """Polls probe until it returns something true: input is taken in when
        the program gets to it, which on a busy machine is not at once."""
        return wait_for(what, probe, timeout)

    def alive(self):
        return self.proc.poll() is None

    def number(self, text):
        """A number text written with "." as this session's locale shows it."""
        return localized(text, self.desktop.decimal)

    # -- the tree -----------------------------------------------------------
    def top_levels(self):
        return tree.children(self.root)

    def top_level(self, name):
        for w in self.top_levels():
            try:
                if w.name == name and tree.is_showing(w):
                    return w
            except ATSPI_ERRORS:
                continue
        return None

    def other_windows(self):
        """The showing top-levels other than the main window (dialogs, menus)."""
        out = []
        for w in self.top_levels():
            try:
                if tree.is_showing(w) and not (w.name == self.title and w.getRoleName() != "dialog"):
                    out.append(w)
            except ATSPI_ERRORS:  # a window closing under us
                continue
        return out

    def find(self, name, role=None, within=None):
        """The first accessible with this name (and role name)."""
        node = tree.find(within or self.window, name, role)
        if node is None:
            raise DesktopError(f"no control named {name!r}" + (f" ({role})" if role else ""))
        return node

    @staticmethod
    def text(acc):
        return tree.text(acc)

    def extents(self, acc):
        """Where acc is on the screen, in device pixels."""
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        f = self._tree_scale()
        return Extents(round(e.x * f), round(e.y * f), round(e.width * f), round(e.height * f))

    def _tree_scale(self):
        """Device pixels per unit of the accessibility tree's coordinates:
        Qt may report them unscaled, so they are set against the X window."""
        if getattr(self, "_tree_factor", None) is None:
            out = self.desktop.xdotool("getwindowgeometry", self.wid)
            width = int(re.search(r"Geometry: (\d+)x", out).group(1))
            extent = self.window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).width
            ratio = width / extent if extent > 0 else 1
            self._tree_factor = self.scale if abs(ratio - self.scale) < abs(ratio - 1) else 1
        return self._tree_factor

    # -- input --------------------------------------------------------------
    def click_at(self, x, y):
        inputs.click_at(self.env, x, y)

    def click(self, acc):
        e = self.extents(acc)
        self.click_at(e.x + e.width // 2, e.y + e.height // 2)

    def drag(self, start, end):
        """A left-button drag from start to end, (x, y) in device pixels."""
        inputs.drag(self.env, start, end)

    def type(self, text):
        inputs.type_text(self.env, text)

    def key(self, *names):
        """Presses the keys in turn; X delivers them in this order."""
        inputs.keys(self.env, *names)

    def numlock(self, on):
        """Sets Num Lock as the keyboard's lock key does."""
        inputs.set_numlock(self.env, on)

    def focused(self, acc):
        return acc.getState().contains(pyatspi.STATE_FOCUSED)

    def focused_control(self):
        """The control of the main window that has the keyboard focus, or None.
        A page tab says it has it while a control on its page does: that
        control, when there is one, is the one."""
        tab = None
        for node in tree.walk(self.window):
            try:
                if node is not self.window and self.focused(node):
                    if node.getRoleName() != "page tab":
                        return node
                    tab = tab or node
            except ATSPI_ERRORS:
                continue
        return tab

    def _same(self, a, b):
        try:
            return a is not None and b is not None and a.name == b.name and a.getRoleName() == b.getRoleName() \
                and self.extents(a) == self.extents(b)
        except ATSPI_ERRORS:
            return False

    def replace_text(self, acc, text):
        """Clicks into an edit box, selects all it holds and types the new text."""
        self.click(acc)
        self.key("ctrl+a", "BackSpace")
        self.type(text)

    # -- dialogs --------------------------------------------------------------
    def _showing_dialog(self, title=None):
        for w in self.top_levels():
            try:
                if w.name != self.title and tree.is_showing(w) \
                        and (title is None or w.name == title) and w.getRoleName() == "dialog":
                    return w
            except ATSPI_ERRORS:
                continue
        return None

    def wait_dialog(self, title=None, timeout=8):
        """The dialog once it shows and its text and buttons are all in the
        tree: two readings in a row agree on its title, buttons and number of
        texts, and there is a text and a button."""
        last = [None]

        def probe():
            acc = self._showing_dialog(title)
            if acc is None:
                return None
            try:
                d = Dialog(self, acc)
            except ATSPI_ERRORS:
                return None
            # A progress dialog's text changes as it goes: its shape, not
            # its words, must hold still.
            seen = (d.title, len(d.labels), len(d.texts), d.buttons)
            ready = d.buttons and (d.labels or d.texts) and seen == last[0]
            last[0] = seen
            return d if ready else None
        return wait_for(f"a dialog{' ' + repr(title) if title else ''}", probe, timeout)

    def no_dialog(self, timeout=5):
        """True when no dialog shows once the program has taken in the input
        so far. The proof that it has: the answered dialog is gone, and the
        main window takes the focus round trip Shift+Tab, Tab, which a modal
        dialog would keep from it."""
        try:
            wait_for("the dialog to go", lambda: self._showing_dialog() is None, timeout)
            start = wait_for("a focused control in the main window", self.focused_control, timeout)
            self.key("shift+Tab")
            wait_for("the focus to move back", lambda: self._showing_dialog() or (
                (lambda f: f is not None and not self._same(f, start))(self.focused_control())), timeout)
            if self._showing_dialog():
                return False
            self.key("Tab")
            wait_for("the focus to return", lambda: self._showing_dialog() or self._same(
                self.focused_control(), start), timeout)
        except DesktopError:
            return False
        return self._showing_dialog() is None

    # -- the window manager's view ------------------------------------------
    def x_window(self, title):
        """The X window of this program with this title."""
        return wm.x_window(self.env, self.proc.pid, title)

    def xprop(self, wid, prop):
        """A window property as xprop prints it after the '=' (None if unset)."""
        return wm.xprop(self.env, wid, prop)

    def offers_only_close(self, wid):
        return wm.offers_only_close(self.env, wid)

    def mapped(self, wid):
        return wm.mapped(self.env, wid)

    def minimize(self, wid):
        """Minimises the window as its title bar button does."""
        self.desktop.xdotool("windowminimize", wid)

    def restore(self, wid):
        """Brings a window back the way a task list does."""
        self.desktop.xdotool("windowactivate", wid)

    # -- screen ---------------------------------------------------------------
    def screenshot(self, wid=None):
        """The window's client area (or another window's of this program) as rows of (r, g, b)."""
        data = subprocess.run(["import", "-window", wid or self.wid, "-depth", "8", "ppm:-"], env=self.env,
                              capture_output=True, check=True).stdout
        img = Image.from_ppm(data)
        img.scale = self.scale
        return img

    def steady_screenshot(self, timeout=5):
        """A screenshot once drawing has stopped: two in a row agree."""
        last = [None]

        def probe():
            img = self.screenshot()
            same = last[0] is not None and img.pixels == last[0].pixels
            last[0] = img
            return img if same else None
        return wait_for("the window to stop changing", probe, timeout)

    def close_window(self):
        """Closes the window the way a user does: the window manager's Alt+F4."""
        self.desktop.xdotool("windowactivate", "--sync", self.wid)
        self.desktop.xdotool("key", "alt+F4")


class Dialog:
    def __init__(self, app, acc):
        self.app, self.acc = app, acc
        self.title = acc.name
        self.labels = []
        self.buttons = []
        self.texts = []
        for node in tree.walk(acc):
            role = node.getRoleName()
            if role == "push button":
                self.buttons.append(node.name)
            elif role == "label" and node.name:
                self.labels.append(node.name)
            elif role == "text":
                try:
                    self.texts.append(tree.text(node))
                except ATSPI_ERRORS:
                    pass
        self.text = "\n".join(self.labels + self.texts)

    def press(self, button):
        self.app.click(self.app.find(button, "push button", within=self.acc))

    def key(self, name):
        self.app.key(name)
