"""One program natively on a Wayland compositor: Weston's headless back end
with its own runtime directory, the program on Qt's Wayland platform (no X
server to fall back on), and a screenshot from weston-screenshooter in which
the window's controls are looked for by their pixels.

    /usr/bin/python3 e2e/wayland.py NAME PROGRAM

Wayland clients do not place their windows, so where the window stands is not
checked, only what it shows."""

import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness.ppm import Image  # noqa: E402
from harness.waiting import DesktopError  # noqa: E402

FACE = (239, 239, 239)  # the light default's window colour
WHITE = (255, 255, 255)

# Client rectangles (left, top, width, height) that each hold a caption or a
# text; the first two pin the client area down by their outlines.
CONTROLS = {
    "shapemove": [("RECT", (552, 8, 121, 49)), ("LINE", (552, 64, 121, 49))],
    "agesort": [("Add", (72, 232, 161, 49)), ("DelAll", (72, 296, 497, 81)),
                ("Show", (240, 232, 161, 49)), ("Del", (408, 232, 161, 49))],
    "odesolve": [("Button1", (304, 120, 201, 41)), ("Memo1", (96, 224, 185, 89))],
}
MEMO = {"odesolve": (96, 224, 185, 89)}  # a white box with its text inside


def face_box(img):
    """The bounding box of the window's face colour: the window with its frame."""
    rows = [y for y in range(0, img.height, 2) if any(img.pixel(x, y) == FACE for x in range(0, img.width, 8))]
    if not rows:
        return None
    cols = [x for x in range(img.width) if any(img.pixel(x, y) == FACE for y in rows[::4])]
    return cols[0], rows[0], cols[-1], rows[-1]


def outlined_at(img, ox, oy, rect):
    """A control's outline starts at its left column and near its top row, on
    the face colour just outside."""
    x, y, w, h = rect
    mid_rows = range(oy + y + 8, oy + y + h - 8, 3)
    mid_cols = range(ox + x + 8, ox + x + w - 8, 7)
    try:
        return (all(img.pixel(ox + x, r) != FACE and img.pixel(ox + x - 1, r) == FACE for r in mid_rows)
                and all(img.pixel(c, oy + y - 1) == FACE for c in mid_cols)
                and all(img.pixel(c, oy + y + 1) != FACE for c in mid_cols))
    except DesktopError:  # a candidate off the screen
        return False


def dark_pixels(img, ox, oy, rect):
    x, y, w, h = rect
    return sum(1 for yy in range(oy + y + 2, oy + y + h - 2) for xx in range(ox + x + 2, ox + x + w - 2)
               if max(img.pixel(xx, yy)) < 100)


def check(img, name):
    """None when the window shows its controls, else what is missing."""
    box = face_box(img)
    if box is None:
        return "no window in the screenshot"
    controls = CONTROLS[name]
    origins = [(ox, oy) for ox in range(box[0], box[0] + 16) for oy in range(box[1], box[1] + 64)
               if all(outlined_at(img, ox, oy, rect) for _, rect in controls[:2])]
    if not origins:
        return f"the outlines of {controls[0][0]} and {controls[1][0]} are not where the form puts them"
    ox, oy = origins[0]
    for control, rect in controls:
        if dark_pixels(img, ox, oy, rect) < 15:
            return f"{control} shows no caption or text"
    if name in MEMO:
        x, y, w, h = MEMO[name]
        inside = [img.pixel(xx, yy) for yy in range(oy + y + 4, oy + y + h - 4, 2)
                  for xx in range(ox + x + 4, ox + x + w - 4, 2)]
        if sum(p == WHITE for p in inside) < len(inside) * 3 // 4:
            return "the memo is not a white box"
    return None


def screenshot(env, cwd):
    for f in glob.glob(os.path.join(cwd, "wayland-screenshot-*.png")):
        os.remove(f)
    if subprocess.run(["weston-screenshooter"], env=env, cwd=cwd, capture_output=True).returncode != 0:
        return None
    files = glob.glob(os.path.join(cwd, "wayland-screenshot-*.png"))
    if not files:
        return None
    ppm = subprocess.run(["convert", files[0], "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    return Image.from_ppm(ppm)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in CONTROLS:
        print(__doc__)
        return 2
    name, program = sys.argv[1], os.path.abspath(sys.argv[2])
    for tool in ("weston", "weston-screenshooter", "convert"):
        if not shutil.which(tool):
            print(f"{tool} is not installed (scripts/setup.sh installs it)")
            return 1
    runtime = tempfile.mkdtemp(prefix="e2e-wayland-")
    os.chmod(runtime, 0o700)
    socket = "wayland-e2e"
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORMTHEME")}
    env.update(XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=runtime, WAYLAND_DISPLAY=socket,
               QT_QPA_PLATFORM="wayland", QT_SCALE_FACTOR="1", LC_ALL="C.UTF-8", LANG="C.UTF-8")
    procs = []
    log = open(os.path.join(runtime, "log"), "w+")
    try:
        procs.append(subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--socket={socket}", "--use-pixman", "--debug",
             "--no-config", "--width=1280", "--height=1024"],
            env=env, stdout=log, stderr=log, stdin=subprocess.DEVNULL, start_new_session=True))
        deadline = time.monotonic() + 15
        while not os.path.exists(os.path.join(runtime, socket)):
            if procs[0].poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("weston did not start")
            time.sleep(0.05)
        app = subprocess.Popen([program], env=env, stdout=log, stderr=log, stdin=subprocess.DEVNULL,
                               start_new_session=True)
        procs.append(app)
        problem = "no screenshot taken"
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if app.poll() is not None:
                raise RuntimeError(f"{name} exited with {app.returncode}")
            img = screenshot(env, runtime)
            problem = check(img, name) if img else "weston-screenshooter failed"
            if problem is None:
                break
            time.sleep(0.2)
        if problem:
            raise RuntimeError(problem)
        print(f"PASS wayland.{name}: its controls are on the screen")
        return 0
    except Exception as e:  # noqa: BLE001 - reported with the compositor's log
        log.flush()
        log.seek(0)
        print(f"FAIL wayland.{name}: {e}\n--- log\n{log.read()[-4000:]}")
        return 1
    finally:
        for p in reversed(procs):
            try:
                os.killpg(p.pid, signal.SIGTERM)
                p.wait(timeout=5)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                os.killpg(p.pid, signal.SIGKILL)
        log.close()
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
