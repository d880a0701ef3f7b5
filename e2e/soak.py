"""A soak run of odesolve in a real X session, with its peak memory.

    /usr/bin/python3 e2e/soak.py build/odesolve/odesolve [STEPS]

    /usr/bin/python3 e2e/soak.py build/odesolve/odesolve --finished STEPS [--phase]

First a run of 1e3 steps to completion, as the reference. Then a run of STEPS
(default 1e9): cancelled halfway through its progress dialog (the memo keeps
what it had), started again, and the window closed with Alt+F4 while it runs;
the program must end with status 0. The peak resident memory (VmHWM) of the
long-run process must not exceed the reference's by more than 1 MiB (it may
stay below it: the finished short run also draws its plot).

With --finished, both runs go to the end and draw their plot: the long run's
peak must not exceed the short run's by more than 8 MiB. With --phase the two
runs are the oscillator y1' = 506.7*y2, y2' = -506.7*y1 from (1, 0) on [0, 100]
plotted against y1, else the built-in model against x."""

import os
import re
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import odesolve as s  # noqa: E402
from harness.session import Desktop  # noqa: E402
from harness import tree  # noqa: E402
from harness.tree import ATSPI_ERRORS, walk, with_role  # noqa: E402

LIMIT_KIB = 1024


class PeakMemory:
    """Reads the process's VmHWM from /proc until it ends; the last figure read
    is its peak up to then."""

    def __init__(self, pid):
        self.pid, self.kib, self.done = pid, 0, False
        self.thread = threading.Thread(target=self._poll, daemon=True)
        self.thread.start()

    def read(self):
        try:
            with open(f"/proc/{self.pid}/status") as f:
                m = re.search(r"^VmHWM:\s+(\d+) kB", f.read(), re.M)
            if m:
                self.kib = max(self.kib, int(m.group(1)))
        except OSError:
            pass
        return self.kib

    def _poll(self):
        while not self.done:
            self.read()
            time.sleep(0.05)

    def stop(self):
        self.done = True
        self.thread.join()
        return self.kib


def progress_dialog(app):
    """The dialog with a Cancel button that counts the steps, as shown."""
    for w in app.other_windows():
        try:
            if any(b.name == "Cancel" for b in with_role(w, "push button")):
                return w
        except ATSPI_ERRORS:  # a window closing under us
            continue
    return None


def fraction_done(app, dialog):
    """How far the run is, from the dialog's progress bar or its steps text."""
    for node in walk(dialog):
        try:
            role = node.getRoleName()
            if role == "progress bar":
                v = node.queryValue()
                if v.maximumValue > v.minimumValue:
                    return (v.currentValue - v.minimumValue) / (v.maximumValue - v.minimumValue)
            if role == "label":
                m = re.search(r"(\d+)\D+(\d+)", node.name.replace(",", "").replace(" ", ""))
                if m and int(m.group(2)) > 0:
                    return int(m.group(1)) / int(m.group(2))
        except ATSPI_ERRORS:  # the dialog changing under us
            continue
    return 0.0


def wait_until_done(app, share, timeout):
    dialog = app.eventually("the progress dialog", lambda: progress_dialog(app), 30)
    return app.eventually(f"{share:.0%} of the steps done",
                          lambda: (lambda f: f if f >= share else None)(fraction_done(app, dialog)), timeout)


def start_run(app, steps):
    s.fill(app, "0", "2", str(steps), "4", "3")
    s.run(app)


FINISHED_LIMIT_KIB = 8 * 1024


def finished_peak(desktop, program, steps, phase):
    """The peak resident memory of a program that ran `steps` to the end and drew its plot."""
    app = desktop.start(program, s.TITLE)
    peak = PeakMemory(app.proc.pid)
    if phase:
        s.show_equations(app)
        for name, value in (("y1'", "506.7*y2"), ("y1(x0)", "1"), ("y2'", "-506.7*y1")):
            box = app.find(name, "text")
            app.replace_text(box, value)
            app.eventually(f"{value!r} in {name}", lambda: app.text(box) == value)
        app.click(app.find("Plot", "page tab"))
        # The short run over a hundredth of the interval, at the same step size or finer.
        s.fill(app, "0", "100" if steps > 1000 else "1", str(steps), "50", "2")
    else:
        s.fill(app, "0", "2", str(steps), "4", "3")
    s.run(app)
    app.eventually(f"the results of {steps:.0e} steps", lambda: s.memo(app).count("\n") >= 5, 600)
    if phase:
        combo = app.eventually("the horizontal axis", lambda: (tree.with_role(app.window, "combo box") or [None])[0])
        app.click(combo)
        app.key("Down", "Return")
        app.eventually("y1 as the horizontal axis",
                       lambda: tree.with_role(app.window, "combo box")[0].name == "y1", 60)
    time.sleep(1.5)  # the plot drawn
    app.steady_screenshot()
    kib = peak.read()
    app.close_window()
    app.proc.wait(timeout=60)
    peak.stop()
    assert app.proc.returncode == 0, f"exit status {app.proc.returncode}"
    return kib


def finished_main(program, steps, phase):
    with Desktop() as desktop:
        reference = finished_peak(desktop, program, 1000, phase)
        print(f"1e3 steps: peak resident memory {reference} KiB", flush=True)
        long_run = finished_peak(desktop, program, steps, phase)
    grew = long_run - reference
    print(f"{steps:.0e} steps{' (phase plot)' if phase else ''}: peak resident memory {long_run} KiB, "
          f"{grew:+d} KiB against 1e3 steps (limit {FINISHED_LIMIT_KIB})", flush=True)
    ok = grew <= FINISHED_LIMIT_KIB
    print(f"soak: {int(ok)} passed, {int(not ok)} failed")
    return 0 if ok else 1


def main():
    if len(sys.argv) >= 4 and sys.argv[2] == "--finished":
        return finished_main(os.path.abspath(sys.argv[1]), int(float(sys.argv[3])), "--phase" in sys.argv[4:])
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    steps = int(float(sys.argv[2])) if len(sys.argv) == 3 else 10**9
    started = time.monotonic()
    with Desktop() as desktop:
        app = desktop.start(program, s.TITLE)
        peak = PeakMemory(app.proc.pid)
        start_run(app, 1000)
        app.eventually("the results of 1e3 steps", lambda: s.memo(app).startswith("0\n"), 30)
        time.sleep(0.5)  # the plot drawn
        reference = peak.read()
        app.close_window()
        app.proc.wait(timeout=30)
        peak.stop()
        assert app.proc.returncode == 0, f"exit status {app.proc.returncode}"
        print(f"1e3 steps: peak resident memory {reference} KiB", flush=True)

        app = desktop.start(program, s.TITLE)
        peak = PeakMemory(app.proc.pid)
        start_run(app, steps)
        t0 = time.monotonic()
        done = wait_until_done(app, 0.5, 600)
        print(f"{steps:.0e} steps: {done:.0%} done after {time.monotonic() - t0:.1f}s, "
              f"peak {peak.read()} KiB; Cancel", flush=True)
        app.click(app.find("Cancel", "push button", within=progress_dialog(app)))
        app.eventually("the progress dialog gone", lambda: progress_dialog(app) is None, 30)
        assert s.memo(app).strip() == "Memo1", f"a cancelled run changed the memo: {s.memo(app)[:80]!r}"
        s.run(app)
        done = wait_until_done(app, 0.1, 300)
        print(f"again: {done:.0%} done, peak {peak.read()} KiB; Alt+F4 on the window", flush=True)
        app.close_window()
        app.proc.wait(timeout=60)
        soak = peak.stop()
        assert app.proc.returncode == 0, f"exit status {app.proc.returncode} after closing during a run"
    grew = soak - reference
    print(f"{steps:.0e} steps: peak resident memory {soak} KiB, {grew:+d} KiB against 1e3 steps "
          f"(limit {LIMIT_KIB}); {time.monotonic() - started:.0f}s in all", flush=True)
    if grew > LIMIT_KIB:
        print("soak: 0 passed, 1 failed")
        return 1
    print("soak: 1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
