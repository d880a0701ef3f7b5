#!/usr/bin/env bash
# Configures the build tree (the default preset: RelWithDebInfo, warnings as
# errors) once, then builds incrementally: scripts/build.sh [target...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$here/build"
# A tree configured before warnings became errors is configured again.
if [ ! -f "$build/build.ninja" ] \
   || ! grep -Eqx 'CMAKE_COMPILE_WARNING_AS_ERROR:[A-Z]+=ON' "$build/CMakeCache.txt"; then
  (cd "$here" && cmake --preset default)
fi
if [ $# -gt 0 ]; then
  cmake --build "$build" --target "$@"
else
  cmake --build "$build"
fi
