"""What the window manager and the X server say of a window."""

import re
import subprocess

from .waiting import DesktopError


def run_ok(env, argv):
    r = subprocess.run(argv, env=env, capture_output=True, text=True)
    return r.stdout if r.returncode == 0 else None


def xprop(env, wid, prop):
    """A window property as xprop prints it after the '=' (None if unset)."""
    out = run_ok(env, ["xprop", "-id", wid, prop]) or ""
    return out.split("=", 1)[1].strip() if "=" in out else None


def x_window(env, pid, title):
    """The X window of process pid with this title."""
    out = run_ok(env, ["xdotool", "search", "--onlyvisible", "--pid", str(pid)]) or ""
    for wid in out.split():
        # xdotool's --name also matches the class; the title must be exact.
        if xprop(env, wid, "_NET_WM_NAME") == '"' + title + '"':
            return wid
    raise DesktopError(f"no X window titled {title!r}")


def offers_only_close(env, wid):
    """Whether the window asks for a close button and no minimise, maximise or
    resize (the Motif hints), and the window manager offers it close and
    withholds what it honours of the rest. Window managers differ in that:
    openbox, for one, reads neither the Motif functions nor the decorations,
    so a dialog keeps minimise among its allowed actions and its buttons on
    the title bar; what it does honour is the fixed size, which takes resize
    and maximise away."""
    hints = xprop(env, wid, "_MOTIF_WM_HINTS")
    if not hints:
        return False
    flags, functions, decorations = (int(v, 16) for v in hints.split(",")[:3])
    # functions: 1 all, 8 minimise, 16 maximise, 32 close; decorations: 1 all, 32/64 the buttons
    if not (flags & 1 and functions & 32 and not functions & (1 | 8 | 16)
            and flags & 2 and not decorations & (1 | 32 | 64)):
        return False
    actions = xprop(env, wid, "_NET_WM_ALLOWED_ACTIONS") or ""
    if "_NET_WM_ACTION_CLOSE" not in actions:
        return False
    # A fixed size and no maximise function: every window manager that lists
    # allowed actions honours these.
    return not any("_NET_WM_ACTION_" + a in actions for a in ("MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"))


def mapped(env, wid):
    return "IsViewable" in (run_ok(env, ["xwininfo", "-id", wid]) or "")


def client_rect(env, wid):
    """The window's client area on the screen, in device pixels."""
    info = subprocess.run(["xwininfo", "-id", wid], env=env, capture_output=True, text=True, check=True).stdout
    return tuple(int(re.search(rf"{key}:\s+(-?\d+)", info).group(1))
                 for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
