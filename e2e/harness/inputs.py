"""Real X input through xdotool, as a person gives it."""

import re
import subprocess
import time

from .waiting import DesktopError, wait_for


def xdotool(env, *args):
    r = subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True)
    if r.returncode != 0:
        raise DesktopError(f"xdotool {' '.join(args)} failed: {r.stderr.strip()}")
    return r.stdout.strip()


def click_at(env, x, y, button="1"):
    # No --sync: it waits for a motion that never comes when the pointer
    # is already there. The click waits for the pointer instead.
    xdotool(env, "mousemove", str(x), str(y))
    wait_for(f"the pointer at {x},{y}",
             lambda: xdotool(env, "getmouselocation").startswith(f"x:{x} y:{y} "), timeout=5)
    xdotool(env, "click", button)


def drag(env, start, end, steps=12):
    """Presses the left button at start, moves to end in steps, as a hand
    does, and releases it there."""
    xdotool(env, "mousemove", str(start[0]), str(start[1]))
    wait_for(f"the pointer at {start[0]},{start[1]}",
             lambda: xdotool(env, "getmouselocation").startswith(f"x:{start[0]} y:{start[1]} "), timeout=5)
    xdotool(env, "mousedown", "1")
    for i in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * i // steps
        y = start[1] + (end[1] - start[1]) * i // steps
        xdotool(env, "mousemove", str(x), str(y))
        time.sleep(0.05)  # at a hand's pace: each move answered before the next
    time.sleep(0.3)  # the drag learns over the target whether a drop there is taken
    xdotool(env, "mouseup", "1")


def type_text(env, text):
    if text:
        xdotool(env, "type", "--delay", "60", "--", text)


def keys(env, *names):
    """Presses the keys in turn; X delivers them in this order."""
    for n in names:
        xdotool(env, "key", n)


def numlock_on(env):
    state = subprocess.run(["xset", "q"], env=env, capture_output=True, text=True).stdout
    return re.search(r"Num Lock:\s+on", state) is not None


def set_numlock(env, on):
    """Sets Num Lock as the keyboard's lock key does."""
    if numlock_on(env) != on:
        keys(env, "Num_Lock")
        wait_for(f"Num Lock {'on' if on else 'off'}", lambda: numlock_on(env) == on, timeout=5)
