"""Runs one program's end-to-end tests in a real X session.

    /usr/bin/python3 e2e/run.py SUITE PROGRAM

SUITE names e2e/suite_SUITE.py; each of its test_* functions gets the program
freshly started (an App) and uses it as a person would."""

import importlib
import os
import signal
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import window_checks  # noqa: E402
from harness.session import Desktop  # noqa: E402
from harness.waiting import DesktopError  # noqa: E402

TEST_SECONDS = 90


class TestTimeout(Exception):
    pass


def _alarm(signum, frame):
    raise TestTimeout(f"test took longer than {TEST_SECONDS}s")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    suite_name, program = sys.argv[1], os.path.abspath(sys.argv[2])
    if not os.access(program, os.X_OK):
        print(f"{program} is not an executable")
        return 2
    suite = importlib.import_module("suite_" + suite_name)
    tests = [(n, f) for module in (suite, window_checks)
             for n, f in vars(module).items() if n.startswith("test_") and callable(f)]
    only = os.environ.get("E2E_ONLY")
    if only:
        tests = [(n, f) for n, f in tests if only in n]
    passed = failed = 0
    signal.signal(signal.SIGALRM, _alarm)
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(1))
    with Desktop() as desktop:
        for name, test in tests:
            started = time.monotonic()
            app = None
            signal.alarm(TEST_SECONDS)
            try:
                app = desktop.start(program, suite.TITLE)
                test(app)
                passed += 1
                print(f"PASS {suite_name}.{name} ({time.monotonic() - started:.1f}s)", flush=True)
            except Exception as e:  # noqa: BLE001 - every failure is reported and counted
                failed += 1
                print(f"FAIL {suite_name}.{name}: {e}", flush=True)
                if not str(e) or not isinstance(e, (AssertionError, DesktopError, TestTimeout)):
                    traceback.print_exc()
            finally:
                signal.alarm(0)
                if app is not None and app.alive():
                    app.proc.terminate()
                    try:
                        app.proc.wait(timeout=3)
                    except subprocess.TimeoutExpired:
                        app.proc.kill()
    print(f"{suite_name}: {passed} passed, {failed} failed")
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
