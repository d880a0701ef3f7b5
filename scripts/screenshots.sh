#!/usr/bin/env bash
# Regenerates docs/screenshots/ (one PNG per program, in Xvfb after a typical use).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" odesolve agesort shapemove
PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$here/e2e/screenshots.py" "$here/build" "$here/docs/screenshots"
