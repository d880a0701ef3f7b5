"""A run of the built-in model in odesolve's real window, timed.

    /usr/bin/python3 bench/window_run_time.py STEPS ROUNDS PROGRAM [PROGRAM...]

In an X session of its own (Xvfb, openbox, the accessibility bus, as the
real-window tests have it), each PROGRAM in turn, ROUNDS times: a run of STEPS
over [0, 2] with its progress dialog, from the click to the memo's new text.
Prints the time per step by the clock and by the processor (the process's
user and system time over the run, its plot drawn included)."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from harness import odesolve as s  # noqa: E402
from harness.session import Desktop  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    steps, rounds = int(float(sys.argv[1])), int(sys.argv[2])
    programs = [os.path.abspath(p) for p in sys.argv[3:]]
    with Desktop() as desktop:
        for _ in range(rounds):
            for program in programs:
                app = desktop.start(program, s.TITLE)
                s.fill(app, "0", "2", str(steps), "4", "3")
                cpu = cpu_seconds(app.proc.pid)
                s.run(app)
                started = time.monotonic()
                while s.memo(app).strip() == "Memo1":
                    time.sleep(0.25)
                wall = time.monotonic() - started
                cpu = cpu_seconds(app.proc.pid) - cpu
                print(f"{program}: {steps:.0e} steps in {wall:.1f} s, {wall / steps * 1e9:.1f} ns a step; "
                      f"processor {cpu:.1f} s, {cpu / steps * 1e9:.1f} ns a step", flush=True)
                app.close_window()
                app.proc.wait(timeout=30)
    return 0


if __name__ == "__main__":
    sys.exit(main())
