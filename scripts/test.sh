#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite headless.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=1
cd "$here/build"
ctest --output-on-failure -j "$(nproc)"
