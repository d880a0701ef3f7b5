"""Regenerates docs/screenshots/: each program in Xvfb with a window manager,
after a typical use, one PNG per program.

    /usr/bin/python3 e2e/screenshots.py BUILD_DIR OUT_DIR"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness.session import Desktop  # noqa: E402
from harness import agesort as suite_agesort  # noqa: E402
from harness import odesolve as suite_odesolve  # noqa: E402
from harness import shapemove as suite_shapemove  # noqa: E402


def frame_shot(desktop, app, path):
    """The window with its frame, and whatever dialog stands over it."""
    info = subprocess.run(["xwininfo", "-id", app.wid], env=desktop.env, capture_output=True,
                          text=True, check=True).stdout
    g = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        g[key] = value.strip()
    extents = subprocess.run(["xprop", "-id", app.wid, "_NET_FRAME_EXTENTS"], env=desktop.env,
                             capture_output=True, text=True).stdout
    left, right, top, bottom = (int(v) for v in extents.split("=")[1].split(","))
    x, y = int(g["Absolute upper-left X"]) - left, int(g["Absolute upper-left Y"]) - top
    w, h = int(g["Width"]) + left + right, int(g["Height"]) + top + bottom
    subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", path],
                   env=desktop.env, check=True)


def odesolve(app):
    suite_odesolve.fill(app, "0", "10", "100", "50", "3")
    suite_odesolve.run(app)
    app.eventually("the results in the memo", lambda: suite_odesolve.memo(app).startswith("0\n"))
    app.steady_screenshot()


def agesort(app):
    for age, pol in (("35", "женский"), ("100", "мужской"), ("9", "мужской")):
        suite_agesort.add(app, age, pol)
    suite_agesort.press(app, "Показать")
    app.wait_dialog("agesort")
    app.steady_screenshot()


def shapemove(app):
    app.numlock(True)
    app.click(app.find("ПРЯМОУГОЛЬНИК", "push button"))
    app.key(*["KP_Prior"] * 8)
    app.click(app.find("ЛИНИЯ", "push button"))
    app.key(*["KP_End"] * 6)
    suite_shapemove.shows(app, "the line at its last place",
                          lambda img: suite_shapemove.line_at(img, 500 - 30, 250 + 30))
    app.steady_screenshot()


def main():
    build, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    uses = [("odesolve", suite_odesolve.TITLE, odesolve), ("agesort", suite_agesort.TITLE, agesort),
            ("shapemove", suite_shapemove.TITLE, shapemove)]
    with Desktop() as desktop:
        for name, title, use in uses:
            app = desktop.start(os.path.join(build, name, name), title)
            use(app)
            frame_shot(desktop, app, os.path.join(out, name + ".png"))
            app.proc.terminate()
            app.proc.wait()
            print("wrote", os.path.join(out, name + ".png"))


if __name__ == "__main__":
    main()
