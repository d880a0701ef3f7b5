"""A small desktop for the end-to-end tests: an X server (Xvfb) with a window
manager, a session bus with the accessibility bus, and the program under test
started as a user would start it. Input is real X input (xdotool); what the
user sees is read back through the accessibility tree and from screenshots.

Every process started here is ended when the desktop closes, also when a test
fails or the run is interrupted."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import typing


class DesktopError(Exception):
    pass


def scale_factor():
    """The programs' scale (QT_SCALE_FACTOR), from E2E_SCALE: 1 unless set."""
    value = os.environ.get("E2E_SCALE", "1")
    try:
        scale = float(value)
    except ValueError:
        raise DesktopError(f"E2E_SCALE must be a number, not {value!r}") from None
    if not 1 <= scale <= 4:
        raise DesktopError(f"E2E_SCALE must be from 1 to 4, not {value}")
    return int(scale) if scale.is_integer() else scale


def _wait_for(what, probe, timeout=10.0, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise DesktopError(f"timed out after {timeout:.0f}s waiting for {what}")
        time.sleep(interval)


class Desktop:
    def __init__(self):
        self.processes = []
        self.env = dict(os.environ)
        self.tmp = tempfile.mkdtemp(prefix="e2e-desktop-")
        self.scale = scale_factor()

    # -- life cycle -------------------------------------------------------
    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _spawn(self, argv, **kw):
        log = open(os.path.join(self.tmp, os.path.basename(argv[0]) + ".log"), "ab")
        proc = subprocess.Popen(argv, env=kw.pop("env", self.env), stdout=log, stderr=log,
                                stdin=subprocess.DEVNULL, start_new_session=True, **kw)
        self.processes.append(proc)
        return proc

    def _start(self):
        for tool in ("Xvfb", "openbox", "xdotool", "xprop", "xset", "xmodmap", "dbus-daemon", "import"):
            if not shutil.which(tool):
                raise DesktopError(f"{tool} is not installed (scripts/setup.sh installs it)")
        # Xvfb picks a free display and tells us which.
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                 f"{round(1280 * self.scale)}x{round(1024 * self.scale)}x24",
                                 "-nolisten", "tcp", "-noreset"], pass_fds=(write_fd,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                stdin=subprocess.DEVNULL, start_new_session=True)
        self.processes.append(xvfb)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            display = f.readline().strip()
        if not display:
            raise DesktopError("Xvfb did not start")
        env = self.env
        env["DISPLAY"] = ":" + display
        env["XDG_RUNTIME_DIR"] = self.tmp
        env["QT_QPA_PLATFORM"] = "xcb"
        env["LC_ALL"] = env["LANG"] = "C.UTF-8"  # the tests type and read "." as the decimal separator
        env["QT_SCALE_FACTOR"] = str(self.scale)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_ACCESSIBILITY"] = "1"
        env["NO_AT_BRIDGE"] = "0"
        env.pop("QT_QPA_PLATFORMTHEME", None)

        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             env=env, capture_output=True, text=True, check=True)
        address, pid = bus.stdout.split()[:2]
        self.bus_pid = int(pid)
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        os.environ.update({k: env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})

        self._spawn(["openbox", "--sm-disable"])
        launcher = "/usr/libexec/at-spi-bus-launcher"
        if not os.path.exists(launcher):
            raise DesktopError("at-spi-bus-launcher is missing (package at-spi2-core)")
        self._spawn([launcher, "--launch-immediately"])
        _wait_for("the window manager", self._wm_running, timeout=10)
        self._map_cyrillic()

    def _map_cyrillic(self):
        """Puts the Russian letters on keys of their own, as a Russian layout
        would. Otherwise xdotool types each through a keycode it remaps and
        restores at once, and a program may read the key after the restore."""
        keymap = subprocess.run(["xmodmap", "-pke"], env=self.env, capture_output=True,
                                text=True, check=True).stdout
        # Keys past 150 carry media and vendor keysyms nobody types here.
        spare = [int(line.split()[1]) for line in keymap.splitlines()
                 if line.startswith("keycode") and int(line.split()[1]) >= 150]
        letters = [0x430 + i for i in range(32)] + [0x451]  # а..я and ё
        if len(spare) < len(letters):
            raise DesktopError("not enough keys for the Cyrillic letters")
        lines = [f"keycode {code} = U{lower:04X} U{lower - 0x20 if lower != 0x451 else 0x401:04X}"
                 for code, lower in zip(spare, letters)]
        subprocess.run(["xmodmap", "-"], input="\n".join(lines) + "\n", env=self.env, text=True, check=True)
        _wait_for("the Cyrillic keys in the keymap", lambda: lines[-1].split("=")[1].split()[0]
                  in (self._run_ok(["xmodmap", "-pke"]) or ""), timeout=5)

    def _wm_running(self):
        out = self._run_ok(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"])
        return bool(out and "window id" in out)

    def close(self):
        for proc in reversed(self.processes):
            try:
                os.killpg(proc.pid, signal.SIGTERM)
            except (ProcessLookupError, PermissionError):
                pass
        for proc in self.processes:
            try:
                proc.wait(timeout=3)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                proc.wait()
        self.processes.clear()
        if getattr(self, "bus_pid", None):
            try:
                os.kill(self.bus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            self.bus_pid = None
        shutil.rmtree(self.tmp, ignore_errors=True)

    # -- tools --------------------------------------------------------------
    def _run_ok(self, argv):
        r = subprocess.run(argv, env=self.env, capture_output=True, text=True)
        return r.stdout if r.returncode == 0 else None

    def xdotool(self, *args):
        r = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        if r.returncode != 0:
            raise DesktopError(f"xdotool {' '.join(args)} failed: {r.stderr.strip()}")
        return r.stdout.strip()

    def start(self, program, title, timeout=15):
        """Starts the program and waits for its window and its accessibility tree."""
        proc = self._spawn([program])
        def window():
            if proc.poll() is not None:
                raise DesktopError(f"{program} exited with {proc.returncode} before its window appeared")
            out = self._run_ok(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid), "--name", title])
            return out.split()[0] if out else None
        wid = _wait_for(f"the window '{title}' of {program}", window, timeout)
        return App(self, proc, wid, os.path.basename(program), title)


class App:
    """One running program: its X window, its accessible tree, and input to it."""

    def __init__(self, desktop, proc, wid, name, title):
        import pyatspi  # the system's, with the accessibility bus
        self.pyatspi = pyatspi
        self.desktop, self.proc, self.wid, self.name, self.title = desktop, proc, wid, name, title
        self.scale = desktop.scale  # device pixels per client coordinate
        self.root = _wait_for(f"{name} in the accessibility tree", self._find_app, timeout=15)
        self.window = _wait_for(f"the accessible window '{title}'",
                                lambda: self.top_level(title), timeout=10)
        # Input goes to the window once it is active and a control in it has the focus.
        _wait_for(f"'{title}' active with a focused control",
                  lambda: self.window.getState().contains(pyatspi.STATE_ACTIVE) and self.focused_control(),
                  timeout=10)

    def _find_app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.name == self.name and app.get_process_id() == self.proc.pid:
                    return app
            except Exception:
                continue
        return None

    @staticmethod
    def eventually(what, probe, timeout=5.0):
        """Polls probe until it returns something true: input is taken in when
        the program gets to it, which on a busy machine is not at once."""
        return _wait_for(what, probe, timeout)

    def alive(self):
        return self.proc.poll() is None

    # -- the tree -----------------------------------------------------------
    def top_levels(self):
        out = []
        for child in self.root:
            if child is not None:
                out.append(child)
        return out

    def top_level(self, name):
        for w in self.top_levels():
            try:
                if w.name == name and w.getState().contains(self.pyatspi.STATE_SHOWING):
                    return w
            except Exception:
                continue
        return None

    def find(self, name, role=None, within=None):
        """The first showing accessible with this name (and role name)."""
        stack = [within or self.window]
        while stack:
            node = stack.pop(0)
            if node is None:
                continue
            try:
                if node.name == name and (role is None or node.getRoleName() == role):
                    return node
                stack.extend(list(node))
            except Exception:
                continue
        raise DesktopError(f"no control named {name!r}" + (f" ({role})" if role else ""))

    @staticmethod
    def text(acc):
        t = acc.queryText()
        return t.getText(0, -1)

    def extents(self, acc):
        """Where acc is on the screen, in device pixels."""
        e = acc.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        f = self._tree_scale()
        return Extents(round(e.x * f), round(e.y * f), round(e.width * f), round(e.height * f))

    def _tree_scale(self):
        """Device pixels per unit of the accessibility tree's coordinates:
        Qt may report them unscaled, so they are set against the X window."""
        if getattr(self, "_tree_factor", None) is None:
            out = self.desktop.xdotool("getwindowgeometry", self.wid)
            width = int(re.search(r"Geometry: (\d+)x", out).group(1))
            tree = self.window.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS).width
            ratio = width / tree if tree > 0 else 1
            self._tree_factor = self.scale if abs(ratio - self.scale) < abs(ratio - 1) else 1
        return self._tree_factor

    # -- input --------------------------------------------------------------
    def click_at(self, x, y):
        # No --sync: it waits for a motion that never comes when the pointer
        # is already there. The click waits for the pointer instead.
        self.desktop.xdotool("mousemove", str(x), str(y))
        _wait_for(f"the pointer at {x},{y}",
                  lambda: self.desktop.xdotool("getmouselocation").startswith(f"x:{x} y:{y} "), timeout=5)
        self.desktop.xdotool("click", "1")

    def click(self, acc):
        e = self.extents(acc)
        self.click_at(e.x + e.width // 2, e.y + e.height // 2)

    def type(self, text):
        if text:
            self.desktop.xdotool("type", "--delay", "60", "--", text)

    def key(self, *names):
        """Presses the keys in turn; X delivers them in this order."""
        for n in names:
            self.desktop.xdotool("key", n)

    def _numlock_on(self):
        state = subprocess.run(["xset", "q"], env=self.desktop.env, capture_output=True, text=True).stdout
        return re.search(r"Num Lock:\s+on", state) is not None

    def numlock(self, on):
        """Sets Num Lock as the keyboard's lock key does."""
        if self._numlock_on() != on:
            self.key("Num_Lock")
            _wait_for(f"Num Lock {'on' if on else 'off'}", lambda: self._numlock_on() == on, timeout=5)

    def focused(self, acc):
        return acc.getState().contains(self.pyatspi.STATE_FOCUSED)

    def focused_control(self):
        """The control of the main window that has the keyboard focus, or None.
        A page tab says it has it while a control on its page does: that
        control, when there is one, is the one."""
        stack = [self.window]
        tab = None
        while stack:
            node = stack.pop(0)
            try:
                if node is not self.window and self.focused(node):
                    if node.getRoleName() != "page tab":
                        return node
                    tab = tab or node
                stack.extend(list(node))
            except Exception:
                continue
        return tab

    def _same(self, a, b):
        try:
            return a is not None and b is not None and a.name == b.name and a.getRoleName() == b.getRoleName() \
                and self.extents(a) == self.extents(b)
        except Exception:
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
                if w.name != self.title and w.getState().contains(self.pyatspi.STATE_SHOWING) \
                        and (title is None or w.name == title) and w.getRoleName() == "dialog":
                    return w
            except Exception:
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
            except Exception:
                return None
            # A progress dialog's text changes as it goes: its shape, not
            # its words, must hold still.
            seen = (d.title, len(d.labels), len(d.texts), d.buttons)
            ready = d.buttons and (d.labels or d.texts) and seen == last[0]
            last[0] = seen
            return d if ready else None
        return _wait_for(f"a dialog{' ' + repr(title) if title else ''}", probe, timeout)

    def no_dialog(self, timeout=5):
        """True when no dialog shows once the program has taken in the input
        so far. The proof that it has: the answered dialog is gone, and the
        main window takes the focus round trip Shift+Tab, Tab, which a modal
        dialog would keep from it."""
        try:
            _wait_for("the dialog to go", lambda: self._showing_dialog() is None, timeout)
            start = _wait_for("a focused control in the main window", self.focused_control, timeout)
            self.key("shift+Tab")
            _wait_for("the focus to move back", lambda: self._showing_dialog() or (
                (lambda f: f is not None and not self._same(f, start))(self.focused_control())), timeout)
            if self._showing_dialog():
                return False
            self.key("Tab")
            _wait_for("the focus to return", lambda: self._showing_dialog() or self._same(
                self.focused_control(), start), timeout)
        except DesktopError:
            return False
        return self._showing_dialog() is None

    # -- the window manager's view ------------------------------------------
    def x_window(self, title):
        """The X window of this program with this title."""
        out = self.desktop._run_ok(["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid)]) or ""
        for wid in out.split():
            # xdotool's --name also matches the class; the title must be exact.
            if self.xprop(wid, "_NET_WM_NAME") == '"' + title + '"':
                return wid
        raise DesktopError(f"no X window titled {title!r}")

    def xprop(self, wid, prop):
        """A window property as xprop prints it after the '=' (None if unset)."""
        out = self.desktop._run_ok(["xprop", "-id", wid, prop]) or ""
        return out.split("=", 1)[1].strip() if "=" in out else None

    def offers_only_close(self, wid):
        """Whether the window asks for a close button and no minimise,
        maximise or resize (the Motif hints), and the window manager offers
        it close and withholds what it honours of the rest. Window managers
        differ in that: openbox, for one, keeps minimise among the allowed
        actions of a dialog whose hints deny it, and shows no button for it."""
        hints = self.xprop(wid, "_MOTIF_WM_HINTS")
        if not hints:
            return False
        flags, functions, decorations = (int(v, 16) for v in hints.split(",")[:3])
        # functions: 1 all, 8 minimise, 16 maximise, 32 close; decorations: 1 all, 32/64 the buttons
        if not (flags & 1 and functions & 32 and not functions & (1 | 8 | 16)
                and flags & 2 and not decorations & (1 | 32 | 64)):
            return False
        actions = self.xprop(wid, "_NET_WM_ALLOWED_ACTIONS") or ""
        if "_NET_WM_ACTION_CLOSE" not in actions:
            return False
        # A fixed size and no maximise function: every window manager that
        # lists allowed actions honours these.
        return not any("_NET_WM_ACTION_" + a in actions for a in ("MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"))

    def mapped(self, wid):
        out = self.desktop._run_ok(["xwininfo", "-id", wid]) or ""
        return "IsViewable" in out

    def minimize(self, wid):
        """Minimises the window as its title bar button does."""
        self.desktop.xdotool("windowminimize", wid)

    def restore(self, wid):
        """Brings a window back the way a task list does."""
        self.desktop.xdotool("windowactivate", wid)

    # -- screen ---------------------------------------------------------------
    def screenshot(self, wid=None):
        """The window's client area (or another window's of this program) as rows of (r, g, b)."""
        data = subprocess.run(["import", "-window", wid or self.wid, "-depth", "8", "ppm:-"], env=self.desktop.env,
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
        return _wait_for("the window to stop changing", probe, timeout)

    def close_window(self):
        """Closes the window the way a user does: the window manager's Alt+F4."""
        self.desktop.xdotool("windowactivate", "--sync", self.wid)
        self.desktop.xdotool("key", "alt+F4")


class Extents(typing.NamedTuple):
    """A place on the screen in device pixels; equal when they agree."""
    x: int
    y: int
    width: int
    height: int


class Dialog:
    def __init__(self, app, acc):
        self.app, self.acc = app, acc
        self.title = acc.name
        self.labels = []
        self.buttons = []
        self.texts = []
        stack = [acc]
        while stack:
            node = stack.pop(0)
            role = node.getRoleName()
            if role == "push button":
                self.buttons.append(node.name)
            elif role == "label" and node.name:
                self.labels.append(node.name)
            elif role == "text":
                try:
                    self.texts.append(App.text(node))
                except Exception:
                    pass
            stack.extend(list(node))
        self.text = "\n".join(self.labels + self.texts)

    def press(self, button):
        self.app.click(self.app.find(button, "push button", within=self.acc))

    def key(self, name):
        self.app.key(name)


class Image:
    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels
        self.scale = 1

    @staticmethod
    def from_ppm(data):
        # P6 <w> <h> <max>, one whitespace byte, then the rgb bytes
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            start = pos
            while not data[pos:pos + 1].isspace():
                pos += 1
            fields.append(data[start:pos])
        if fields[0] != b"P6":
            raise DesktopError("screenshot is not a PPM")
        w, h, maxval = int(fields[1]), int(fields[2]), int(fields[3])
        body = data[pos + 1:]
        if maxval > 255:
            raise DesktopError("16-bit screenshots are not handled")
        return Image(w, h, body)

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise DesktopError(f"pixel {x},{y} is outside the {self.width}x{self.height} window")
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])
