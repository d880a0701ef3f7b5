"""The X session of the end-to-end tests: an X server (Xvfb) with a window
manager, a session bus with the accessibility bus, in the locale E2E_LOCALE
(default C.UTF-8) and on the display E2E_DISPLAY (default: a free one), and
the program under test started as a user would start it.

Every process started here is ended when the desktop closes, also when a test
fails or the run is interrupted."""

import locale
import os
import re
import shutil
import signal
import subprocess
import tempfile

from . import inputs, wm
from .numbers import decimal_separator
from .waiting import DesktopError, wait_for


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



class Desktop:
    def __init__(self):
        self.processes = []
        self.env = dict(os.environ)
        self.tmp = tempfile.mkdtemp(prefix="e2e-desktop-")
        self.scale = scale_factor()
        self.locale = os.environ.get("E2E_LOCALE", "C.UTF-8")
        try:
            self.decimal = decimal_separator(self.locale)
        except locale.Error:
            raise DesktopError(f"the locale {self.locale} is not there (scripts/setup.sh generates it)") from None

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
        # Xvfb takes the display E2E_DISPLAY names (":99"), or picks a free
        # one; either way it tells us which.
        read_fd, write_fd = os.pipe()
        chosen = os.environ.get("E2E_DISPLAY")
        if chosen is not None and not re.fullmatch(r":\d+", chosen):
            raise DesktopError(f"E2E_DISPLAY must be a display like :99, not {chosen!r}")
        xvfb = subprocess.Popen(["Xvfb", *([chosen] if chosen else []), "-displayfd", str(write_fd), "-screen", "0",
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
        # The suites' numbers follow it (numbers.localized).
        env["LC_ALL"] = env["LANG"] = self.locale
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
        wait_for("the window manager", self._wm_running, timeout=10)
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
        wait_for("the Cyrillic keys in the keymap", lambda: lines[-1].split("=")[1].split()[0]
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
        return wm.run_ok(self.env, argv)

    def xdotool(self, *args):
        return inputs.xdotool(self.env, *args)

    def start(self, program, title, timeout=15):
        """Starts the program and waits for its window and its accessibility tree."""
        proc = self._spawn([program])
        def window():
            if proc.poll() is not None:
                raise DesktopError(f"{program} exited with {proc.returncode} before its window appeared")
            out = self._run_ok(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid), "--name", title])
            return out.split()[0] if out else None
        wid = wait_for(f"the window '{title}' of {program}", window, timeout)
        from .app import App
        return App(self, proc, wid, os.path.basename(program), title)
